#include "platform/ElidedValue.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QToolTip>

#include <algorithm>

namespace platform {

namespace {

// QLineEdit's own margin left and right of its text, inside the contents rectangle.
constexpr int kEditHMargin = 2;

QStyleOptionComboBox comboOption(const QComboBox *box)
{
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = box->isEditable();
    opt.frame = box->hasFrame();
    opt.subControls = QStyle::SC_All;
    if (box->hasFocus())
        opt.state |= QStyle::State_Selected;
    if (box->view() && box->view()->isVisible())
        opt.state |= QStyle::State_On;
    opt.iconSize = box->iconSize();
    opt.currentText = box->currentText();
    opt.currentIcon = box->itemIcon(box->currentIndex());
    opt.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    return opt;
}

QStyleOptionFrame editOption(const QLineEdit *box)
{
    QStyleOptionFrame opt;
    opt.initFrom(box);
    opt.rect = box->contentsRect();
    opt.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, box) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    if (box->isReadOnly())
        opt.state |= QStyle::State_ReadOnly;
    opt.features = QStyleOptionFrame::None;
    return opt;
}

// The line the edit draws its text on, one line of its font high, centred as the edit centres it.
QRect editTextRect(const QLineEdit *box)
{
    const QStyleOptionFrame opt = editOption(box);
    const QRect r = box->style()->subElementRect(QStyle::SE_LineEditContents, &opt, box).marginsRemoved(box->textMargins());
    const int height = box->fontMetrics().height();
    return QRect(r.x() + kEditHMargin, r.y() + (r.height() - height + 1) / 2, r.width() - 2 * kEditHMargin, height);
}

} // namespace

void ElidedValue::install(QComboBox *box)
{
    if (box && !box->isEditable() && !box->findChild<ElidedValue *>(QString(), Qt::FindDirectChildrenOnly))
        new ElidedValue(box);
}

void ElidedValue::install(QLineEdit *box)
{
    if (box && !box->findChild<ElidedValue *>(QString(), Qt::FindDirectChildrenOnly))
        new ElidedValue(box);
}

ElidedValue::ElidedValue(QWidget *box) : QObject(box), box_(box) { box->installEventFilter(this); }

QString ElidedValue::value(const QWidget *box)
{
    if (const auto *cb = qobject_cast<const QComboBox *>(box))
        return cb->currentText();
    if (const auto *le = qobject_cast<const QLineEdit *>(box))
        return le->echoMode() == QLineEdit::Normal ? le->text() : QString();
    return {};
}

int ElidedValue::room(const QWidget *box)
{
    if (const auto *cb = qobject_cast<const QComboBox *>(box)) {
        const QStyleOptionComboBox opt = comboOption(cb);
        // The label is drawn one pixel in from each side of the edit field.
        return cb->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, cb).width() - 2;
    }
    if (const auto *le = qobject_cast<const QLineEdit *>(box))
        return editTextRect(le).width();
    return 0;
}

bool ElidedValue::elides(const QWidget *box)
{
    const QString v = value(box);
    if (v.isEmpty())
        return false;
    const QFontMetrics fm = box->fontMetrics();
    int need = fm.horizontalAdvance(v);
    if (const auto *le = qobject_cast<const QLineEdit *>(box)) {
        if (le->hasFocus())
            return false; // being typed in: the edit scrolls to its cursor
        // The edit scrolls its text, and so cuts its first letter, as soon as the text with the
        // cursor after it and the glyphs' overhangs passes its room: from there on it is drawn here.
        need += 1 + std::max(0, -fm.minLeftBearing()) + std::max(0, -fm.minRightBearing());
    }
    return need > room(box);
}

QString ElidedValue::shownText(const QWidget *box)
{
    const QString v = value(box);
    const bool ours = box && box->findChild<ElidedValue *>(QString(), Qt::FindDirectChildrenOnly);
    // Drawn here, a value no wider than the room is drawn whole: only its overhangs pass it.
    if (!ours || !elides(box) || box->fontMetrics().horizontalAdvance(v) <= room(box))
        return v;
    return box->fontMetrics().elidedText(v, Qt::ElideRight, room(box));
}

bool ElidedValue::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != box_)
        return false;
    switch (event->type()) {
    case QEvent::ToolTip: {
        const QString v = value(box_);
        if (v.isEmpty() || box_->fontMetrics().horizontalAdvance(v) <= room(box_))
            break; // the box's own hint, if any
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), v, box_);
        return true;
    }
    case QEvent::Paint:
        if (elides(box_)) {
            const QString text = shownText(box_);
            if (auto *cb = qobject_cast<QComboBox *>(box_.data()))
                paintCombo(cb, text);
            else if (auto *le = qobject_cast<QLineEdit *>(box_.data()))
                paintEdit(le, text);
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

void ElidedValue::paintCombo(QComboBox *box, const QString &text) const
{
    // As the box paints itself, with the text elided.
    QStylePainter p(box);
    p.setPen(box->palette().color(QPalette::Text));
    QStyleOptionComboBox opt = comboOption(box);
    opt.currentText = text;
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    p.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

void ElidedValue::paintEdit(QLineEdit *box, const QString &text) const
{
    // The edit's panel, then its text from the start, elided at its end.
    QPainter p(box);
    const QStyleOptionFrame opt = editOption(box);
    box->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, box);
    p.setPen(box->palette().color(box->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.drawText(editTextRect(box), Qt::AlignTop | Qt::AlignLeft | Qt::TextSingleLine, text);
}

} // namespace platform
