/*
 * Drives the map window of the program against a local web server, so every address it builds can
 * be read back as the request that really arrived. One window is created at the start, after two
 * failed attempts that must leave none, and the tests share it in declaration order until the end.
 * A typical test counts the map requests so far, acts on the window, then reads the request at
 * that index and checks the status text and fields. Message boxes are recorded instead of being
 * answered, and refusals are proved by a message and an unchanged request count.
 */
#include "TestDb.h"

#include "frame/UntStrade.h"
#include "frame/dmMod.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QScreen>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

using namespace platform;

namespace {

const QString kDb = QStringLiteral("tst_strade");

// A tiny web server that answers every request with one small page and remembers what was asked.
// A request with "clicks=1" gets a page that reports each mouse button pressed on it and each
// context menu it is asked for, as requests to "/log/down<button>" and "/log/menu".
class MapServer : public QTcpServer {
public:
    // Kept in arrival order and still percent-encoded, so tests compare the exact escapes.
    // Requests other than those for the map, such as the "/log/" ones, are stored here too.
    QStringList targets; // the request target of each request, as sent on the wire

    // Everything runs in the event loop of the test's own thread, so requests are answered only
    // while a test waits in a QTest wait or a QTRY macro.
    MapServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting sockets, so the queue is
            // emptied each time.
            while (QTcpSocket *s = nextPendingConnection()) {
                // Each socket gets its own buffer, held by the lambda below and therefore freed
                // together with the connection when the socket is deleted.
                auto buffer = std::make_shared<QByteArray>();
                connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    buffer->append(s->readAll());
                    // A request may arrive in several pieces; nothing is recorded or answered
                    // until the blank line that ends the headers has come in.
                    if (!buffer->contains("\r\n\r\n"))
                        return;
                    // The request line has the form "GET /maps?f=q&sll=1,2 HTTP/1.1"; split at the
                    // spaces, its second part is the target.
                    const QList<QByteArray> first = buffer->left(buffer->indexOf("\r\n")).split(' ');
                    if (first.size() >= 2)
                        targets << QString::fromLatin1(first[1]);
                    // value(1) gives an empty array when the request line has no second part, so a
                    // malformed request gets the plain page instead of an out-of-range access.
                    const QByteArray body = first.value(1).contains("clicks=1")
                        ? "<html><body style='margin:0'><div style='width:100%;height:600px'>clic</div><script>"
                          "document.addEventListener('mousedown', e => fetch('/log/down' + e.button));"
                          "document.addEventListener('contextmenu', e => fetch('/log/menu'));</script></body></html>"
                        : "<html><head><title>mappa</title></head><body><p>mappa di prova</p></body></html>";
                    // The length is counted in bytes of the body, and the connection is closed
                    // after one answer, so every further request comes over a new socket with an
                    // empty buffer.
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
                             "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // Closes only once the pending bytes are written; the socket then deletes
                    // itself through the disconnected signal.
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    // Filters out whatever else the browser asks for, so that a count taken before an action is
    // also the index of the request the action causes.
    QStringList mapTargets() const
    {
        QStringList out;
        for (const QString &t : targets)
            if (t.startsWith("/maps"))
                out << t;
        return out;
    }
};

} // namespace

// Notes the status text each time the browser starts loading.
class StatusRecorder : public QObject {
    Q_OBJECT
public:
    // Must be set before the signal is connected, because record() uses it without a check. The
    // label still belongs to the window.
    QLabel *status = nullptr;
    QStringList seen;
public slots:
    // Reads the label at the moment of the signal, which a check made after the load could not do,
    // as the text has been replaced by then.
    void record() { seen << status->text(); }
};

// The map window: the request addresses of every mode, its menus, search box, modes and reset.
class TstStrade : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages;
    MapServer server;
    testdb::MainModule mod;
    // Second pointer to the window held in frame::FrmStrade; it owns nothing and must not be used
    // after cleanupTestCase has deleted the window.
    frame::TFrmStrade *win = nullptr;
    // The configured map URL, with the port the server was given at run time; expected addresses
    // are this plus the query.
    QString base;

