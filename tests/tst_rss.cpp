/*
 * Runs the main page's notice feeds against real downloads from a local HTTP server and checks the
 * tree, the detail panel and the status text that result. A typical test sets three routes,
 * refreshes the page, waits until the downloader is idle, then reads the root nodes and the
 * records behind them. One page, one module and one server serve the whole run, so init() puts the
 * addresses and the feed switch back before each test, and cleanup() fails a test that raised a
 * message box. A few tests call the cleaning, loading or link functions directly, without the
 * server.
 */
#include "TestDb.h"

#include "frame/UntMain.h"
#include "frame/UntRss.h"
#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "platform/Dialogs.h"
#include "platform/Downloader.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace platform;

namespace {

const QString kDb = QStringLiteral("tst_rss");
// After a failed download the page shows this text both as the status node's caption and in panel
// 1, so the tests compare it word for word.
const QString kUpdateError = QStringLiteral("Errore durante l'aggiornamento delle segnalazioni");

// A small HTTP server on the loopback address: each path answers with its body after a delay.
class FeedServer : public QObject {
public:
    // Tests fill this by position, so the field order matters and a new field belongs at the end.
    // In {body, 200} the number is a delay of 200 ms, not the HTTP status.
    struct Route {
        QByteArray body;
        int delayMs = 0;
        int status = 200;
        int trickleMs = 0; // > 0: the body is sent one byte at a time, one every trickleMs
    };
    QHash<QString, Route> routes;
    // Counts complete requests, including those answered 404. It runs on across tests, so compare
    // it with an earlier reading.
    int requests = 0;

    FeedServer()
    {
        // Port 0 lets the system pick a free port. url() reads that port back, so it gives a
        // usable address only once the server listens.
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // A request can arrive in several pieces, so the bytes so far are kept on the
                    // socket until the blank line that ends the headers.
                    const QByteArray request = s->property("request").toByteArray() + s->readAll();
                    s->setProperty("request", request);
                    if (!request.contains("\r\n\r\n") || s->property("answered").toBool())
                        return;
                    s->setProperty("answered", true);
                    // "GET /o.xml HTTP/1.1" split at the spaces has "/o.xml" at index 1.
                    const QString path = QString::fromLatin1(request.split(' ').value(1));
                    ++requests;
                    // The route is copied when the request arrives, so changing routes during the
                    // delay does not alter this answer.
                    const Route r = routes.value(path, Route{"not found", 0, 404});
                    // The client may drop the connection during the delay, which deletes the
                    // socket. The guarded pointer is then null and the answer is skipped.
                    QPointer<QTcpSocket> ps(s);
                    QTimer::singleShot(r.delayMs, this, [ps, r] {
                        if (!ps)
                            return;
                        // The full Content-Length is announced even for a body sent byte by byte,
                        // so the client knows that more is to come.
                        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + (r.status == 200 ? " OK" : " Not Found")
                                          + "\r\nContent-Type: application/xml\r\nContent-Length: "
                                          + QByteArray::number(r.body.size()) + "\r\nConnection: close\r\n\r\n";
                        if (r.trickleMs <= 0) {
                            ps->write(head + r.body);
                            ps->disconnectFromHost();
                            return;
                        }
                        ps->write(head);
                        // The timer is a child of the socket and goes away with it, so a dropped
                        // connection also stops the slow sending.
                        auto *timer = new QTimer(ps);
                        // The position is held by pointer because the lambda's own captures are
                        // constant, while the count must grow from one timeout to the next.
                        auto sent = std::make_shared<qsizetype>(0);
                        connect(timer, &QTimer::timeout, ps, [ps, r, sent, timer] {
                            // The connection closes one tick after the last byte, so a body of n
                            // bytes takes n + 1 ticks.
                            if (*sent >= r.body.size()) {
                                timer->stop();
                                ps->disconnectFromHost();
                                return;
                            }
                            ps->write(r.body.mid((*sent)++, 1));
                        });
                        timer->start(r.trickleMs);
                    });
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString &path) const { return QString("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path); }

private:
    QTcpServer server;
};

// Title and items go in as raw XML, unescaped, so a test can pass entity references or broken
// markup. The prolog lands between the XML declaration and the root element, where a DOCTYPE has
// to stand.
QByteArray feed(const QString &title, const QString &items, const QByteArray &prolog = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + prolog + "<rss version=\"2.0\">\n <channel>\n  <title>"
           + title.toUtf8() + "</title>\n  <link>http://example.invalid/</link>\n" + items.toUtf8()
           + " </channel>\n</rss>\n";
}

// The description is wrapped in CDATA, so "<br>" reaches the reader as text. Title and link are
// not, so an "&" in them must be written "&amp;".
QString item(const QString &title, const QString &link, const QString &description, const QString &tag = "item")
{
    return QString("  <%1><title>%2</title><link>%3</link><description><![CDATA[%4]]></description></%1>\n")
        .arg(tag, title, link, description);
}

// The peak resident memory of this process in KiB (VmHWM) since the last resetPeakMemory().
qint64 peakMemoryKb()
{
    // Works only where Linux's /proc exists; otherwise the result is -1. From "VmHWM:   12345 kB"
    // the code drops the six-character label, trims the rest and takes 12345.
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
bool resetPeakMemory()
{
    // Writing "5" here makes the kernel set the peak back to the current resident size. False
    // means that the peak cannot be measured from a known start.
    QFile f("/proc/self/clear_refs");
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// The longest text of any node (its caption or its record's texts).
qsizetype longestText(QTreeWidget *tree)
{
    // Caption, link and description are measured one by one, not added up. A node without a record
    // counts with its caption alone.
    qsizetype longest = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        longest = std::max(longest, (*it)->text(0).size());
        frame::TRSSFeedData rec;
        if (frame::RssRecord(*it, &rec))
            longest = std::max({longest, rec.Link.size(), rec.Description.size()});
    }
    return longest;
}

// Records the addresses handed to the system's browser.
class LinkRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // setUrlHandler finds this slot by the name "handle", so it must stay a slot that takes one
    // QUrl.
    void handle(const QUrl &url) { opened << url; }
};

} // namespace

// Qt runs the test slots in their declared order on this one object, so the tree, the detail panel
// and the routes still hold what the previous test left.
class TstRss : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages;
    testdb::MainModule mod;
    FeedServer http;
    frame::TFrmMain *page = nullptr;

