#pragma once

#include <QObject>
#include <QString>

class QLineEdit;

namespace platform {

// Keeps a line edit within a text column's width, counted in characters as the server counts
// them. It behaves as an edit's own maximum length does: what is typed or pasted goes in only as
// far as there is room, so a full edit refuses the next key and keeps its text, and a paste is cut
// where the room ends. (The edit's own maximum counts UTF-16 units: it is set to twice the width,
// so that a character of two units, an emoji, is never cut in half.)
// Install it before anything else listens to the edit's textEdited: those see the text kept.
class WidthLimit : public QObject {
    Q_OBJECT
public:
    // Child of `edit`; `chars` is the width in characters (more than 0).
    static void install(QLineEdit *edit, int chars);

private:
    WidthLimit(QLineEdit *edit, int chars);
    void edited();

    QLineEdit *edit_;
    int chars_;
    QString before_; // the text before the operator's change
};

} // namespace platform
