#pragma once

#include "frame/dmMod.h"
#include "platform/Connection.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>

// The private test server started by the CTest fixture, and fresh databases on it.
namespace testdb {

QString socketPath();
int port();
QString user();     // the program's database user
QString password(); // its password, as the server keeps it
QString searchUser();     // the SQL search's database user
QString searchPassword(); // its password, as the server keeps it

// Drops and creates `database` with the schema and lookup rows.
void freshDatabase(const QString &database);

// Runs db/server.sh with `args`; its output. Throws when it fails.
QString serverScript(const QStringList &args);

// Writes an ODBC data source `dsn` naming `database` on the test server into a private odbc.ini
// and points unixODBC at it (ODBCINI). It names the search's account unless `searchAccount` is false.
void writeDataSource(const QString &dsn, const QString &database, bool searchAccount = true);

// A connection through an ODBC data source written for `database`.
std::unique_ptr<platform::Connection> connect(const QString &database, const QString &name = QStringLiteral("SERV"));

// Runs statements as the server's administrator through the command-line client.
QString adminSql(const QString &database, const QString &statements);

// A value of one statement on a second, independent connection (a fresh one each call).
QVariant scalar(const QString &database, const QString &sql);

// Writes `text` to the file at `path`, replacing it; false when the file cannot be written.
bool writeFile(const QString &path, const QString &text);

// The program's settings for `database`: the data source "tarvena_servizi" naming it, and
// servizi.ini in `folder` with "[DATABASE]\nDATABASE NAME=<database>\n" followed by `extraIni`.
// False when servizi.ini cannot be written.
bool writeSettings(const QString &folder, const QString &database, const QString &extraIni = {});

// The main data module over a database of the test server, made from settings in a folder of its
// own; frame::ModServ points at it while it is open.
class MainModule {
public:
    MainModule() = default;
    MainModule(const MainModule &) = delete;
    MainModule &operator=(const MainModule &) = delete;
    ~MainModule() { reset(); }

    // Writes the settings for `database` (see writeSettings), creates the module on them and sets
    // frame::ModServ. False, with no module made, when the settings cannot be written.
    bool open(const QString &database, const QString &extraIni = {});
    // The same on `database` made afresh first (freshDatabase).
    bool openFresh(const QString &database, const QString &extraIni = {});
    // Clears frame::ModServ and deletes the module.
    void reset();

    QString path() const { return dir_.path(); } // the folder of servizi.ini
    QString iniPath() const { return dir_.filePath(QStringLiteral("servizi.ini")); }
    frame::TModServ *get() const { return mod_.get(); }
    frame::TModServ *operator->() const { return mod_.get(); }

private:
    QTemporaryDir dir_;
    std::unique_ptr<frame::TModServ> mod_;
};

// Answers the program's message boxes while it lives: records every request, in order, in the
// list it is, and answers `answer` (or what `rule` gives).
class MessageRecorder : public QList<platform::MsgRequest> {
public:
    using Rule = std::function<platform::MsgButton(const platform::MsgRequest &)>;

    explicit MessageRecorder(platform::MsgButton answer = platform::mbOK);
    explicit MessageRecorder(Rule rule);
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;
    ~MessageRecorder();

    // Answers the program's messages again after a test let real boxes show
    // (platform::setMessageResponder({})).
    void listen();

    platform::MsgButton answer;

private:
    Rule rule_;
};

// A rule for MessageRecorder: "Cancel" when the box offers it, otherwise "OK".
platform::MsgButton cancelIfOffered(const platform::MsgRequest &r);

// Picks the item `text` of `cb` as the operator does (the current item, then "activated"); a test
// failure when there is none.
void choose(QComboBox *cb, const QString &text);

// The windows of type W a test opens: each shown as it is made, and all deleted together (those
// not gone already), with the ones the program opened that are handed over.
template <class W> class OpenWindows {
public:
    W *open()
    {
        auto *w = adopt(new W(nullptr));
        w->show();
        return w;
    }
    W *adopt(W *w)
    {
        windows_.append(w);
        return w;
    }
    void closeAll()
    {
        for (const QPointer<W> &w : windows_)
            delete w.data();
        windows_.clear();
    }

private:
    QList<QPointer<W>> windows_;
};

// Closes the program's error dialog (frame::TFrmException) should one be shown within
// `timeoutMs`; the flag says whether one was, for a test that none is.
std::shared_ptr<bool> watchErrorDialog(int timeoutMs = 1000);

namespace detail {
// Calls `tryAct` from the event loop with the active modal widget (or null), after `delayMs` and
// then every `intervalMs`, until it returns true or `retries` more calls have been made.
void pollModal(std::function<bool(QWidget *)> tryAct, int retries, int intervalMs, int delayMs = 0);
} // namespace detail

// Runs `act` on the modal window of type D once it is shown; polls from the event loop every
// `intervalMs` and gives up after `timeoutMs`. With D = QWidget: whatever modal window comes first.
template <class D> void whenModal(std::function<void(D *)> act, int timeoutMs = 3000, int intervalMs = 10)
{
    detail::pollModal(
        [act](QWidget *w) {
            D *d = qobject_cast<D *>(w);
            if (d)
                act(d);
            return d != nullptr;
        },
        timeoutMs / intervalMs, intervalMs);
}

// Types one character into `w`; characters outside ASCII go as key events with text (the test
// library's typing aborts on them).
inline void typeChar(QWidget *w, QChar c)
{
    if (c.unicode() < 128) {
        QTest::keyClicks(w, QString(c));
        return;
    }
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
}

// Types into a line edit as the operator would, replacing its text.
inline void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (const QChar c : text)
        typeChar(edit, c);
}

// Types `keys` into whatever control of `window` has the focus at each key, as the keyboard
// does: a grid opens its cell's editor on the first character. '\t' is Tab, '\n' is Enter.
// Events run between keys, as between an operator's keystrokes (a cell's editor writes its
// value on Enter from the event loop).
inline void typeKeys(QWidget *window, const QString &keys)
{
    for (const QChar c : keys) {
        QWidget *w = window->window()->focusWidget();
        if (!w)
            w = window;
        if (c == u'\t')
            QTest::keyClick(w, Qt::Key_Tab);
        else if (c == u'\n')
            QTest::keyClick(w, Qt::Key_Return);
        else
            typeChar(w, c);
        QCoreApplication::processEvents();
    }
}

// Presses `key` in whatever control of `window` has the focus.
inline void pressKey(QWidget *window, Qt::Key key)
{
    QWidget *w = window->window()->focusWidget();
    QTest::keyClick(w ? w : window, key);
    QCoreApplication::processEvents();
}

// The child of `parent` named `name`; the test stops when there is none.
template <class W> W *childOf(const QObject *parent, const char *name)
{
    W *w = parent->findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

} // namespace testdb
