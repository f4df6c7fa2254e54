#include "TestDb.h"

#include "frame/UntStrade.h"
#include "frame/dmMod.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEngineView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace platform;

namespace {

const QString kDb = QStringLiteral("tst_strade");

// A tiny web server that answers every request with one small page and remembers what was asked.
class MapServer : public QTcpServer {
public:
    QStringList targets; // the request target of each request, as sent on the wire

    MapServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    buffer->append(s->readAll());
                    if (!buffer->contains("\r\n\r\n"))
                        return;
                    const QList<QByteArray> first = buffer->left(buffer->indexOf("\r\n")).split(' ');
                    if (first.size() >= 2)
                        targets << QString::fromLatin1(first[1]);
                    const QByteArray body = "<html><head><title>mappa</title></head><body><p>mappa di prova</p></body></html>";
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
                             "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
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

// The map window: the request addresses of every mode, its menus, search box, modes and reset.
class TstStrade : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages;
    MapServer server;
    testdb::MainModule mod;
    frame::TFrmStrade *win = nullptr;
    QString base;

    // Waits for the window's next map request and gives its query after the configured URL.
    QString nextRequest(int before)
    {
        if (!QTest::qWaitFor([&] { return server.mapTargets().size() > before; }, 30000))
            return QStringLiteral("<no request>");
        const QString t = server.mapTargets().at(before);
        return t.startsWith(QStringLiteral("/maps?f=q")) ? t.mid(9) : t;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(server.listen(QHostAddress::LocalHost));
        base = QString("http://127.0.0.1:%1/maps?f=q").arg(server.serverPort());
        testdb::freshDatabase(kDb);
        testdb::adminSql(kDb, "INSERT INTO colonnine (colonnina, comune, latitudine, longitudine) VALUES "
                              "('CAMPO SPORTIVO', 'LORMEZZO', '44.81', '10.93'), "
                              "('BAR & CAFFE'' #1', 'LORMEZZO', '44.5&x=1', '10+2%'), "
                              "('SENZA COORDINATE', 'LORMEZZO', NULL, '10.9');");
        QVERIFY(mod.open(kDb, QString("[MAPPE]\nMAPPA_URL=%1\nMAPPA_INDIVIDUA=&q=\nMAPPA_PARTENZA=&saddr=\n"
                                      "MAPPA_DESTINAZIONE=&daddr=\nMAPPA_COOR=&sll=\n"
                                      "BASE_INDIRIZZO=VIA DELLA SEDE 1\nBASE_COMUNE=LORMEZZO\n")
                                  .arg(base)));
        QVERIFY(mod->Database->isOpen());
        QCOMPARE(mod->MappaUrl, base);
        frame::FrmStrade = new frame::TFrmStrade;
        win = frame::FrmStrade;
        win->show();
    }

    void cleanupTestCase()
    {
        delete frame::FrmStrade;
        QVERIFY(frame::FrmStrade == nullptr);
        mod.reset();
    }

    void init() { messages.clear(); }

