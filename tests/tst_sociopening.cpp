// How "Elenco Soci" opens: the members counted once per session, ahead on a link of their own,
// and followed by the later openings through the log of member changes whatever changed them; a
// form made now and shown later; the main window's opening and its off-screen rehearsal.
#include "SociKit.h"

#include "frame/UntException.h"
#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "platform/Dataset.h"
#include "platform/WindowedModel.h"
#include "registries/UntSoci.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace platform;
using registries::TFrmSoci;

namespace {
const QString kDb = QStringLiteral("tst_sociopening");
const QString &kMember = kit::kMemberInsert;
} // namespace

class TstSociOpening : public kit::SociForm {
    Q_OBJECT
public:
    TstSociOpening() : SociForm(kDb) {}

    // The statements the program sends while `fn` runs, on every link it holds to this test's
    // database (its connection and the one that counts ahead), as the server's general log
    // records them.
    QStringList sentWhile(const std::function<void()> &fn)
    {
        QSqlQuery q(mod->Database->db());
        if (!q.exec("SELECT NOW(6)") || !q.next())
            return {"no connection"};
        const QString since = q.value(0).toString();
        admin("SET GLOBAL log_output = 'TABLE'; SET GLOBAL general_log = 1;");
        fn();
        admin("SET GLOBAL general_log = 0;");
        return testdb::adminSql("mysql", QString("SELECT REPLACE(argument, '\\n', ' ') FROM general_log WHERE thread_id IN"
                                                 " (SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '%1' AND USER = '%2')"
                                                 " AND event_time >= '%3' AND command_type IN ('Query', 'Execute')")
                                             .arg(kDb, testdb::user(), since))
            .split('\n', Qt::SkipEmptyParts);
    }
    // The statements among `sent` that count the members (alone or with the place in their log).
    static int membersCounts(const QStringList &sent)
    {
        return int(sent.filter(QRegularExpression("COUNT\\(\\*\\) FROM `?soci`?(?!\\w)", QRegularExpression::CaseInsensitiveOption))
                       .size());
    }
    // Opens the form as the main window does and checks that its total and list hold the members
    // stored, highest card first; gives how many times the opening counted the members.
    int openAndCheck()
    {
        const QStringList sent = sentWhile([this] {
            open();
            QApplication::processEvents();
        });
        const int stored = scalar("SELECT COUNT(*) FROM soci").toInt();
        [&] {
            QCOMPARE(form->tot->text(), QString::number(stored));
            QCOMPARE(form->listModel()->rowCount(), stored);
            QCOMPARE(members()->value("TESSERA"), scalar("SELECT MAX(TESSERA) FROM soci"));
        }();
        form.reset();
        return membersCounts(sent);
    }

private slots:
    void initTestCase() { QVERIFY(openModule()); }
    void init() { resetAnswers(); }
    void cleanup() { dropForm(); }
    void cleanupTestCase() { closeModule(); }

    // The first opening counts the members once, also the first after the member table was
    // opened: the list's count is the total's. Later openings count none: they follow the log of
    // member changes, and members added, changed or deleted elsewhere since are in their totals.
    void laterOpeningsFollowTheLog()
    {
        admin("UPDATE soci_istanza SET istanza = UUID();"); // as after a dump loaded: counted again
        addMember(scalar("SELECT IFNULL(MAX(TESSERA), 0) + 1 FROM soci").toInt(), "PRIMO");
        members()->close();
        members()->open();
        QCOMPARE(openAndCheck(), 1);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(openAndCheck(), 0);

        auto workstation = testdb::connect(kDb, "ALTRA");
        addMember(scalar("SELECT MAX(TESSERA) + 1 FROM soci").toInt(), "NUOVO ALTROVE");
        workstation->execute("UPDATE soci SET NOMINATIVO = 'RINOMINATO' WHERE NOMINATIVO = 'PRIMO'");
        addMember(scalar("SELECT MAX(TESSERA) + 1 FROM soci").toInt(), "TOLTO ALTROVE");
        workstation->execute("DELETE FROM soci WHERE NOMINATIVO = 'TOLTO ALTROVE'");
        QCOMPARE(openAndCheck(), 0);
        open();
        QCOMPARE(child<QLineEdit>("NOMINATIVO")->text(), QString("NUOVO ALTROVE"));
    }

