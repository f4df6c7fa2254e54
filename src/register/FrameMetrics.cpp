/*
 * Sizes and tightens the widgets of a form so that more fits on screen. Widths and heights are
 * computed from each widget's current font and style and stored as plain numbers, so a later
 * change of font or style needs another call. The functions keep no state, and the margin and
 * spacing pass only ever lowers values.
 */
#include "register/FrameMetrics.h"

#include <algorithm>

#include <QGridLayout>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QtMath>

namespace reg {

int editWidthFor(const QLineEdit *edit, const QString &sample)
{
    const QFontMetrics fm(edit->font());
    QStyleOptionFrame opt;
    // initFrom leaves the frame's line width at 0, so it is set from the style next; otherwise the
    // style could size the edit without its frame.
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
    // A fixed width stops the layout from stretching the edit; a minimum still lets it grow.
    const int w = editWidthFor(edit, sample);
    if (fixed)
        edit->setFixedWidth(w);
    else
        edit->setMinimumWidth(w);
}

void fitTimeEdits(QWidget *frame)
{
    // An edit without the property yields an empty string and is skipped; the others all get one
    // width, whatever their mask.
    for (QLineEdit *e : frame->findChildren<QLineEdit *>())
        if (!e->property("editMask").toString().isEmpty())
            fitEdit(e, QStringLiteral("00.00 "), true);
}

void compactMargins(QWidget *frame)
{
    const int side = 2, edge = 3, rowGap = 3, boxGap = 4;
    // Takes the smaller value side by side, so margins of 9 all round become 2 at the sides and 3
    // at the ends with (2, 3), while a margin of 0 stays 0.
    auto narrow = [](QLayout *l, int sides, int ends) {
        const QMargins m = l->contentsMargins();
        l->setContentsMargins(std::min(m.left(), sides), std::min(m.top(), ends), std::min(m.right(), sides),
                              std::min(m.bottom(), ends));
    };
    QLayout *own = frame->layout();
    if (own)
        own->setContentsMargins(0, 0, 0, 0); // the form around has margins of its own
    // The search is recursive and includes the frame's own layout, whose spacing is therefore
    // tightened too. Layouts nested inside a box's layout keep their margins.
    for (QLayout *l : frame->findChildren<QLayout *>()) {
        auto *group = qobject_cast<QGroupBox *>(l->parentWidget());
        if (group && group->layout() == l)
            narrow(l, side, edge); // the box's frame and title already set its content apart
        else if (l != own && l->parentWidget() == frame)
            narrow(l, 0, 0); // columns of boxes: the boxes' own frames part them
        if (auto *grid = qobject_cast<QGridLayout *>(l)) {
            // Caption, required mark and value close together, as the 118 frame lays them out.
            grid->setHorizontalSpacing(std::min(grid->horizontalSpacing(), 4));
            grid->setVerticalSpacing(std::min(grid->verticalSpacing(), rowGap));
        } else if (auto *column = qobject_cast<QBoxLayout *>(l);
                   column && (column->direction() == QBoxLayout::TopToBottom || column->direction() == QBoxLayout::BottomToTop)) {
            column->setSpacing(std::min(column->spacing(), boxGap));
        }
    }
}

void fitNotes(QTextEdit *notes, int lines)
{
    if (!notes)
        return;
    // With 3 lines of 15 pixels, a document margin of 4 and a frame of 1, the minimum is 45 + 8 +
    // 2 = 55.
    const int text = lines * notes->fontMetrics().lineSpacing() + 2 * qCeil(notes->document()->documentMargin());
    notes->setMinimumHeight(text + 2 * notes->frameWidth());
}

void dressStampButtons(std::initializer_list<QToolButton *> buttons)
{
    for (QToolButton *b : buttons) {
        // Null entries are allowed, so a form may pass buttons it lacks.
        if (!b)
            continue;
        b->setIcon(b->style()->standardIcon(QStyle::SP_BrowserReload));
        b->setToolTip(QStringLiteral("Ora attuale"));
    }
}

} // namespace reg