    QTreeWidget *tree() const { return page->TreeSegnalazioni; }

    // The three routes match the hospital, traffic and news addresses that init() sets. Call this
    // before a refresh, since a route is looked up when its request arrives.
    void setFeeds(const FeedServer::Route &o, const FeedServer::Route &t, const FeedServer::Route &n)
    {
        http.routes["/o.xml"] = o;
        http.routes["/t.xml"] = t;
        http.routes["/n.xml"] = n;
    }

    // Refreshes and waits until every download has finished or failed.
    void refreshAndWait()
    {
        page->RefreshRss();
        // On a timeout this macro returns from the helper only. The failure is recorded, but the
        // calling test goes on with its next line.
        QTRY_VERIFY_WITH_TIMEOUT(!page->JvUrlListGrabber1->isRunning(), 10000);
        // Runs the event loop a little longer, so that work still queued when the downloader goes
        // idle is done before the tree is read.
        QTest::qWait(20);
    }

    QStringList rootTexts() const
    {
        QStringList out;
        for (int i = 0; i < tree()->topLevelItemCount(); ++i)
            out << tree()->topLevelItem(i)->text(0);
        return out;
    }

    // Returns the first root with this caption, or null when there is none, so check the result
    // before using it where the feed may have been refused.
    QTreeWidgetItem *root(const QString &text) const
    {
        for (int i = 0; i < tree()->topLevelItemCount(); ++i)
            if (tree()->topLevelItem(i)->text(0) == text)
                return tree()->topLevelItem(i);
        return nullptr;
    }

    // Describes the state after a failed refresh: a single node with image 0 and no record, and
    // the link hidden. A feed that was downloaded but could not be read looks different: its node
    // has a record and image 4.
    void verifyOnlyErrorNode(const QString &description)
    {
        QCOMPARE(rootTexts(), QStringList{kUpdateError});
        QVERIFY(!frame::RssRecord(tree()->topLevelItem(0)));
        QCOMPARE(frame::RssImageIndex(tree()->topLevelItem(0)), 0);
        QCOMPARE(frame::FrmAuto->panelText(1), kUpdateError);
        QCOMPARE(page->lblTitle->text(), QString("Error"));
        QCOMPARE(page->lblDescription->toPlainText(), description);
        QVERIFY(page->lblLink->isHidden());
    }

private slots:
    void initTestCase()
    {
        testdb::freshDatabase(kDb);
        // Set before the page exists, so that code looking up the per-user runtime folder later
        // gets this one.
        qputenv("XDG_RUNTIME_DIR", mod.path().toUtf8());
        QVERIFY(mod.open(kDb));
        frame::FrmAuto = new frame::TFrmAuto;
        mod->FeedUrlOspedali = http.url("/o.xml");
        mod->FeedUrlTraffico = http.url("/t.xml");
        mod->FeedUrlNews = http.url("/n.xml");
        mod->FeedRss = true;
        page = new frame::TFrmMain;
        frame::FrmMain = page;
    }

