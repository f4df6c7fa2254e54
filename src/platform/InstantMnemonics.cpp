#include "platform/InstantMnemonics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QShortcutEvent>

namespace platform {

void InstantMnemonics::install()
{
    static QPointer<InstantMnemonics> filter; // gone with its application
    if (filter)
        return;
    if (!qApp) {
        qAddPreRoutine(&InstantMnemonics::install); // when the application is made
        return;
    }
    filter = new InstantMnemonics(qApp);
    qApp->installEventFilter(filter);
}

bool InstantMnemonics::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Shortcut)
        return false;
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!button)
        return false;
    const auto *shortcut = static_cast<QShortcutEvent *>(event);
    // Only the button's own letter, and only when it alone has it: the rest is Qt's.
    if (shortcut->isAmbiguous() || shortcut->key() != button->shortcut() || !button->isEnabled())
        return false;
    if (button->isCheckable() && (button->focusPolicy() & Qt::ClickFocus))
        button->setFocus(Qt::ShortcutFocusReason);
    button->click();
    return true;
}

} // namespace platform
