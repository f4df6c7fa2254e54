#include "platform/FieldDelegate.h"

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/DatasetUtil.h"

#include <QLineEdit>

#include <algorithm>

namespace platform {

FieldDelegate::FieldDelegate(FieldGridModel *model, QObject *parent) : QStyledItemDelegate(parent), model_(model) {}

QWidget *FieldDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    auto *edit = qobject_cast<QLineEdit *>(editor);
    const Dataset *ds = model_ ? model_->dataset() : nullptr;
    const int fi = model_ ? model_->fieldIndex(index.column()) : -1;
    if (!edit || !ds || fi < 0)
        return editor;
    const Field *f = ds->fields()[fi];
    const int width = f->size();
    if (!detail::isText(f->type()) || width <= 0)
        return editor;
    // The width counts characters as the server does: room for characters of two UTF-16 units,
    // and what is typed or pasted beyond the width is cut back to it, never inside a character.
    edit->setMaxLength(2 * width);
    connect(edit, &QLineEdit::textEdited, edit, [edit, width](const QString &text) {
        const QString cut = leftChars(text, width);
        if (cut == text)
            return;
        const int pos = std::min<int>(edit->cursorPosition(), cut.size());
        edit->setText(cut);
        edit->setCursorPosition(pos);
    });
    return editor;
}

} // namespace platform