    // Waits for the window's next map request and gives its query after the configured URL.
    QString nextRequest(int before)
    {
        // The argument is the request count taken before the action, so the request is found even
        // if it arrived before this wait began. After 30 seconds a marker text is returned, which
        // makes the caller's comparison fail with a readable message.
        if (!QTest::qWaitFor([&] { return server.mapTargets().size() > before; }, 30000))
            return QStringLiteral("<no request>");
        const QString t = server.mapTargets().at(before);
        // Drops the 9 characters of "/maps?f=q": "/maps?f=q&sll=1,2" becomes "&sll=1,2". A target
        // that does not start this way is returned whole, so the comparison shows it.
        return t.startsWith(QStringLiteral("/maps?f=q")) ? t.mid(9) : t;
    }

private slots:
    void initTestCase()
    {
        // Without a port given, the system picks a free one; this must come first because the
        // configuration below needs the number.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        base = QString("http://127.0.0.1:%1/maps?f=q").arg(server.serverPort());
        testdb::freshDatabase(kDb);
        // One plain post, one whose name and coordinates hold characters with a meaning in URLs
        // and in menu captions, and one with no latitude, which the window must refuse to show.
        testdb::adminSql(kDb, "INSERT INTO colonnine (colonnina, comune, latitudine, longitudine) VALUES "
                              "('CAMPO SPORTIVO', 'LORMEZZO', '44.81', '10.93'), "
                              "('BAR & CAFFE'' #1', 'LORMEZZO', '44.5&x=1', '10+2%'), "
                              "('SENZA COORDINATE', 'LORMEZZO', NULL, '10.9');");
        // The window takes its URL, its parameter names and the base's address from this
        // configuration. The tests of the base's address and of each query form depend on these
        // values.
        QVERIFY(mod.open(kDb, QString("[MAPPE]\nMAPPA_URL=%1\nMAPPA_INDIVIDUA=&q=\nMAPPA_PARTENZA=&saddr=\n"
                                      "MAPPA_DESTINAZIONE=&daddr=\nMAPPA_COOR=&sll=\n"
                                      "BASE_INDIRIZZO=VIA DELLA SEDE 1\nBASE_COMUNE=LORMEZZO\n")
                                  .arg(base)));
        QVERIFY(mod->Database->isOpen());
        // The URL itself contains "=" and "?", so this confirms that the value came through the
        // configuration whole.
        QCOMPARE(mod->MappaUrl, base);

        // Proves that the variable is empty before any window exists, so what engineFlags() finds
        // there later was put there while this program was running.
        QVERIFY(qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"));
        // A map library that cannot be loaded: the standard error box says why, nothing is made.
        frame::setMapLibraryFile(QCoreApplication::applicationDirPath() + "/no_such_map_library");
        platform::guard([] { frame::FrmStrade = frame::CreateFrmStrade(); });
        // Takes the wrong library name away at once, since the later creations have to load the
        // real one.
        frame::setMapLibraryFile({});
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Error);
        QVERIFY2(messages[0].text.startsWith("Impossibile aprire la mappa stradale: "), qPrintable(messages[0].text));
        QVERIFY(messages[0].text.contains("no_such_map_library"));
        QCOMPARE(frame::FrmStrade, nullptr);

        // The browser's helper program missing: reported the same way, before the engine starts
        // (which would end the program).
        messages.clear();
        // A folder that exists but holds no helper program, so the path set below is sure to lead
        // nowhere.
        QTemporaryDir empty;
        qputenv("QTWEBENGINEPROCESS_PATH", empty.filePath("QtWebEngineProcess").toUtf8());
        platform::guard([] { frame::FrmStrade = frame::CreateFrmStrade(); });
        // Undone before the first check, because a failing QCOMPARE or QVERIFY returns from the
        // function and would leave the wrong path set for the rest of the run.
        qunsetenv("QTWEBENGINEPROCESS_PATH");
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Error);
        QVERIFY2(messages[0].text.startsWith("Impossibile aprire la mappa stradale: "), qPrintable(messages[0].text));
        QCOMPARE(frame::FrmStrade, nullptr);
        messages.clear();