    // Whatever changed the members between two openings, the total and the list hold the members
    // stored: the count follows the log of member changes where it can, and counts the members
    // where the log cannot tell. A member added at another workstation after that is counted too
    // (the count's place in the log is right).
    void countMatchesTheMembersStored_data()
    {
        QTest::addColumn<QString>("administrator"); // as the server's administrator after an opening
        QTest::addColumn<QString>("other");         // then at another workstation, one statement a line
        QTest::addColumn<bool>("countedAgain");     // the next opening counts the members
        const QString add = kMember.arg("(SELECT m FROM (SELECT IFNULL(MAX(TESSERA), 0) + 1 AS m FROM soci) t)", "CONTO %1");
        const QString newest = "(SELECT n FROM (SELECT MAX(numero) AS n FROM soci_registro) m)";
        QTest::newRow("added, deleted, renamed")
            << "" << add.arg("UNO") + "\n" + add.arg("DUE") + "\n" + add.arg("TRE") + "\n"
                         + "DELETE FROM soci WHERE NOMINATIVO = 'CONTO DUE'\n"
                         + "UPDATE soci SET NOMINATIVO = 'CONTO QUATTRO' WHERE NOMINATIVO = 'CONTO UNO'"
            << false;
        QTest::newRow("a key changed") << add.arg("CHIAVE") + ";"
                                       << "UPDATE soci SET ID_SOCIO = ID_SOCIO + 100000 WHERE NOMINATIVO = 'CONTO CHIAVE'"
                                       << false;
        QTest::newRow("the member of the highest key deleted")
            << "" << "DELETE FROM soci WHERE NOMINATIVO = 'CONTO ULTIMO'" << false;
        QTest::newRow("more changes than followed")
            << "" << "INSERT INTO soci (TESSERA, NOMINATIVO) SELECT 900000 + seq, CONCAT('CONTO ', seq) FROM seq_1_to_700"
                     "\nDELETE FROM soci WHERE NOMINATIVO LIKE 'CONTO 1%'"
            << true;
        QTest::newRow("a change rolled back") << "START TRANSACTION; " + add.arg("MAI") + "; ROLLBACK;" << add.arg("UNO")
                                              << false;
        QTest::newRow("log emptied") << add.arg("UNO") + "; DELETE FROM soci_registro;" << add.arg("DUE") << true;
        QTest::newRow("log numbering gone back")
            << "DELETE FROM soci_registro WHERE numero = " + newest + "; ALTER TABLE soci_registro AUTO_INCREMENT = 1;"
            << add.arg("UNO") << true;
        QTest::newRow("a new instance of the log")
            << add.arg("UNO") + "; UPDATE soci_istanza SET istanza = UUID();" << add.arg("DUE") << true;
        // TRUNCATE fires no trigger and numbers the members from 1 again.
        QTest::newRow("members emptied without the triggers")
            << "CREATE TABLE copia_soci AS SELECT * FROM soci; TRUNCATE soci;" << add.arg("UNO") + "\n" + add.arg("DUE")
            << true;
    }
    void countMatchesTheMembersStored()
    {
        QFETCH(QString, administrator);
        QFETCH(QString, other);
        QFETCH(bool, countedAgain);
        auto workstation = testdb::connect(kDb, "ALTRA");
        addMember(scalar("SELECT MAX(TESSERA) + 1 FROM soci").toInt(), "CONTO ULTIMO"); // the highest key
        openAndCheck();
        if (QTest::currentTestFailed())
            return;
        if (!administrator.isEmpty())
            admin(administrator);
        for (const QString &sql : other.split('\n'))
            workstation->execute(sql);
        QCOMPARE(openAndCheck(), countedAgain ? 1 : 0);
        if (QTest::currentTestFailed())
            return;
        workstation->execute(kMember.arg(scalar("SELECT MAX(TESSERA) + 1 FROM soci").toInt()).arg("CONTO DOPO"));
        QCOMPARE(openAndCheck(), 0);
        if (QTest::currentTestFailed())
            return;

        if (scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
                   "TABLE_NAME = 'copia_soci'")
                .toInt())
            admin("DELETE FROM soci; INSERT INTO soci SELECT * FROM copia_soci; DROP TABLE copia_soci;");
        admin("DELETE FROM soci WHERE NOMINATIVO LIKE 'CONTO %';");
        openAndCheck();
    }

    // The log of member changes is kept short: the openings that follow it delete its rows far
    // behind, and their totals stay right.
    void logCutBehindTheCount()
    {
        openAndCheck();
        auto workstation = testdb::connect(kDb, "ALTRA");
        for (int round = 0; round < 6; ++round) {
            workstation->execute(QString("INSERT INTO soci (TESSERA, NOMINATIVO) SELECT %1 + seq, CONCAT('TAGLIO ', seq)"
                                         " FROM seq_1_to_400")
                                     .arg(800000 + round * 1000));
            QCOMPARE(openAndCheck(), 0);
            if (QTest::currentTestFailed())
                return;
        }
        const QString kept = "SELECT COUNT(*) FROM soci_registro";
        QVERIFY2(scalar(kept).toInt() <= 2000, qPrintable(scalar(kept).toString()));
        admin("DELETE FROM soci WHERE NOMINATIVO LIKE 'TAGLIO %';");
        openAndCheck();
    }

    // A log grown long at once (a script adding thousands of members) is cut a bounded number of
    // rows at a time, over the next openings, each with the right total.
    void longLogCutInSteps()
    {
        openAndCheck();
        auto workstation = testdb::connect(kDb, "ALTRA");
        workstation->execute("INSERT INTO soci (TESSERA, NOMINATIVO) SELECT 700000 + seq, CONCAT('MOLTI ', seq)"
                             " FROM seq_1_to_4500");
        QCOMPARE(openAndCheck(), 1); // more changes than followed: counted
        const QString kept = "SELECT COUNT(*) FROM soci_registro";
        int before = scalar(kept).toInt();
        QVERIFY(before >= 4500);
        int openings = 0;
        while (before > 2 * 1000 && openings < 10) {
            workstation->execute(kMember.arg(710000 + openings).arg("MOLTI DOPO"));
            QCOMPARE(openAndCheck(), 0);
            if (QTest::currentTestFailed())
                return;
            const int after = scalar(kept).toInt();
            QVERIFY2(after >= before + 1 - 2000, qPrintable(QString("%1 -> %2").arg(before).arg(after)));
            QVERIFY2(after < before, qPrintable(QString("%1 -> %2").arg(before).arg(after)));
            before = after;
            ++openings;
        }
        QVERIFY2(openings >= 2 && before <= 2000, qPrintable(QString("%1 rows after %2 openings").arg(before).arg(openings)));
        admin("DELETE FROM soci WHERE NOMINATIVO LIKE 'MOLTI %';");
        openAndCheck();
    }

    // With no instance of the log (an older database brought up halfway), the members are
    // counted ahead at each opening, on a link of their own kept for the next openings; when the
    // server has closed that link, the opening counts on the program's connection, with the same
    // total, and the next one counts ahead again on a new link.
    void countedAheadOnALinkOfItsOwn()
    {
        const auto countLink = [this] {
            QSqlQuery q(mod->Database->db());
            if (!q.exec("SELECT CONNECTION_ID()") || !q.next())
                return -1;
            // The server's account sees every link; the program's sees only its own.
            return testdb::adminSql(kDb, QString("SELECT IFNULL(MAX(ID), 0) FROM information_schema.PROCESSLIST"
                                                 " WHERE DB = '%1' AND USER = '%2' AND ID <> %3;")
                                             .arg(kDb, testdb::user(), q.value(0).toString()))
                .trimmed()
                .toInt();
        };
        admin("DELETE FROM soci_istanza;");
        const int total = scalar("SELECT COUNT(*) FROM soci").toInt();
        QVERIFY(total > 0);
        openAndCheck(); // the place left from before is given up
        QCOMPARE(openAndCheck(), 1);
        const int first = countLink();
        QVERIFY(first > 0);
        QCOMPARE(openAndCheck(), 1);
        QCOMPARE(countLink(), first);

        admin(QString("KILL CONNECTION %1;").arg(first));
        QCOMPARE(openAndCheck(), 1);
        QCOMPARE(openAndCheck(), 1);
        const int second = countLink();
        QVERIFY(second > 0);
        QVERIFY(second != first);
        admin("INSERT INTO soci_istanza VALUES (1, UUID());");
        QCOMPARE(openAndCheck(), 1);
        QCOMPARE(openAndCheck(), 0);
    }

    // A form made now and shown later counts the members when it is shown: one that another
    // workstation stored meanwhile is in its total, and shown first.
    void madeNowShownLater()
    {
        const int before = scalar("SELECT COUNT(*) FROM soci").toInt();
        TFrmSoci later;
        QApplication::processEvents();
        addMember(scalar("SELECT MAX(TESSERA) + 1 FROM soci").toInt(), "NEL FRATTEMPO");
        later.show();
        QApplication::processEvents();
        QCOMPARE(later.tot->text(), QString::number(before + 1));
        QCOMPARE(later.listModel()->rowCount(), before + 1);
        QCOMPARE(later.findChild<QLineEdit *>("NOMINATIVO")->text(), QString("NEL FRATTEMPO"));
    }

    // "Elenco Soci" opens a fresh form modally on the member with the highest card.
    void openedByTheMainWindow()
    {
        frame::TFrmAuto w;
        QString shown;
        testdb::whenModal<TFrmSoci>([&shown](TFrmSoci *dlg) {
            shown = dlg->windowTitle() + "|" + dlg->findChild<QLineEdit *>("TESSERA")->text();
            dlg->sbExit->click();
        });
        w.acnAssociates->trigger();
        QCOMPARE(shown, "Gestione Soci|" + scalar("SELECT MAX(TESSERA) FROM soci").toString());
        QVERIFY(messages.isEmpty());
        QVERIFY(w.findChildren<TFrmSoci *>().isEmpty()); // freed when it closed
    }

    // Once the main window has painted, a members' registry is laid out and painted off the screen
    // and freed: never shown, nothing left behind, the shared members cursor untouched; the
    // operator's first opening then reads the members as always, one added meanwhile included.
    void rehearsedUnseenAfterTheMainWindowPaints()
    {
        class Seen : public QObject {
        public:
            int polished = 0, shown = 0;

        protected:
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (qobject_cast<TFrmSoci *>(o)) {
                    polished += e->type() == QEvent::Polish;
                    shown += e->type() == QEvent::Show;
                }
                return false;
            }
        } seen;
        qApp->installEventFilter(&seen);
        {
            frame::TFrmAuto w; // opens the shared cursors
            Table *shared = members();
            const bool active = shared->isActive();
            const int current = shared->currentIndex();
            const QVariant currentKey = active ? shared->value("ID_SOCIO") : QVariant();
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QTRY_VERIFY(seen.polished > 0);
            QApplication::processEvents();
            QCOMPARE(seen.shown, 0);
            QVERIFY(w.findChildren<TFrmSoci *>().isEmpty());
            QCOMPARE(shared->isActive(), active);
            QCOMPARE(shared->currentIndex(), current);
            if (active)
                QCOMPARE(shared->value("ID_SOCIO"), currentKey);
            QVERIFY(!shared->isEditing() && !shared->updatesPending());

            const int card = scalar("SELECT MAX(TESSERA) + 1 FROM soci").toInt();
            addMember(card, "DOPO LA PROVA");
            QString shown;
            testdb::whenModal<TFrmSoci>([&shown](TFrmSoci *dlg) {
                shown = dlg->findChild<QLineEdit *>("TESSERA")->text() + "|" +
                        dlg->findChild<QLineEdit *>("NOMINATIVO")->text() + "|" + dlg->tot->text();
                dlg->sbExit->click();
            });
            w.acnAssociates->trigger();
            QCOMPARE(shown, QString::number(card) + "|DOPO LA PROVA|" + scalar("SELECT COUNT(*) FROM soci").toString());
        }
        qApp->removeEventFilter(&seen);
        QCOMPARE(seen.shown, 1); // the operator's opening only
        QVERIFY(messages.isEmpty());
    }
};

QTEST_MAIN(TstSociOpening)
#include "tst_sociopening.moc"
