#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QComboBox;

namespace platform {

// Typing into a lookup box (a combo box with no edit of its own): every key that types a
// character, the blank included, adds to the typed text, and the first row whose shown text
// starts with the whole typed text (case apart) becomes the choice, as a click on it would.
// Text that no row starts with changes nothing, nor do the keys typed after it. The typed text
// starts afresh when the box gains the focus, after Enter, Esc or Backspace, and after a pause of
// more than a second; Enter then goes on to the window as usual. Alt+Down and F4 open the list, the blank does not.
class LookupKeys : public QObject {
    Q_OBJECT
public:
    // Child of `combo`; once per box (a second call does nothing).
    static void install(QComboBox *combo);

    // The pause after which a key starts a new typed text.
    static constexpr int kPauseMs = 1000;

private:
    explicit LookupKeys(QComboBox *combo);
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The typed text with `c` added chooses its row; false when no row starts with it.
    bool type(const QString &c);

    QComboBox *combo_;
    QString typed_;
    QElapsedTimer last_;
};

} // namespace platform
