#pragma once

#include <QString>

#include <initializer_list>

class QLineEdit;
class QTextEdit;
class QToolButton;
class QWidget;

namespace reg {

// Widths of a frame's edits taken from their font, so that what they hold is shown whole
// whatever font and scale the operator's desktop uses.

// The width a line edit needs to show `sample` whole, frame and margins included.
int editWidthFor(const QLineEdit *edit, const QString &sample);
// At least that width; with `fixed` exactly that width.
void fitEdit(QLineEdit *edit, const QString &sample, bool fixed = false);
// Every time edit of `frame` (an edit with a time mask) as wide as a time.
void fitTimeEdits(QWidget *frame);
// The frame's own margins dropped, those inside its group boxes and the gaps between rows and
// boxes narrowed, so that the whole frame fits the tab area of a small screen without scrolling.
void compactMargins(QWidget *frame);
// A notes edit at least `lines` lines of its font high, and no more unless there is room.
void fitNotes(QTextEdit *notes, int lines);
// The time-stamp buttons: the clock icon and the hint of what they do.
void dressStampButtons(std::initializer_list<QToolButton *> buttons);

} // namespace reg