    void cleanupTestCase()
    {
        // Taken down in the reverse order of initTestCase: the page first, then FrmAuto, and the
        // module last.
        delete page;
        delete frame::FrmAuto;
        frame::FrmAuto = nullptr;
        mod.reset();
    }

    void init()
    {
        // Runs before every data row as well. Tests change the switch and the news address, so
        // both are set again here, but the routes are not.
        messages.clear();
        mod->FeedRss = true;
        mod->FeedUrlOspedali = http.url("/o.xml");
        mod->FeedUrlTraffico = http.url("/t.xml");
        mod->FeedUrlNews = http.url("/n.xml");
    }

    void cleanup() { QVERIFY2(messages.isEmpty(), "no message box is shown by the notices"); }

    void cleanRssText_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("line break tag") << "Coda<br>di 3 km" << "Coda\r\ndi 3 km";
        QTest::newRow("bold lower case") << "<b>Chiuso</b> il reparto" << "Chiuso il reparto";
        // The tags are matched by case: only the lower-case forms are removed or turned into line
        // breaks.
        QTest::newRow("bold upper case stays") << "<B>Chiuso</B>" << "<B>Chiuso</B>";
        QTest::newRow("BR upper case stays") << "a<BR>b" << "a<BR>b";
        QTest::newRow("line feeds removed") << "uno\ndue\n" << "unodue";
        // In the Windows-1252 code page 0x92 is a curly apostrophe and 0x93 and 0x94 are curly
        // double quotes. As Unicode characters they are control codes, so they are expected to
        // come out as plain quotes.
        QTest::newRow("code page quotes") << QString("l") + QChar(0x92) + "ospedale " + QChar(0x93) + "X" + QChar(0x94)
                                          << "l'ospedale \"X\"";
        QTest::newRow("accents kept") << "Città più già" << "Città più già";
        // Pins the order of the steps: the line feed goes first, giving "a<br>b", and only then
        // does the tag become a line break. The other way round, the new break would lose its own
        // line feed.
        QTest::newRow("line feed then tag") << "a\n<br>b" << "a\r\nb";
    }
    void cleanRssText()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(frame::CleanRssText(in), out);
    }

    void threeFeedsInAnyOrder_data()
    {
        // The delays, in milliseconds, belong to the hospital, traffic and news feeds in that
        // order. The roots are expected in the order in which the answers arrive, so {500, 250, 0}
        // puts the news first.
        QTest::addColumn<QList<int>>("delays");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("listed order") << QList<int>{0, 250, 500} << QStringList{"Ospedali", "Traffico", "Notizie"};
        QTest::newRow("reverse order") << QList<int>{500, 250, 0} << QStringList{"Notizie", "Traffico", "Ospedali"};
        QTest::newRow("middle first") << QList<int>{500, 0, 250} << QStringList{"Traffico", "Notizie", "Ospedali"};
    }
    void threeFeedsInAnyOrder()
    {
        QFETCH(QList<int>, delays);
        QFETCH(QStringList, order);
        // In the hospital feed this prefix is shortened to "H. ", whatever its case. The traffic
        // feed carries the same title to show that it stays whole there.
        const QString hospital = "Segnalazione Ospedale : Pronto soccorso chiuso";
        const QByteArray o = feed("Ospedali", item(hospital, "http://h.invalid/1", "Coda<br>di 3 km <B>forte</B>")
                                                  + item("SEGNALAZIONE OSPEDALE : Cardiologia", "http://h.invalid/2", "x")
                                                  + item("Dopo la prima", "http://h.invalid/3", "y", "notizia"));
        const QByteArray t = feed("Traffico", item(hospital, "http://t.invalid/1", "Coda\nlunga"));
        const QByteArray n = feed("Notizie", "");
        setFeeds({o, delays[0]}, {t, delays[1]}, {n, delays[2]});
        refreshAndWait();

        QCOMPARE(rootTexts(), order);
        QVERIFY(frame::FrmAuto->panelText(1).startsWith("Ultimo aggiornamento  "));

        QTreeWidgetItem *ospedali = root("Ospedali");
        // The image follows the feed's place: 1 for hospitals, 2 for traffic, 3 for news. The
        // notices below carry their feed's image.
        QCOMPARE(frame::RssImageIndex(ospedali), 1);
        frame::TRSSFeedData rec;
        QVERIFY(frame::RssRecord(ospedali, &rec));
        // A feed node's record holds the address it was downloaded from, not the channel's own
        // link, and its description gives the size of the download in bytes.
        QCOMPARE(rec.Link, mod->FeedUrlOspedali);
        QCOMPARE(rec.Description, QString("Dimensioni: %1").arg(o.size()));
        // Every element after the first item is a notice, whatever its name.
        QCOMPARE(ospedali->childCount(), 3);
        QCOMPARE(ospedali->child(0)->text(0), QString("H. Pronto soccorso chiuso"));
        QCOMPARE(ospedali->child(1)->text(0), QString("H. Cardiologia"));
        QCOMPARE(ospedali->child(2)->text(0), QString("Dopo la prima"));
        QCOMPARE(frame::RssImageIndex(ospedali->child(2)), 1);
        QVERIFY(frame::RssRecord(ospedali->child(0), &rec));
        QCOMPARE(rec.Link, QString("http://h.invalid/1"));
        QCOMPARE(rec.Description, QString("Coda\r\ndi 3 km <B>forte</B>"));

        // The hospital rule belongs to the hospital feed only.
        QTreeWidgetItem *traffico = root("Traffico");
        QCOMPARE(frame::RssImageIndex(traffico), 2);
        QCOMPARE(traffico->child(0)->text(0), hospital);
        QVERIFY(frame::RssRecord(traffico->child(0), &rec));
        QCOMPARE(rec.Description, QString("Codalunga"));

        // A feed without items is a success with no children.
        QTreeWidgetItem *news = root("Notizie");
        QCOMPARE(frame::RssImageIndex(news), 3);
        QCOMPARE(news->childCount(), 0);
        QVERIFY(!page->lblLink->isHidden());
    }

    void selectingNodes()
    {
        setFeeds({feed("Ospedali", item("Reparto", "https://h.invalid/a?b=1&amp;c=2", "Testo<br>due")), 0},
                 {feed("Traffico", ""), 0}, {feed("Notizie", ""), 0});
        refreshAndWait();
        QTreeWidgetItem *notice = root("Ospedali")->child(0);
        tree()->setCurrentItem(notice);
        QCOMPARE(page->lblTitle->text(), QString("Reparto"));
        // The record holds "\r\n", but the text widget gives its lines back separated by "\n"
        // alone.
        QCOMPARE(page->lblDescription->toPlainText(), QString("Testo\ndue"));
        QVERIFY(page->lblLink->text().contains("Visualizza dal sito"));
        // The parser turns "&amp;" into "&", so the label has to escape it again when it builds
        // the href.
        QVERIFY(page->lblLink->text().contains("href=\"https://h.invalid/a?b=1&amp;c=2\""));

        // The status node of a failed refresh changes the title only.
        page->JvUrlListGrabber1Error("boom");
        // A marker text: selecting the status node must leave it in place, while the title
        // changes.
        page->lblDescription->setPlainText("unchanged");
        tree()->setCurrentItem(tree()->topLevelItem(0));
        QCOMPARE(page->lblTitle->text(), kUpdateError);
        QCOMPARE(page->lblDescription->toPlainText(), QString("unchanged"));
    }

    void malformedFile()
    {
        // The item is never closed, so the parser fails after it has already passed the title. No
        // "Rotto" node may remain, only one captioned with the address.
        const QByteArray bad = "<?xml version=\"1.0\"?><rss><channel><title>Rotto</title><item></channel>";
        // The growing delays fix the order of arrival, so the broken feed is always the second
        // root.
        setFeeds({feed("Ospedali", item("a", "l", "d")), 0}, {bad, 200}, {feed("Notizie", ""), 400});
        // A marker that shows the panel was really rewritten: one unreadable feed still counts as
        // a finished update.
        frame::FrmAuto->setPanelText(1, "before");
        refreshAndWait();
        QCOMPARE(rootTexts(), (QStringList{"Ospedali", mod->FeedUrlTraffico, "Notizie"}));
        QTreeWidgetItem *err = tree()->topLevelItem(1);
        QCOMPARE(frame::RssImageIndex(err), 4);
        frame::TRSSFeedData rec;
        QVERIFY(frame::RssRecord(err, &rec));
        QCOMPARE(rec.Link, mod->FeedUrlTraffico);
        QCOMPARE(rec.Description, "Invalid XML File: " + mod->FeedUrlTraffico);
        QVERIFY(frame::FrmAuto->panelText(1).startsWith("Ultimo aggiornamento  "));
    }

    void otherFailureWhileReading()
    {
        QTemporaryDir tmp;
        QFile f(tmp.filePath("feed.xml"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // This is well-formed XML, but the notice's title holds an element instead of plain text,
        // so the failure comes from reading the content and not from the parser.
        f.write(feed("Canale", "<item><title><b>no</b></title></item>"));
        // Closing writes out the buffered text, so the size taken below is that of the whole file.
        f.close();
        QTreeWidget t;
        const QString result = frame::LoadRssFeed(f.fileName(), f.size(), "http://x.invalid/f", &t, 2);
        QCOMPARE(result, QString("Errore durante l'elaborazione del dato"));
        // The feed node added before the failure stays, then the error node.
        QCOMPARE(t.topLevelItemCount(), 2);
        QCOMPARE(t.topLevelItem(0)->text(0), QString("Canale"));
        QCOMPARE(t.topLevelItem(1)->text(0), QString("http://x.invalid/f"));
        frame::TRSSFeedData rec;
        QVERIFY(frame::RssRecord(t.topLevelItem(1), &rec));
        QCOMPARE(rec.Description, QString("Errore durante l'elaborazione del dato: http://x.invalid/f"));
    }

    void downloadErrorClearsEveryFeed()
    {
        setFeeds({feed("Ospedali", item("a", "l", "d")), 0}, {feed("Traffico", ""), 0}, {feed("Notizie", ""), 0});
        http.routes.remove("/n.xml"); // answered 404
        http.routes["/o.xml"].delayMs = 0;
        http.routes["/t.xml"].delayMs = 0;
        mod->FeedUrlNews = http.url("/n.xml");
        // The missing feed answers last, after the others were read.
        http.routes["/n.xml"] = {"", 300, 404};
        page->RefreshRss();
        QTRY_VERIFY_WITH_TIMEOUT(!page->JvUrlListGrabber1->isRunning(), 10000);
        QCOMPARE(rootTexts().size(), 1);
        QVERIFY(!page->lblDescription->toPlainText().isEmpty());
        // The downloader's wording is not fixed by this test, so the text is only required to be
        // non-empty and is then passed back in for the remaining checks.
        verifyOnlyErrorNode(page->lblDescription->toPlainText());
    }

    void emptyDownload()
    {
        // The 200 is a delay: the empty answer, with status 200 by default, comes after the other
        // two feeds, so its error also has to clear their nodes.
        setFeeds({feed("Ospedali", ""), 0}, {"", 200}, {feed("Notizie", ""), 0});
        http.routes["/n.xml"].delayMs = 0;
        page->RefreshRss();
        QTRY_VERIFY_WITH_TIMEOUT(!page->JvUrlListGrabber1->isRunning(), 10000);
        verifyOnlyErrorNode("FileSize is zero");
    }

    void tooLargeDownload()
    {
        // 5 * 1024 * 1024 is 5,242,880 characters of description, which is expected to exceed the
        // download limit.
        const QByteArray huge = feed("Enorme", item("x", "l", QString(5 * 1024 * 1024, 'a')));
        // The 300 ms delays let the error come first, so the two smaller feeds add their nodes
        // below the error node.
        setFeeds({huge, 0}, {feed("Traffico", ""), 300}, {feed("Notizie", ""), 300});
        page->RefreshRss();
        QTRY_VERIFY_WITH_TIMEOUT(!page->JvUrlListGrabber1->isRunning(), 10000);
        QTest::qWait(20);
        // The error cleared the tree; the feeds that finished later were read after it.
        QVERIFY(!rootTexts().contains("Enorme"));
        QCOMPARE(rootTexts().first(), kUpdateError);
        QVERIFY(page->lblDescription->toPlainText().contains("/o.xml"));
    }

    void externalEntityIsNeverRead()
    {
        QTemporaryDir secretDir;
        QFile secret(secretDir.filePath("secret.txt"));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("TOPSECRET-CONTENT");
        secret.close();
        const QByteArray prolog = "<!DOCTYPE rss [ <!ENTITY xxe SYSTEM \"file://" + secret.fileName().toUtf8()
                                  + "\"> ]>\n";
        const QByteArray evil = "<?xml version=\"1.0\"?>\n" + prolog
                                + "<rss><channel><title>Canale &xxe;</title><item><title>T &xxe;</title>"
                                  "<link>l</link><description>D &xxe;</description></item></channel></rss>";
        setFeeds({evil, 0}, {feed("Traffico", ""), 0}, {feed("Notizie", ""), 0});
        refreshAndWait();
        QTreeWidgetItemIterator it(tree());
        // An empty tree would let the loop below pass without checking anything.
        QVERIFY(*it);
        for (; *it; ++it) {
            // Holds whether the feed is refused or is read with the entity left out; only the
            // file's content must not appear.
            QVERIFY(!(*it)->text(0).contains("TOPSECRET"));
            frame::TRSSFeedData rec;
            if (frame::RssRecord(*it, &rec))
                QVERIFY(!rec.Description.contains("TOPSECRET"));
        }
    }

    // Hostile feeds, read every five minutes with no operator action: the program neither
    // crashes nor freezes, and keeps a bounded amount of text.
    void deeplyNestedFeedIsInvalid()
    {
        // Each level takes 7 bytes, 3 for "<a>" and 4 for "</a>", so 200,000 levels make the
        // 1,400,000 bytes used as the lower bound below.
        constexpr int kLevels = 200000;
        QByteArray deep = feed("Profondo", "<item><title>t</title><link>l</link><description>d</description>");
        // feed() was given an item left open, and the closing tag is added here after the nested
        // elements. The document is therefore well formed, and only its depth is a reason to
        // refuse it.
        deep.insert(deep.indexOf("</channel>"), QByteArray("<a>").repeated(kLevels) + QByteArray("</a>").repeated(kLevels)
                                                    + "</item>");
        // Staying below the download limit makes sure that the depth is tested and not the size.
        QVERIFY(deep.size() > 1400000 && deep.size() < page->JvUrlListGrabber1->maxSize());
        setFeeds({deep, 0}, {feed("Traffico", ""), 200}, {feed("Notizie", ""), 200});
        refreshAndWait();
        QCOMPARE(rootTexts(), (QStringList{mod->FeedUrlOspedali, "Traffico", "Notizie"}));
        frame::TRSSFeedData rec;
        QVERIFY(frame::RssRecord(tree()->topLevelItem(0), &rec));
        QCOMPARE(rec.Description, "Invalid XML File: " + mod->FeedUrlOspedali);
    }

    void ordinaryNestingIsRead()
    {
        // With rss, channel, item and extra around them, the 40 inner elements reach level 44.
        // Such depth must not cost the notice, although nothing of "extra" is shown.
        QString nested = "<item><title>Annidata</title><link>l</link><description>d</description><extra>";
        for (int i = 0; i < 40; ++i)
            nested += "<x>";
        nested += "testo";
        for (int i = 0; i < 40; ++i)
            nested += "</x>";
        nested += "</extra></item>";
        setFeeds({feed("Ospedali", nested), 0}, {feed("Traffico", ""), 0}, {feed("Notizie", ""), 0});
        refreshAndWait();
        QVERIFY(root("Ospedali"));
        QCOMPARE(root("Ospedali")->childCount(), 1);
        QCOMPARE(root("Ospedali")->child(0)->text(0), QString("Annidata"));
    }

    // One 4,000-character entity referenced thousands of times: 34 KB that would expand to 40
    // million characters.
    void entityExpansionIsRefused()
    {
        const QByteArray prolog = "<!DOCTYPE rss [ <!ENTITY e \"" + QByteArray(4000, 'A') + "\"> ]>\n";
        // References inside CDATA are plain text and would not be expanded, so the empty CDATA
        // section is replaced by bare references.
        const QByteArray bomb = feed("Bomba", item("t", "l", "") .replace("<![CDATA[]]>", QString("&e;").repeated(10000)),
                                     prolog);
        QVERIFY(bomb.size() < 40000);
        setFeeds({bomb, 0}, {feed("Traffico", ""), 100}, {feed("Notizie", ""), 100});
        if (!resetPeakMemory())
            QSKIP("the peak memory of the process cannot be measured here");
        // Read after the reset, so the difference covers the refresh alone and not the peaks of
        // earlier tests.
        const qint64 before = peakMemoryKb();
        QElapsedTimer t;
        t.start();
        refreshAndWait();
        const qint64 grown = peakMemoryKb() - before;
        // The bound is 16 MiB. Forty million characters at two bytes each in a QString would need
        // about 78,000 KiB, so a full expansion could not go unnoticed.
        QVERIFY2(grown < 16 * 1024, qPrintable(QString("peak memory grew by %1 KiB").arg(grown)));
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(rootTexts(), (QStringList{mod->FeedUrlOspedali, "Traffico", "Notizie"}));
        frame::TRSSFeedData rec;
        QVERIFY(frame::RssRecord(tree()->topLevelItem(0), &rec));
        QCOMPARE(rec.Description, "Invalid XML File: " + mod->FeedUrlOspedali);
    }

    // Entities that stay small are expanded as before.
    void smallEntitiesAreExpanded()
    {
        const QByteArray prolog = "<!DOCTYPE rss [ <!ENTITY ps \"Pronto Soccorso\"> ]>\n";
        const QByteArray f = feed("Ospedali", "<item><title>&ps; chiuso</title><link>l</link>"
                                              "<description>&ps; e &ps;</description></item>",
                                  prolog);
        setFeeds({f, 0}, {feed("Traffico", ""), 0}, {feed("Notizie", ""), 0});
        refreshAndWait();
        QVERIFY(root("Ospedali"));
        QCOMPARE(root("Ospedali")->child(0)->text(0), QString("Pronto Soccorso chiuso"));
        frame::TRSSFeedData rec;
        QVERIFY(frame::RssRecord(root("Ospedali")->child(0), &rec));
        QCOMPARE(rec.Description, QString("Pronto Soccorso e Pronto Soccorso"));
    }

    // Text within the download limit but far beyond any notice: kept cut, and the notices of one
    // feed are bounded in number and in text.
    void textKeptIsBounded()
    {
        const QString longText(300000, u'x');
        // The first notice breaks the limit for one notice, with 50,006 characters of title and
        // 300,000 of description. The 3,000 that follow are short and test the limits on number
        // and total text.
        QString items = item("Lunga " + QString(50000, u't'), "l", longText);
        for (int i = 0; i < 3000; ++i)
            items += item(QString("Avviso %1").arg(i), "l", QString(200, u'd'));
        setFeeds({feed("Ospedali", items), 0}, {feed("Traffico", ""), 0}, {feed("Notizie", ""), 0});
        refreshAndWait();
        QTreeWidgetItem *o = root("Ospedali");
        QVERIFY(o);
        // The lower bound makes sure that one oversized notice does not use up the whole allowance
        // of its feed.
        QVERIFY(o->childCount() >= 10);
        QVERIFY(o->childCount() <= frame::kRssMaxNotices);
        frame::TRSSFeedData rec;
        QVERIFY(frame::RssRecord(o->child(0), &rec));
        QVERIFY(o->child(0)->text(0).startsWith("Lunga ttt"));
        // The limit applies to title, link and description together, not to each one.
        QVERIFY(o->child(0)->text(0).size() + rec.Link.size() + rec.Description.size() <= frame::kRssMaxNoticeText);
        qsizetype total = 0;
        for (int i = 0; i < o->childCount(); ++i) {
            QVERIFY(frame::RssRecord(o->child(i), &rec));
            total += o->child(i)->text(0).size() + rec.Link.size() + rec.Description.size();
        }
        QVERIFY2(total <= frame::kRssMaxFeedText, qPrintable(QString::number(total)));
        QVERIFY(longestText(tree()) <= frame::kRssMaxNoticeText);
    }

    // A server that sends one byte at a time never lets the download go idle: the download
    // still ends at its time limit.
    void slowServerMeetsTheTimeLimit()
    {
        page->JvUrlListGrabber1->setTimeLimit(1500);
        // At one byte every 100 ms, a body of more than 5,000 bytes needs over 500 seconds, so
        // only the 1,500 ms limit can end this download in time.
        FeedServer::Route slow{feed("Lento", item("t", "l", QString(5000, u'x'))), 0, 200, 100};
        setFeeds(slow, {feed("Traffico", ""), 0}, {feed("Notizie", ""), 0});
        QElapsedTimer t;
        t.start();
        page->RefreshRss();
        QTRY_VERIFY_WITH_TIMEOUT(!page->JvUrlListGrabber1->isRunning(), 10000);
        // The page is shared, so the normal limit is put back before the checks below, which leave
        // the test when they fail.
        page->JvUrlListGrabber1->setTimeLimit(platform::UrlListDownloader::kDefaultTimeLimitMs);
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!rootTexts().contains("Lento"));
        QCOMPARE(rootTexts().first(), kUpdateError);
        QVERIFY(page->lblDescription->toPlainText().contains("/o.xml"));
    }

    void feedsSwitchedOff()
    {
        setFeeds({feed("Ospedali", ""), 0}, {feed("Traffico", ""), 0}, {feed("Notizie", ""), 0});
        const int before = http.requests;
        mod->FeedRss = false;
        page->RefreshRss();
        // Leaves time for a request sent by mistake to reach the server and be counted.
        QTest::qWait(100);
        QCOMPARE(http.requests, before);
        QVERIFY(!page->JvUrlListGrabber1->isRunning());
        verifyOnlyErrorNode("Segnalazioni in tempo reale disattivate");

        mod->FeedRss = true;
        refreshAndWait();
        QVERIFY(!page->lblLink->isHidden());
        QCOMPARE(rootTexts().size(), 3);
    }

    void refreshWhileDownloading()
    {
        setFeeds({feed("Ospedali", ""), 300}, {feed("Traffico", ""), 300}, {feed("Notizie", ""), 300});
        page->RefreshRss();
        // The second refresh falls inside the 300 ms delay, while the first downloads are still
        // waiting for their answers.
        QTest::qWait(50);
        QVERIFY(page->JvUrlListGrabber1->isRunning());
        page->RefreshRss(); // drops the running downloads and starts again, without an error
        QTRY_VERIFY_WITH_TIMEOUT(!page->JvUrlListGrabber1->isRunning(), 10000);
        // Longer than the routes' delay, so a late answer to a dropped request would show up as an
        // extra root.
        QTest::qWait(400);
        QStringList roots = rootTexts();
        // Equal delays leave the order of arrival open, so the captions are sorted before they are
        // compared.
        roots.sort();
        QCOMPARE(roots, (QStringList{"Notizie", "Ospedali", "Traffico"}));
    }

    void sameAddressTwice()
    {
        setFeeds({feed("Uno", ""), 0}, {feed("Traffico", ""), 0}, {feed("Notizie", ""), 0});
        // The news feed now points at the hospital address, so "Uno" is downloaded twice and
        // /n.xml is not asked for.
        mod->FeedUrlNews = mod->FeedUrlOspedali;
        refreshAndWait();
        QCOMPARE(rootTexts().count("Uno"), 2);
        for (int i = 0; i < tree()->topLevelItemCount(); ++i)
            if (tree()->topLevelItem(i)->text(0) == "Uno")
                QCOMPARE(frame::RssImageIndex(tree()->topLevelItem(i)), 3);
    }

    void outputFileIsPrivate()
    {
        setFeeds({feed("Ospedali", ""), 0}, {feed("Traffico", ""), 0}, {feed("Notizie", ""), 0});
        refreshAndWait();
        const QFileInfo out(page->JvUrlListGrabber1->outputFile());
        QCOMPARE(out.fileName(), QString("output.xml"));
        QVERIFY(out.exists());
        const QFileInfo folder(out.absolutePath());
        // The check is on the folder: with no rights there for group or others, they cannot reach
        // the file inside, whatever its own permissions.
        QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                         | QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());
    }

    void linkOpensWebAddressesOnly_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("http") << "http://www.example.invalid/n/1" << true;
        QTest::newRow("https") << "https://www.example.invalid/n/1" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("no scheme") << "www.example.invalid" << false;
    }
    void linkOpensWebAddressesOnly()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        LinkRecorder rec;
        // All four schemes get the recorder, so an address that is passed on by mistake is counted
        // instead of starting a program.
        for (const char *scheme : {"http", "https", "file", "javascript"})
            QDesktopServices::setUrlHandler(scheme, &rec, "handle");
        frame::TFrmMain::openNoticeLink(url);
        // Unregistered before the comparison, which may leave the test early, and before the
        // recorder itself goes out of scope.
        for (const char *scheme : {"http", "https", "file", "javascript"})
            QDesktopServices::unsetUrlHandler(scheme);
        QCOMPARE(rec.opened.size(), opened ? 1 : 0);
    }
};

// The classes with Q_OBJECT are declared in this source, so its moc output has to be included
// below, after them.
QTEST_MAIN(TstRss)
#include "tst_rss.moc"
