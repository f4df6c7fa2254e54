#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QComboBox;
class QLineEdit;
class QWidget;

namespace platform {

// A value too wide for its box (a lookup box, or an edit the operator is not typing in) is shown
// from its start and elided at its end, never scrolled so that its start is hidden; hovering the
// box then shows the whole value, in place of the box's own hint. A value that fits is shown as
// the box itself shows it.
class ElidedValue : public QObject {
    Q_OBJECT
public:
    // Child of `box`; once per box (a second call does nothing). Editable combo boxes are left alone.
    static void install(QComboBox *box);
    static void install(QLineEdit *box);

    // The text `box` shows now: its value, or the value elided when it does not fit (the box's own
    // painting, without an ElidedValue, shows the whole value cut or scrolled).
    static QString shownText(const QWidget *box);
    // The width in pixels that `box` has for its value's text.
    static int room(const QWidget *box);

private:
    explicit ElidedValue(QWidget *box);
    bool eventFilter(QObject *watched, QEvent *event) override;
    static QString value(const QWidget *box);
    static bool elides(const QWidget *box);
    void paintCombo(QComboBox *box, const QString &text) const;
    void paintEdit(QLineEdit *box, const QString &text) const;

    QPointer<QWidget> box_;
};

} // namespace platform
