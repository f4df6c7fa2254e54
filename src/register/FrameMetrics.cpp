#include "register/FrameMetrics.h"

#include <algorithm>

#include <QGridLayout>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

namespace reg {

int editWidthFor(const QLineEdit *edit, const QString &sample)
{
    const QFontMetrics fm(edit->font());
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit);
    const QMargins m = edit->textMargins();
    // As QLineEdit measures itself: the text, its 2-pixel side margins and the style's frame.
    const QSize text(fm.horizontalAdvance(sample) + 4 + m.left() + m.right() + 2, fm.height());
    return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, text, edit).width();
}

void fitEdit(QLineEdit *edit, const QString &sample, bool fixed)
{
    if (!edit)
        return;
    const int w = editWidthFor(edit, sample);
    if (fixed)
        edit->setFixedWidth(w);
    else
        edit->setMinimumWidth(w);
}

void fitTimeEdits(QWidget *frame)
{
    for (QLineEdit *e : frame->findChildren<QLineEdit *>())
        if (!e->property("editMask").toString().isEmpty())
            fitEdit(e, QStringLiteral("00.00 "), true);
}

void compactMargins(QWidget *frame)
{
    const int side = 2;
    auto narrow = [side](QLayout *l) {
        if (!l)
            return;
        const QMargins m = l->contentsMargins();
        l->setContentsMargins(std::min(m.left(), side), m.top(), std::min(m.right(), side), m.bottom());
    };
    if (QLayout *own = frame->layout()) {
        const QMargins m = own->contentsMargins();
        own->setContentsMargins(0, m.top(), 0, m.bottom()); // the form around has margins of its own
    }
    for (QGroupBox *box : frame->findChildren<QGroupBox *>()) {
        narrow(box->layout());
        // Caption, required mark and value close together, as the 118 frame lays them out.
        if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
            grid->setHorizontalSpacing(std::min(grid->horizontalSpacing(), 4));
    }
}

void dressStampButtons(std::initializer_list<QToolButton *> buttons)
{
    for (QToolButton *b : buttons) {
        if (!b)
            continue;
        b->setIcon(b->style()->standardIcon(QStyle::SP_BrowserReload));
        b->setToolTip(QStringLiteral("Ora attuale"));
    }
}

} // namespace reg