    void ownWindow()
    {
        QVERIFY(win->isWindow());
        QCOMPARE(win->parentWidget(), nullptr);
        QCOMPARE(win->windowTitle(), QString("Mappe stradali"));
        QCOMPARE(win->WebBrowser1->contextMenuPolicy(), Qt::NoContextMenu);
        QVERIFY(win->rdiPunto->isChecked());
        QVERIFY(win->grpOrtelio->isVisible());
        QVERIFY(!win->grpPartenza->isVisible());
    }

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
        QTest::newRow("non-ASCII") << "point" << QStringList{"CANTÙ", "VIA FRÀ €"}
                                   << "&q=VIA%20FR%C3%80%20%E2%82%AC+CANT%C3%99";
        QTest::newRow("slash, angle brackets") << "point" << QStringList{"A/B", "<X>\\"} << "&q=%3CX%3E%5C+A%2FB";
        QTest::newRow("route") << "route" << QStringList{"LORMEZZO", "VIA DELLA SEDE 1", "VALDORNA", "PIAZZA GARIBALDI"}
                               << "&saddr=VIA%20DELLA%20SEDE%201+LORMEZZO&daddr=PIAZZA%20GARIBALDI+VALDORNA";
        QTest::newRow("route, odd") << "route" << QStringList{"A&saddr=B", "#", "C+D", "50%"}
                                    << "&saddr=%23+A%26saddr%3DB&daddr=50%25+C%2BD";
        QTest::newRow("route without destination") << "route" << QStringList{"LORMEZZO", "VIA 1", "", ""}
                                                   << "&saddr=VIA%201+LORMEZZO&daddr=+";
        QTest::newRow("coordinates") << "coord" << QStringList{"44.8123", "10.9412"} << "&sll=44.8123,10.9412";
        QTest::newRow("odd coordinates") << "coord" << QStringList{"44&q=x", "1#0"} << "&sll=44%26q%3Dx,1%230";
    }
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
        QCOMPARE(win->WebBrowser1->url().toString(QUrl::FullyEncoded), base + query);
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
        QStringList seen;
        auto c = connect(win->WebBrowser1, &QWebEngineView::loadStarted, this,
                         [&] { seen << win->StatusPanel1->text(); });
        const int before = server.mapTargets().size();
        win->IndividuaCoordinate("1", "2");
        QCOMPARE(nextRequest(before), QString("&sll=1,2"));
        QTRY_COMPARE_WITH_TIMEOUT(win->StatusPanel1->text(), QString("Pagina caricata"), 15000);
        disconnect(c);
        QVERIFY(seen.contains(base + "&sll=1,2"));
    }

    void refreshReloads()
    {
        const int before = server.mapTargets().size();
        win->IndividuaCoordinate("3", "4");
        QCOMPARE(nextRequest(before), QString("&sll=3,4"));
        QTRY_COMPARE_WITH_TIMEOUT(win->StatusPanel1->text(), QString("Pagina caricata"), 15000);
        win->RefreshNavigate->trigger();
        QCOMPARE(nextRequest(before + 1), QString("&sll=3,4"));
        QCOMPARE(win->RefreshNavigate->shortcut(), QKeySequence(Qt::Key_F5));
        QCOMPARE(win->StopNavigate->shortcut(), QKeySequence(Qt::Key_Escape));
        QCOMPARE(win->CloseWin->shortcut(), QKeySequence("Ctrl+Q"));
    }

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
        QVERIFY(mod->QryFind->sql().isEmpty());
        QVERIFY(!mod->QryFind->isActive());
    }

    void menuItems_data()
    {
        QTest::addColumn<bool>("hospital");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("query"); // empty: refused with the warning
        QTest::newRow("post") << false << "Campo sportivo" << "&sll=44.81,10.93";
        QTest::newRow("odd post and values") << false << "Bar && caffe' #1" << "&sll=44.5%26x%3D1,10%2B2%25";
        QTest::newRow("post without latitude") << false << "Senza coordinate" << "";
        QTest::newRow("hospital") << true << "H. civile san giorgio" << "&sll=44.8577,10.8764";
    }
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
        win->Latitudine->clear();
        const int before = server.mapTargets().size();
        item->trigger();
        if (query.isEmpty()) {
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].text, QString("coordinate non valide, impossibile continuare"));
            QCOMPARE(messages[0].kind, MsgKind::Warning);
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
        QTest::newRow("point without street") << false << QStringList{"", "LORMEZZO", "X", "Y"} << ""
                                              << "Inserire una destinazione valida.";
        QTest::newRow("route") << true << QStringList{"VIA B", "VALDORNA", "VIA A", "LORMEZZO"}
                               << "&saddr=VIA%20A+LORMEZZO&daddr=VIA%20B+VALDORNA" << "";
        QTest::newRow("route without destination") << true << QStringList{"", "", "VIA A", "LORMEZZO"}
                                                   << "&saddr=VIA%20A+LORMEZZO&daddr=+" << "";
        QTest::newRow("route without start town") << true << QStringList{"VIA B", "VALDORNA", "VIA A", ""} << ""
                                                  << "Inserire un luogo di partenza valido.";
    }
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
        QCOMPARE(server.mapTargets().size(), before);
        QTest::keyClick(win->to_comune, Qt::Key_Return);
        QCOMPARE(nextRequest(before), QString("&q=VIA%20ROMA%205+LORMEZZO"));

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
        for (QLineEdit *e : {win->to_via, win->to_comune, win->da_via, win->da_comune}) {
            e->clear();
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
        QTRY_COMPARE_WITH_TIMEOUT(win->WebBrowser1->url().toString(), QString("about:blank"), 15000);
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

    void layoutFollowsWidth()
    {
        win->resize(1000, 700);
        QTRY_COMPARE(win->WebBrowser1->width(), 1000);
        QCOMPARE(win->grpDestinaz->width(), 495);
        QCOMPARE(win->grpOrtelio->x(), 500);
        QCOMPARE(win->grpOrtelio->width(), 500);
        QCOMPARE(win->rdiPercorso->x(), 495 / 2 + 10);
        win->rdiPercorso->setChecked(true);
        QCOMPARE(win->grpPartenza->geometry(), QRect(500, 0, 500, 85));
        QCOMPARE(win->da_comune->x(), win->findChild<QLabel *>("LblPartenzaComune")->width() + 250 + 10);
        win->rdiPunto->setChecked(true);
    }

    void grabWindow()
    {
        QTemporaryDir shots; // the pictures go to a folder of the test's own
        QVERIFY(shots.isValid());
        win->resize(800, 650);
        win->IndividuaSuMappa("LORMEZZO", "VIA ROMA 5");
        QTRY_COMPARE_WITH_TIMEOUT(win->StatusPanel1->text(), QString("Pagina caricata"), 15000);
        QTest::qWait(500);
        QVERIFY(win->grab().save(shots.filePath("strade_point.png")));
        win->CalcolaPercorso("LORMEZZO", "VIA A", "VALDORNA", "VIA B");
        QTRY_COMPARE_WITH_TIMEOUT(win->StatusPanel1->text(), QString("Pagina caricata"), 15000);
        QVERIFY(win->grab().save(shots.filePath("strade_route.png")));
    }
};

int main(int argc, char **argv)
{
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TstStrade t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_strade.moc"