        // The map library as the program loads it; the web engine starts with the first window.
        frame::FrmStrade = frame::CreateFrmStrade();
        win = frame::FrmStrade;
        win->show();
    }

    void cleanupTestCase()
    {
        // The window goes before the database module it works with. The check after it requires
        // that deleting the window also resets the global pointer to null.
        delete frame::FrmStrade;
        QVERIFY(frame::FrmStrade == nullptr);
        mod.reset();
    }

    // Runs before each test function and again before each data row, so messages[0] is always a
    // message of the current row.
    void init() { messages.clear(); }

    // The browser and its page, reached as the rest of the program does: without the web engine's
    // own declarations (the test links no part of it, as the program does not).
    QWidget *browser() const { return win->findChild<QWidget *>("WebBrowser1"); }
    // Although these helpers stand among the slots, QTest does not run them as tests, since it
    // calls only slots that return nothing. The page is recognised by its class name as text,
    // which needs no web engine header, and the result is null when there is no page.
    QObject *page() const
    {
        for (QObject *o : browser()->findChildren<QObject *>())
            if (o->inherits("QWebEnginePage"))
                return o;
        return nullptr;
    }
    // Fully encoded, so that escapes such as %20 and %2B stay visible and can be compared with the
    // expected text.
    QString url() const { return browser()->property("url").toUrl().toString(QUrl::FullyEncoded); }

    void ownWindow()
    {
        QVERIFY(win->isWindow());
        QCOMPARE(win->parentWidget(), nullptr);
        QCOMPARE(win->windowTitle(), QString("Mappe stradali"));
        QCOMPARE(browser()->contextMenuPolicy(), Qt::NoContextMenu);
        QVERIFY(win->rdiPunto->isChecked());
        QVERIFY(win->grpOrtelio->isVisible());
        QVERIFY(!win->grpPartenza->isVisible());
    }

    // In the expected queries a bare "+" joins street and town, and a bare "," joins the two
    // coordinates; the same characters inside a value must be escaped. So "1+2%" becomes
    // "1%2B2%25", and the space inside "VIA ROMA 5" becomes %20.
    void requests_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("query");
        QTest::newRow("street and town") << "point" << QStringList{"LORMEZZO", "VIA ROMA 5"} << "&q=VIA%20ROMA%205+LORMEZZO";
        QTest::newRow("odd street") << "point" << QStringList{"LORMEZZO", "VIA A&B #3?x=1+2%"}
                                    << "&q=VIA%20A%26B%20%233%3Fx%3D1%2B2%25+LORMEZZO";
        QTest::newRow("quotes in town") << "point" << QStringList{"SANT'ANNA \"ALTA\"", "VIA 4"}
                                        << "&q=VIA%204+SANT%27ANNA%20%22ALTA%22";
        // Letters outside ASCII are escaped byte by byte from UTF-8: "À" gives two escapes and "€"
        // gives three.
        QTest::newRow("non-ASCII") << "point" << QStringList{"CANTÙ", "VIA FRÀ €"}
                                   << "&q=VIA%20FR%C3%80%20%E2%82%AC+CANT%C3%99";
        QTest::newRow("slash, angle brackets") << "point" << QStringList{"A/B", "<X>\\"} << "&q=%3CX%3E%5C+A%2FB";
        QTest::newRow("route") << "route" << QStringList{"LORMEZZO", "VIA DELLA SEDE 1", "VALDORNA", "PIAZZA GARIBALDI"}
                               << "&saddr=VIA%20DELLA%20SEDE%201+LORMEZZO&daddr=PIAZZA%20GARIBALDI+VALDORNA";
        // The text "&saddr=" inside a town must stay part of the value and not start a second
        // parameter, hence %26 and %3D.
        QTest::newRow("route, odd") << "route" << QStringList{"A&saddr=B", "#", "C+D", "50%"}
                                    << "&saddr=%23+A%26saddr%3DB&daddr=50%25+C%2BD";
        // An empty destination is still sent, as the joining "+" alone.
        QTest::newRow("route without destination") << "route" << QStringList{"LORMEZZO", "VIA 1", "", ""}
                                                   << "&saddr=VIA%201+LORMEZZO&daddr=+";
        QTest::newRow("coordinates") << "coord" << QStringList{"44.8123", "10.9412"} << "&sll=44.8123,10.9412";
        QTest::newRow("odd coordinates") << "coord" << QStringList{"44&q=x", "1#0"} << "&sll=44%26q%3Dx,1%230";
    }
    // Checks each address twice, as the server received it and as the browser reports it, then
    // checks that the call also filled in the matching fields of the window.
    void requests()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, args);
        QFETCH(QString, query);
        const int before = server.mapTargets().size();
        if (mode == "point")
            win->IndividuaSuMappa(args[0], args[1]);
        else if (mode == "route")
            win->CalcolaPercorso(args[0], args[1], args[2], args[3]);
        else
            win->IndividuaCoordinate(args[0], args[1]);
        QCOMPARE(nextRequest(before), query);
        QCOMPARE(url(), base + query);
        // Waiting for the end of the load also keeps this row's late status changes from reaching
        // the next row.
        QTRY_COMPARE_WITH_TIMEOUT(win->StatusPanel1->text(), QString("Pagina caricata"), 15000);
        QCOMPARE(win->ProgressBar1->value(), 100);

        if (mode == "point") {
            QCOMPARE(win->to_comune->text(), args[0]);
            QCOMPARE(win->to_via->text(), args[1]);
            QVERIFY(win->Latitudine->text().isEmpty());
        } else if (mode == "route") {
            QCOMPARE(win->da_comune->text(), args[0]);
            QCOMPARE(win->da_via->text(), args[1]);
            QCOMPARE(win->to_comune->text(), args[2]);
            QCOMPARE(win->to_via->text(), args[3]);
            QVERIFY(win->rdiPercorso->isChecked());
            QVERIFY(win->grpPartenza->isVisible());
            QVERIFY(!win->grpOrtelio->isVisible());
            // Goes back to the single-point mode, which must swap the two groups again and is the
            // mode the following tests start from.
            win->rdiPunto->setChecked(true);
            QVERIFY(!win->grpPartenza->isVisible());
            QVERIFY(win->grpOrtelio->isVisible());
        } else {
            QCOMPARE(win->Latitudine->text(), args[0]);
            QCOMPARE(win->Longitudine->text(), args[1]);
        }
    }

    void statusShowsAddressBeforeLoading()
    {
        StatusRecorder recorder;
        recorder.status = win->StatusPanel1;
        // The text form of connect is needed because the browser is known here only as a QWidget,
        // which has no loadStarted of its own to name.
        QVERIFY(connect(browser(), SIGNAL(loadStarted()), &recorder, SLOT(record())));
        const int before = server.mapTargets().size();
        win->IndividuaCoordinate("1", "2");
        QCOMPARE(nextRequest(before), QString("&sll=1,2"));
        QTRY_COMPARE_WITH_TIMEOUT(win->StatusPanel1->text(), QString("Pagina caricata"), 15000);
        // The recorder is local to this test, while the browser goes on loading pages in later
        // ones.
        disconnect(browser(), nullptr, &recorder, nullptr);
        // Looks for the full address among all recorded texts, so the check does not depend on how
        // many times loading started.
        QVERIFY(recorder.seen.contains(base + "&sll=1,2"));
    }

    // A map that cannot be loaded (nothing answers at the map's address, as without a network)
    // is said in Italian over the page; the next map that loads takes the words away.
    void mapNotLoadedIsSaid()
    {
        // Listening and then closing yields a port number that was free a moment ago, so a
        // connection to it is refused quickly instead of timing out.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        auto *notice = win->findChild<QLabel *>("lblMappaNonCaricata");
        QVERIFY(notice);
        QVERIFY(!notice->isVisible());
        mod->MappaUrl = QString("http://127.0.0.1:%1/maps?f=q").arg(port);
        win->IndividuaSuMappa("LORMEZZO", "VIA ROMA 5");
        // The configured address is put back straight after the call, which counts on the window
        // reading it during the call and not later when the page loads.
        mod->MappaUrl = base;
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 30000);
        QVERIFY2(notice->text().startsWith("Impossibile caricare la mappa: il servizio delle mappe non risponde."),
                 qPrintable(notice->text()));
        QVERIFY(notice->text().contains("collegamento a Internet"));
        QTRY_COMPARE_WITH_TIMEOUT(win->StatusPanel1->text(), QString("Mappa non caricata"), 15000);
        // Waits and looks again, because a late signal from the failed load must not replace the
        // failure text.
        QTest::qWait(200);
        QCOMPARE(win->StatusPanel1->text(), QString("Mappa non caricata"));

        const int before = server.mapTargets().size();
        win->IndividuaSuMappa("LORMEZZO", "VIA ROMA 5");
        QCOMPARE(nextRequest(before), QString("&q=VIA%20ROMA%205+LORMEZZO"));
        QTRY_COMPARE_WITH_TIMEOUT(win->StatusPanel1->text(), QString("Pagina caricata"), 15000);
        QVERIFY(!notice->isVisible());
    }

    void refreshReloads()
    {
        const int before = server.mapTargets().size();
        win->IndividuaCoordinate("3", "4");
        QCOMPARE(nextRequest(before), QString("&sll=3,4"));
        // Reloads only once the page has finished, so that the second request can come from
        // nothing but the refresh action.
        QTRY_COMPARE_WITH_TIMEOUT(win->StatusPanel1->text(), QString("Pagina caricata"), 15000);
        win->RefreshNavigate->trigger();
        QCOMPARE(nextRequest(before + 1), QString("&sll=3,4"));
        QCOMPARE(win->RefreshNavigate->shortcut(), QKeySequence(Qt::Key_F5));
        QCOMPARE(win->StopNavigate->shortcut(), QKeySequence(Qt::Key_Escape));
        QCOMPARE(win->CloseWin->shortcut(), QKeySequence("Ctrl+Q"));
    }

    // Captions are the database names with only the first letter kept large: "CAMPO SPORTIVO" is
    // listed as "Campo sportivo". The counts are compared with the tables, so that no row is left
    // out or listed twice.
    void menusListCapitalisedNames()
    {
        QStringList posts, hospitals;
        for (QAction *a : win->TrovaColonnina1->actions())
            posts << a->text();
        for (QAction *a : win->TrovaOspedale1->actions())
            hospitals << a->text();
        QVERIFY(posts.contains("Campo sportivo"));
        QVERIFY(posts.contains("Bar && caffe' #1")); // "&" shown as itself, not as an access key
        QVERIFY(posts.contains("Piazza del mercato"));
        QCOMPARE(posts.size(), testdb::scalar(kDb, "SELECT COUNT(*) FROM colonnine").toInt());
        QCOMPARE(posts.first(), QString("Bar && caffe' #1")); // in name order
        QVERIFY(hospitals.contains("H. santa maria del lago"));
        QCOMPARE(hospitals.size(), testdb::scalar(kDb, "SELECT COUNT(*) FROM ospedali").toInt());
        // Filling the menus must leave the shared query object closed and without a statement.
        QVERIFY(mod->QryFind->sql().isEmpty());
        QVERIFY(!mod->QryFind->isActive());
    }

    void menuItems_data()
    {
        QTest::addColumn<bool>("hospital");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("query"); // empty: refused with the warning
        QTest::newRow("post") << false << "Campo sportivo" << "&sll=44.81,10.93";
        // The caption has the doubled "&" as the menu stores it, while the coordinates must reach
        // the server escaped.
        QTest::newRow("odd post and values") << false << "Bar && caffe' #1" << "&sll=44.5%26x%3D1,10%2B2%25";
        QTest::newRow("post without latitude") << false << "Senza coordinate" << "";
        QTest::newRow("hospital") << true << "H. civile san giorgio" << "&sll=44.8577,10.8764";
    }
    // Finds the entry by its caption and triggers it as a user would; then either a request with
    // the stored coordinates or the warning must follow, never both.
    void menuItems()
    {
        QFETCH(bool, hospital);
        QFETCH(QString, caption);
        QFETCH(QString, query);
        QAction *item = nullptr;
        for (QAction *a : (hospital ? win->TrovaOspedale1 : win->TrovaColonnina1)->actions())
            if (a->text() == caption)
                item = a;
        QVERIFY(item);
        // Emptied first, so that an empty field after a refusal shows that nothing was written,
        // not even the coordinate that was present.
        win->Latitudine->clear();
        const int before = server.mapTargets().size();
        item->trigger();
        if (query.isEmpty()) {
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].text, QString("coordinate non valide, impossibile continuare"));
            QCOMPARE(messages[0].kind, MsgKind::Warning);
            // Absence cannot be waited for, so an unwanted request is given 300 ms to arrive
            // before the count is compared.
            QTest::qWait(300);
            QCOMPARE(server.mapTargets().size(), before);
            QVERIFY(win->Latitudine->text().isEmpty());
        } else {
            QVERIFY(messages.isEmpty());
            QCOMPARE(nextRequest(before), query);
        }
    }

    void searchBox_data()
    {
        QTest::addColumn<bool>("route");
        QTest::addColumn<QStringList>("edits"); // to_via, to_comune, da_via, da_comune
        QTest::addColumn<QString>("query");     // empty: the warning and no request
        QTest::addColumn<QString>("warning");
        QTest::newRow("point") << false << QStringList{"VIA ROMA 5", "LORMEZZO", "", ""} << "&q=VIA%20ROMA%205+LORMEZZO" << "";
        QTest::newRow("point without town") << false << QStringList{"VIA ROMA 5", "", "", ""} << ""
                                            << "Inserire una destinazione valida.";
        // In point mode the start fields are filled but must not make up for the missing
        // destination street.
        QTest::newRow("point without street") << false << QStringList{"", "LORMEZZO", "X", "Y"} << ""
                                              << "Inserire una destinazione valida.";
        QTest::newRow("route") << true << QStringList{"VIA B", "VALDORNA", "VIA A", "LORMEZZO"}
                               << "&saddr=VIA%20A+LORMEZZO&daddr=VIA%20B+VALDORNA" << "";
        // A route needs only its start: an empty destination is accepted and sent as "+", while
        // the next row, lacking the start town, is refused.
        QTest::newRow("route without destination") << true << QStringList{"", "", "VIA A", "LORMEZZO"}
                                                   << "&saddr=VIA%20A+LORMEZZO&daddr=+" << "";
        QTest::newRow("route without start town") << true << QStringList{"VIA B", "VALDORNA", "VIA A", ""} << ""
                                                  << "Inserire un luogo di partenza valido.";
    }
    // Sets the mode first and then all four fields, so nothing typed by an earlier row or test
    // remains; the search is then started with a real click on the button.
    void searchBox()
    {
        QFETCH(bool, route);
        QFETCH(QStringList, edits);
        QFETCH(QString, query);
        QFETCH(QString, warning);
        (route ? win->rdiPercorso : win->rdiPunto)->setChecked(true);
        win->to_via->setText(edits[0]);
        win->to_comune->setText(edits[1]);
        win->da_via->setText(edits[2]);
        win->da_comune->setText(edits[3]);
        const int before = server.mapTargets().size();
        QTest::mouseClick(win->btncerca, Qt::LeftButton);
        if (query.isEmpty()) {
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].text, warning);
            QCOMPARE(messages[0].kind, MsgKind::Warning);
            QTest::qWait(300);
            QCOMPARE(server.mapTargets().size(), before);
        } else {
            QVERIFY(messages.isEmpty());
            QCOMPARE(nextRequest(before), query);
        }
        win->rdiPunto->setChecked(true);
    }

    void enterSearchesFromTownOnly()
    {
        win->rdiPunto->setChecked(true);
        win->to_via->setText("VIA ROMA 5");
        win->to_comune->setText("LORMEZZO");
        int before = server.mapTargets().size();
        QTest::keyClick(win->to_via, Qt::Key_Return);
        QTest::qWait(300);
        // The count has not moved, so the same index also serves for the request caused by Return
        // in the town field.
        QCOMPARE(server.mapTargets().size(), before);
        QTest::keyClick(win->to_comune, Qt::Key_Return);
        QCOMPARE(nextRequest(before), QString("&q=VIA%20ROMA%205+LORMEZZO"));

        // The destination fields keep their values from the first half, which is why they appear
        // after "&daddr=" below.
        win->rdiPercorso->setChecked(true);
        win->da_via->setText("VIA A");
        win->da_comune->setText("VALDORNA");
        before = server.mapTargets().size();
        QTest::keyClick(win->da_via, Qt::Key_Return);
        QTest::qWait(300);
        QCOMPARE(server.mapTargets().size(), before);
        QTest::keyClick(win->da_comune, Qt::Key_Return);
        QCOMPARE(nextRequest(before), QString("&saddr=VIA%20A+VALDORNA&daddr=VIA%20ROMA%205+LORMEZZO"));
        win->rdiPunto->setChecked(true);
    }

    void typedLettersAreUpperCase()
    {
        // Uses key presses, not setText(), since it is typing that has to change the case.
        for (QLineEdit *e : {win->to_via, win->to_comune, win->da_via, win->da_comune}) {
            e->clear();
            // A disabled field ignores key presses, and the start fields can have been locked by
            // the base check box.
            e->setEnabled(true);
            QTest::keyClicks(e, "via roma 5");
            QCOMPARE(e->text(), QString("VIA ROMA 5"));
        }
    }

    void trovaSede()
    {
        const int before = server.mapTargets().size();
        win->acnTrovaSede->trigger();
        QCOMPARE(nextRequest(before), QString("&q=VIA%20DELLA%20SEDE%201+LORMEZZO"));
        QCOMPARE(win->to_via->text(), QString("VIA DELLA SEDE 1"));
    }

    // Ticking the box overwrites the start with the base's address and locks it; clearing the box
    // unlocks the fields and leaves them empty, so the earlier "ALTRO" does not come back.
    void partenzaDallaSede()
    {
        win->rdiPercorso->setChecked(true);
        win->da_via->setText("ALTRO");
        win->chksede->click();
        QCOMPARE(win->da_via->text(), QString("VIA DELLA SEDE 1"));
        QCOMPARE(win->da_comune->text(), QString("LORMEZZO"));
        QVERIFY(!win->da_via->isEnabled());
        QVERIFY(!win->da_comune->isEnabled());
        win->chksede->click();
        QVERIFY(win->da_via->text().isEmpty());
        QVERIFY(win->da_comune->text().isEmpty());
        QVERIFY(win->da_via->isEnabled());
        QVERIFY(win->da_comune->isEnabled());
        win->rdiPunto->setChecked(true);
    }

    // First moves everything away from its initial state, with route mode, four texts, the check
    // box and both coordinates, so that each check after closing can tell a reset from a value
    // never changed.
    void closeHidesAndResets()
    {
        const int before = server.mapTargets().size();
        win->CalcolaPercorso("LORMEZZO", "VIA A", "VALDORNA", "VIA B");
        QCOMPARE(nextRequest(before), QString("&saddr=VIA%20A+LORMEZZO&daddr=VIA%20B+VALDORNA"));
        win->chksede->setChecked(true);
        win->IndividuaCoordinate("44.1", "10.2");
        QCOMPARE(nextRequest(before + 1), QString("&sll=44.1,10.2"));

        win->CloseWin->trigger();
        QVERIFY(!win->isVisible());
        QCOMPARE(frame::FrmStrade, win); // hidden, not freed
        // The blank page loads asynchronously, so the address is polled.
        QTRY_COMPARE_WITH_TIMEOUT(url(), QString("about:blank"), 15000);
        // Shown again before the checks, because a child widget counts as visible only while its
        // window is; the later tests need it visible as well.
        win->show();
        QVERIFY(win->rdiPunto->isChecked());
        QVERIFY(!win->rdiPercorso->isChecked());
        QVERIFY(!win->grpPartenza->isVisible());
        QVERIFY(win->grpOrtelio->isVisible());
        QVERIFY(!win->chksede->isChecked());
        QVERIFY(win->da_via->isEnabled());
        for (QLineEdit *e : {win->to_via, win->to_comune, win->da_via, win->da_comune})
            QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
        QVERIFY(win->Latitudine->text().isEmpty());
        QVERIFY(win->Longitudine->text().isEmpty());
    }

    // The window opens in the centre of the screen, at its design size, never above or left of it.
    void centredOnScreen()
    {
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(win->minimumSize(), QSize(800, 650));
        // Half the width is taken from the centre, but never beyond the screen's edge. On a screen
        // 800 wide starting at 0, the centre is 399, and 399 - 400 = -1, so 0 is expected. One
        // pixel of tolerance covers the integer halving.
        QVERIFY(std::abs(win->pos().x() - std::max(avail.left(), avail.center().x() - win->width() / 2)) <= 1);
        QVERIFY(std::abs(win->pos().y() - std::max(avail.top(), avail.center().y() - win->height() / 2)) <= 1);
        // The top left corner is accepted only where the screen is no wider than the window;
        // elsewhere it would mean that the window was never placed.
        QVERIFY(win->pos() != QPoint(0, 0) || avail.size().width() <= win->width());
    }

    // The bottom panel: the destination group in the left half, the start or coordinate group in
    // the right half, "Cerca" at the bottom right, every control at least as wide as its content,
    // at any window size and in both modes.
    void bottomPanelLayout_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("route");
        // Three sizes in two modes give six rows, with names such as "800x650 route".
        for (const QSize &size : {QSize(800, 650), QSize(1024, 768), QSize(1600, 1000)})
            for (bool route : {false, true})
                QTest::addRow("%dx%d %s", size.width(), size.height(), route ? "route" : "point") << size << route;
    }
    void bottomPanelLayout()
    {
        QFETCH(QSize, size);
        QFETCH(bool, route);
        (route ? win->rdiPercorso : win->rdiPunto)->setChecked(true);
        win->resize(size);
        // The layout follows the resize through events, so the width is polled before anything
        // else is measured.
        QTRY_COMPARE(browser()->width(), size.width());
        QWidget *info = win->findChild<QWidget *>("info");
        QVERIFY(info->height() >= 85);
        // The page must end exactly where the panel begins, with neither gap nor overlap.
        QCOMPARE(browser()->y() + browser()->height(), info->y());
        const int half = info->width() / 2;
        QGroupBox *right = route ? win->grpPartenza : win->grpOrtelio;
        QVERIFY(right->isVisible());
        QVERIFY((route ? win->grpOrtelio : win->grpPartenza)->isHidden());
        QVERIFY2(std::abs(win->grpDestinaz->width() - half) <= 5, qPrintable(QString::number(win->grpDestinaz->width())));
        QCOMPARE(win->grpDestinaz->x(), 0);
        QVERIFY(std::abs(right->x() - half) <= 5);
        // QRect::right() is x + width - 1, so a group that reaches the edge of an 800 wide panel
        // ends at 799.
        QCOMPARE(right->geometry().right(), info->width() - 1);

        // Second column of each group from its middle on; the route choice under the town.
        auto inWindow = [this](QWidget *w) { return QRect(w->mapTo(win, QPoint(0, 0)), w->size()); };
        QLabel *lblComune = win->findChild<QLabel *>("LblComune");
        QVERIFY(std::abs(lblComune->x() - win->grpDestinaz->width() / 2) <= 30);
        QCOMPARE(win->rdiPercorso->x(), lblComune->x());
        QLabel *lblDaComune = win->findChild<QLabel *>("LblPartenzaComune");
        if (route) {
            QVERIFY(std::abs(lblDaComune->x() - right->width() / 2) <= 30);
            QCOMPARE(win->chksede->x(), win->da_via->x());
        }
        const QList<QWidget *> shown =
            route ? QList<QWidget *>{win->da_via, win->da_comune, win->chksede, lblDaComune}
                  : QList<QWidget *>{win->findChild<QLabel *>("lblTavOrtelio"), win->findChild<QLabel *>("lblcoordinate"),
                                     win->findChild<QLabel *>("LblLatitudine"), win->findChild<QLabel *>("LBLLongitudine")};
        QList<QWidget *> all{win->to_via, win->to_comune, lblComune, win->rdiPunto, win->rdiPercorso, win->btncerca};
        all += shown;
        for (QWidget *w : all) {
            QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
            // Text fields have no content width to respect, so they are let through here and must
            // instead be at least 100 wide, as the next check demands.
            QVERIFY2(w->width() >= w->sizeHint().width() || qobject_cast<QLineEdit *>(w), qPrintable(w->objectName()));
            QVERIFY2(w->width() >= 100 || !qobject_cast<QLineEdit *>(w), qPrintable(w->objectName()));
            QVERIFY2(inWindow(info).contains(inWindow(w)), qPrintable(w->objectName()));
        }
        // Compares each pair once: ten controls make 45 pairs. The group boxes are left out of the
        // list, as they naturally overlap what they contain.
        for (int i = 0; i < all.size(); ++i)
            for (int j = i + 1; j < all.size(); ++j)
                QVERIFY2(!inWindow(all[i]).intersects(inWindow(all[j])),
                         qPrintable(all[i]->objectName() + " " + all[j]->objectName()));
        // "Cerca" keeps to the bottom right corner, over the right group.
        const QRect cerca = inWindow(win->btncerca);
        QVERIFY(inWindow(right).contains(cerca));
        QVERIFY(inWindow(info).right() - cerca.right() <= 12);
        QVERIFY(inWindow(info).bottom() - cerca.bottom() <= 6);
        // Puts back the mode and the size that the other tests expect.
        win->rdiPunto->setChecked(true);
        win->resize(800, 650);
    }

    // Right clicks never reach the page (no context menu there), left clicks do.
    void rightClickKeptFromPage()
    {
        const int before = server.mapTargets().size();
        win->SendToNavigate("&clicks=1");
        QCOMPARE(nextRequest(before), QString("&clicks=1"));
        QTRY_COMPARE_WITH_TIMEOUT(win->StatusPanel1->text(), QString("Pagina caricata"), 15000);
        // The browser hands its input to an inner widget, reached as its focus proxy; events have
        // to be sent there to get to the page.
        QWidget *input = browser()->focusProxy();
        QVERIFY(input);
        const QPoint at(100, 100);
        QTest::mouseClick(input, Qt::RightButton, {}, at);
        // The menu event is sent by hand, so the check does not rest on a simulated click
        // producing one.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, input->mapToGlobal(at));
        QApplication::sendEvent(input, &menu);
        QTest::mouseClick(input, Qt::LeftButton, {}, at);
        // The left click shows that the page's script runs and its reports arrive, without which
        // the missing reports of right clicks would prove nothing. Browsers number the left button
        // 0 and the right one 2.
        QTRY_VERIFY_WITH_TIMEOUT(server.targets.contains("/log/down0"), 10000);
        // Clicks once more now that the page is known to react, then allows half a second for a
        // report that must not come.
        QTest::mouseClick(input, Qt::RightButton, {}, at);
        QTest::qWait(500);
        QVERIFY2(!server.targets.contains("/log/down2"), qPrintable(server.targets.join(' ')));
        QVERIFY2(!server.targets.contains("/log/menu"), qPrintable(server.targets.join(' ')));

    // Elsewhere in the program a right click is an ordinary one.
        int menus = 0;
        QLineEdit other;
        // With this policy the widget turns a context menu event into a signal, which can be
        // counted without opening a menu that would block the test.
        other.setContextMenuPolicy(Qt::CustomContextMenu);
        connect(&other, &QWidget::customContextMenuRequested, this, [&] { ++menus; });
        other.show();
        QContextMenuEvent otherMenu(QContextMenuEvent::Mouse, QPoint(5, 5), other.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&other, &otherMenu);
        QCOMPARE(menus, 1);
    }

    // The page's process ending (a crash) leaves the program and the window going: the status says
    // so and the next request loads as usual.
    void pageProcessEnds()
    {
        const int before = server.mapTargets().size();
        win->IndividuaCoordinate("5", "6");
        QCOMPARE(nextRequest(before), QString("&sll=5,6"));
        QTRY_COMPARE_WITH_TIMEOUT(win->StatusPanel1->text(), QString("Pagina caricata"), 15000);
        QVERIFY(page());
        const qint64 pid = page()->property("renderProcessPid").toLongLong();
        // Must hold before the next line: kill() with 0 would signal the test's whole process
        // group, and with -1 nearly every process the user owns.
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QTRY_COMPARE_WITH_TIMEOUT(win->StatusPanel1->text(), QString("Pagina interrotta"), 15000);
        QVERIFY(win->isVisible());

        win->IndividuaCoordinate("7", "8");
        // The second map request of this test, hence the index one higher.
        QCOMPARE(nextRequest(before + 1), QString("&sll=7,8"));
        QTRY_COMPARE_WITH_TIMEOUT(win->StatusPanel1->text(), QString("Pagina caricata"), 15000);
        // A number above 0 shows that a new page process has taken the place of the ended one.
        QVERIFY(page()->property("renderProcessPid").toLongLong() > 0);
    }

    // As root the web engine runs without its sandbox (it would otherwise end the program).
    void engineFlags()
    {
        const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        // Works in both directions: the flag must be there as root and must be absent for other
        // users. Splitting at spaces matches it only as a whole word.
        QCOMPARE(flags.split(' ').contains("--no-sandbox"), ::geteuid() == 0);
    }

    // Saves pictures of both modes beside the test program for viewing; the test itself checks
    // only that they could be written.
    void grabWindow()
    {
        const QString dir = QCoreApplication::applicationDirPath();
        win->resize(1024, 768);
        win->IndividuaSuMappa("LORMEZZO", "VIA ROMA 5");
        QTRY_COMPARE_WITH_TIMEOUT(win->StatusPanel1->text(), QString("Pagina caricata"), 15000);
        // The end of loading does not mean the page is painted yet, so the picture is taken half a
        // second later.
        QTest::qWait(500);
        QVERIFY(win->grab().save(dir + "/tst_strade-point.png"));
        win->CalcolaPercorso("LORMEZZO", "VIA A", "VALDORNA", "VIA B");
        QTRY_COMPARE_WITH_TIMEOUT(win->StatusPanel1->text(), QString("Pagina caricata"), 15000);
        QTest::qWait(500);
        QVERIFY(win->grab().save(dir + "/tst_strade-route.png"));
        win->resize(1600, 1000);
        QTest::qWait(200);
        QVERIFY(win->grab().save(dir + "/tst_strade-route-1600.png"));
        win->rdiPunto->setChecked(true);
        win->resize(800, 650);
        win->IndividuaCoordinate("44.8577", "10.8764");
        QTRY_COMPARE_WITH_TIMEOUT(win->StatusPanel1->text(), QString("Pagina caricata"), 15000);
        QTest::qWait(500);
        QVERIFY(win->grab().save(dir + "/tst_strade-coordinates-800.png"));
    }
};

// The environment has to be settled before QApplication is constructed, since that is when the
// platform is chosen. The result of qExec becomes the exit code, which is 0 only if no test
// failed.
int main(int argc, char **argv)
{
    // The program itself must make the web engine work here (as root too): no flags from outside.
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // Runs without a display by default, while a platform chosen by the caller is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // as the program: nothing of the web engine prepared beforehand
    TstStrade t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_strade.moc"
