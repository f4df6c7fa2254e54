#include "platform/LookupModel.h"

#include "platform/Dataset.h"

#include <QComboBox>
#include <QListView>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

namespace platform {

LookupModel::LookupModel(Dataset *list, const QString &keyField, const QString &listField)
    : QAbstractListModel(list), list_(list), keyField_(keyField), listField_(listField)
{
    // Read again, opened, closed, or one row posted: the rows as a whole are the list's again.
    connect(list, &Dataset::rowsReset, this, &LookupModel::reset);
    connect(list, &Dataset::rowChanged, this, &LookupModel::reset);
    connect(list, &Dataset::stateChanged, this, [this] {
        if (rowCount() != count_)
            reset();
    });
    count_ = rowCount();
}

LookupModel *LookupModel::of(const Dataset *list, const QString &keyField, const QString &listField)
{
    if (!list)
        return nullptr;
    for (LookupModel *m : list->findChildren<LookupModel *>(QString(), Qt::FindDirectChildrenOnly))
        if (m->keyField_.compare(keyField, Qt::CaseInsensitive) == 0
            && m->listField_.compare(listField, Qt::CaseInsensitive) == 0)
            return m;
    return nullptr;
}

void LookupModel::reset()
{
    beginResetModel();
    rows_.clear();
    indexed_ = false;
    count_ = rowCount();
    endResetModel();
}

int LookupModel::column(const QString &field) const
{
    const Field *f = list_ && list_->isActive() ? list_->findField(field) : nullptr;
    return f ? f->index() : -1;
}

int LookupModel::listWidth() const
{
    const Field *f = list_ ? list_->findField(listField_) : nullptr;
    return f ? std::max(0, f->size()) : 0;
}

void LookupModel::showIn(QComboBox *combo)
{
    // Measuring every row for the size hint is what a long list must not do: the combo asks for
    // the column's width in the font's average characters (told to it in its own unit, the width
    // of an "X"), and may narrow to two thirds of that where the form has no more room. The policy
    // "with icon" is the one that reads no row at all; the list shows no icons, so no room is kept
    // for one, which would make the combo wider and taller than its text.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setIconSize(QSize(0, 0));
    const QFontMetrics fm = combo->fontMetrics();
    const int chars = listWidth();
    const int x = std::max(1, fm.horizontalAdvance(QLatin1Char('X')));
    combo->setMinimumContentsLength(chars * fm.averageCharWidth() / x);
    if (chars > 0) {
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        const QSize text(fm.averageCharWidth() * chars * 2 / 3, fm.height());
        combo->setMinimumWidth(combo->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, text, combo).width());
    }
    combo->setModel(this);
    if (auto *view = qobject_cast<QListView *>(combo->view()))
        view->setUniformItemSizes(true);
}

int LookupModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !list_ || !list_->isActive() ? 0 : list_->loadedCount();
}

QVariant LookupModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const int c = column(listField_);
        return c < 0 ? QVariant() : QVariant(list_->loadedValue(index.row(), c).toString().trimmed());
    }
    case Qt::UserRole: {
        const int c = column(keyField_);
        return c < 0 ? QVariant() : list_->loadedValue(index.row(), c);
    }
    default:
        return {};
    }
}

QString LookupModel::normal(const QVariant &v)
{
    return v.toString().trimmed().toCaseFolded();
}

int LookupModel::rowOfKey(const QVariant &key) const
{
    if (!key.isValid() || key.isNull())
        return -1;
    const int c = column(keyField_);
    if (c < 0)
        return -1;
    if (!indexed_) {
        indexed_ = true;
        const int n = rowCount();
        rows_.reserve(n);
        for (int r = 0; r < n; ++r) {
            const QString k = normal(list_->loadedValue(r, c));
            if (!rows_.contains(k)) // the first of equal keys
                rows_.insert(k, r);
        }
    }
    return rows_.value(normal(key), -1);
}

} // namespace platform
