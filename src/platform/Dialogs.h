#pragma once

#include <QString>

#include <exception>
#include <functional>

class QAbstractButton;
class QAction;
class QWidget;

namespace platform {

enum class MsgKind { Warning, Error, Information, Confirmation, Plain };

enum MsgButton : int {
    mbNone = 0,
    mbOK = 1,
    mbCancel = 2,
    mbYes = 4,
    mbNo = 8,
    mbAbort = 16,
    mbRetry = 32,
    mbIgnore = 64,
};
using MsgButtons = int;

struct MsgRequest {
    MsgKind kind = MsgKind::Information;
    QString title;
    QString text;
    MsgButtons buttons = mbOK;
    MsgButton defaultButton = mbNone; // none: the first of the buttons
};

// Every message box of the program goes through here. Tests answer them with a responder.
MsgButton showMessage(const MsgRequest &req);
// A box titled after its kind ("Attenzione", "Errore", "Informazione", "Conferma").
MsgButton messageDlg(const QString &text, MsgKind kind, MsgButtons buttons, MsgButton defaultButton = mbNone);
// A box with its own title.
MsgButton messageBox(const QString &text, const QString &title, MsgKind kind, MsgButtons buttons,
                     MsgButton defaultButton = mbNone);

using MsgResponder = std::function<MsgButton(const MsgRequest &)>;
void setMessageResponder(MsgResponder responder); // empty: real boxes again

// The application title, used by the standard error box.
QString applicationTitle();
void setApplicationTitle(const QString &title);

// The standard error box: the application title, the failure's message, OK.
void showError(const QString &message);
void reportException(const std::exception &e);

// Runs one action of the operator: a silent abort ends it without a word, any other failure
// shows the standard error box. Nothing escapes into the event loop.
void guard(const std::function<void()> &action);
void onTriggered(QAction *action, std::function<void()> handler);
void onClicked(QAbstractButton *button, std::function<void()> handler);

// Places a window in the centre of the screen it is on (a form that opens centred on the screen).
void centreOnScreen(QWidget *window);
// Sizes a window to at least the minimum its layout needs and at most the free area of its screen
// (frame included), then centres it there: a window the operator can see whole.
void fitOnScreen(QWidget *window);

} // namespace platform
