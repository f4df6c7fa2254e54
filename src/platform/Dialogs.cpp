/*
 * Shows messages to the operator and turns exceptions from user actions into such messages. The
 * message functions build a request for showMessage, which passes it to the installed responder
 * or, without one, to a modal message box. guard runs an action and reports what it throws, and
 * the button and menu helpers connect their handlers through it. The responder and the application
 * title are shared by the whole program and kept in function statics.
 */
#include "platform/Dialogs.h"

#include "platform/Errors.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>

namespace platform {

namespace {

// Created on first use and returned by reference, so the setter replaces it in place; an empty one
// means the message box is used.
MsgResponder &responder()
{
    static MsgResponder r;
    return r;
}

QString &appTitle()
{
    static QString t = QStringLiteral("Sirpalo");
    return t;
}

QString kindTitle(MsgKind k)
{
    switch (k) {
    case MsgKind::Warning:
        return QStringLiteral("Attenzione");
    case MsgKind::Error:
        return QStringLiteral("Errore");
    case MsgKind::Information:
        return QStringLiteral("Informazione");
    case MsgKind::Confirmation:
        return QStringLiteral("Conferma");
    case MsgKind::Plain:
        break;
    }
    return applicationTitle();
}

} // namespace

void setMessageResponder(MsgResponder r) { responder() = std::move(r); }

QString applicationTitle() { return appTitle(); }
void setApplicationTitle(const QString &title) { appTitle() = title; }

MsgButton showMessage(const MsgRequest &req)
{
    // A message waits for the operator: it shows the normal cursor, also over busy work.
    const bool busy = QApplication::overrideCursor() != nullptr;
    // Override cursors stack: the arrow goes on top, and the scope guard pops just that one on
    // every way out.
    if (busy)
        QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    const auto back = qScopeGuard([busy] {
        if (busy)
            QApplication::restoreOverrideCursor();
    });
    if (responder())
        return responder()(req);
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(req.title);
    box.setText(req.text);
    switch (req.kind) {
    case MsgKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgKind::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgKind::Plain:
        break;
    }
    // The order matters: the first offered button is the default until the requested one is met.
    // Yes and No with default No ends on No; with a default that is not offered, it stays on Yes.
    static const std::pair<MsgButton, QMessageBox::StandardButton> map[] = {
        {mbYes, QMessageBox::Yes},     {mbNo, QMessageBox::No},       {mbOK, QMessageBox::Ok},
        {mbCancel, QMessageBox::Cancel}, {mbAbort, QMessageBox::Abort}, {mbRetry, QMessageBox::Retry},
        {mbIgnore, QMessageBox::Ignore},
    };
    QMessageBox::StandardButtons sb;
    QMessageBox::StandardButton def = QMessageBox::NoButton;
    for (const auto &[ours, theirs] : map) {
        if (req.buttons & ours) {
            sb |= theirs;
            if (def == QMessageBox::NoButton || req.defaultButton == ours)
                def = theirs;
        }
    }
    // A request with no known button still gets OK, and the answer is then mbOK.
    if (!sb)
        sb = QMessageBox::Ok;
    box.setStandardButtons(sb);
    if (def != QMessageBox::NoButton)
        box.setDefaultButton(def);
    const int r = box.exec();
    for (const auto &[ours, theirs] : map)
        if (r == theirs)
            return ours;
    // Closed with Escape or the window's close button: the cancelling answer.
    if (req.buttons & mbCancel)
        return mbCancel;
    if (req.buttons & mbNo)
        return mbNo;
    return mbNone;
}

MsgButton messageDlg(const QString &text, MsgKind kind, MsgButtons buttons, MsgButton defaultButton)
{
    return showMessage({kind, kindTitle(kind), text, buttons, defaultButton});
}

MsgButton messageBox(const QString &text, const QString &title, MsgKind kind, MsgButtons buttons,
                     MsgButton defaultButton)
{
    return showMessage({kind, title, text, buttons, defaultButton});
}

void showError(const QString &message)
{
    showMessage({MsgKind::Error, applicationTitle(), message, mbOK, mbOK});
}

void reportException(const std::exception &e) { showError(messageOf(e)); }

void guard(const std::function<void()> &action)
{
    // SilentAbort must be caught first, or a later clause would report it. The caller is not told
    // of a failure, so one that needs to know sets a flag as the action's last step, as setData
    // does.
    try {
        action();
    } catch (const SilentAbort &) {
    } catch (const std::exception &e) {
        reportException(e);
    } catch (...) {
        showError(QStringLiteral("Errore sconosciuto"));
    }
}

void onTriggered(QAction *action, std::function<void()> handler)
{
    // With the action as context, the connection and the stored handler go when it is destroyed.
    QObject::connect(action, &QAction::triggered, action, [h = std::move(handler)] { guard(h); });
}

void onClicked(QAbstractButton *button, std::function<void()> handler)
{
    QObject::connect(button, &QAbstractButton::clicked, button, [h = std::move(handler)] { guard(h); });
}

void centreOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect r = window->frameGeometry();
    r.moveCenter(screen->availableGeometry().center());
    window->move(r.topLeft());
}

void fitOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame is taken off the room because resize sets the size without it: 1040 high with 39
    // of frame leaves 1001. The bound comes last, so the screen wins over the minimum hint, and
    // centring follows because it uses the new size.
    const QSize frame = window->frameGeometry().size() - window->size();
    const QSize room = screen->availableGeometry().size() - frame;
    window->resize(window->size().expandedTo(window->minimumSizeHint()).boundedTo(room));
    centreOnScreen(window);
}

} // namespace platform
