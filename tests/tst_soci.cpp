// The members registry: the card number proposed from the server and refused when taken, the
// add rule, the rows typed after Aggiungi, the validity box, the search, a refused save kept and
// retried once, the page switch.
#include "TestDb.h"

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
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace platform;
using registries::TFrmSoci;

namespace {
const QString kDb = QStringLiteral("tst_soci");
QVariant scalar(const QString &sql) { return testdb::scalar(kDb, sql); }
void admin(const QString &sql) { testdb::adminSql(kDb, sql); }

// A member with card number %1 and name %2, as the form stores one.
const QString kMember = QStringLiteral(
    "INSERT INTO soci (TESSERA, NOMINATIVO, INDIRIZZO, CITTA, PROV, LUOGO_DI_NASCITA, DATA_DI_NASCITA, TELEFONO,"
    " TRATTAMENTO_DATI) VALUES (%1, '%2', 'VIA ROMA 1', 'LORMEZZO', 'LZ', 'LORMEZZO', '1970-01-01', '0555', 1)");
int addMember(int card, const QString &name)
{
    admin(kMember.arg(card).arg(name) + ";");
    return scalar(QString("SELECT MAX(ID_SOCIO) FROM soci WHERE TESSERA = %1").arg(card)).toInt();
}
} // namespace

class TstSoci : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages{[this](const MsgRequest &r) { return (r.buttons & mbYes) ? answer : mbOK; }};
    testdb::MainModule mod;
    std::unique_ptr<TFrmSoci> form;
    MsgButton answer = mbYes;

    Table *members() const { return mod->TblSoci; }
    template <class W> W *child(const char *name) const { return testdb::childOf<W>(&*form, name); }
    void type(const char *edit, const QString &text)
    {
        auto *e = child<QLineEdit>(edit);
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
        emit e->editingFinished();
    }
    void fillRequired(const QString &name)
    {
        type("NOMINATIVO", name);
        type("INDIRIZZO", "VIA DEI MILLE 3");
        type("CITTA", "LORMEZZO");
        type("PROVINCIA", "LZ");
        type("TELEFONO", "0555 123");
        type("NATOA", "VALDORNA");
        type("NATOIL", "02031980");
    }
    // Opens the form as the main window does.
    void open()
    {
        form = TFrmSoci::opening();
        form->show();
    }
    // Clicks Salva expecting the error dialog; gives its text and details.
    QString saveExpectingError()
    {
        auto seen = std::make_shared<QString>();
        testdb::whenModal<frame::TFrmException>([seen](frame::TFrmException *dlg) {
            *seen = dlg->TextLabel->toPlainText() + "|" + dlg->DetailsMemo->toPlainText();
            dlg->close();
        });
        form->sbsave->click();
        return *seen;
    }
    // Makes the member with card number `card` the one shown.
    void findCard(int card)
    {
        form->rdiTessera->click();
        form->edSearch->setText(QString::number(card));
        form->acnSearch->trigger();
        QCOMPARE(members()->value("TESSERA").toInt(), card);
    }
    // Types `text` into whatever has the focus, a character at a time as the keyboard sends it.
    static void typeText(QWidget *window, const QString &text)
    {
        for (int i = 0; i < text.size(); ++i) {
            const int n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            QWidget *w = window->window()->focusWidget();
            if (n == 1 && text[i].unicode() < 128) {
                QTest::keyClick(w, text[i].toLatin1());
            } else {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text.mid(i, n));
                QApplication::sendEvent(w, &press);
                QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text.mid(i, n));
                QApplication::sendEvent(w, &release);
            }
            i += n - 1;
            QCoreApplication::processEvents();
        }
    }
    QColor validityColour() const { return form->VALIDITA->palette().color(QPalette::Base); }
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
    void initTestCase()
    {
        testdb::freshDatabase(kDb);
        QVERIFY(mod.open(kDb, "[FEED]\nFEEDRSS=False\n"));
        mod->OpenDatasets();
    }
    void init()
    {
        messages.clear();
        answer = mbYes;
    }
    void cleanup()
    {
        if (form && (members()->isEditing() || members()->updatesPending()))
            form->acnUndoExecute();
        form.reset();
    }
    void cleanupTestCase()
    {
        mod->CloseDatasets();
        mod.reset();
    }

    // Empty registry: card 1; the form opens on nothing, Modifica and Elimina off.
    void firstCardIsOne()
    {
        open();
        QCOMPARE(form->tot->text(), QString("0"));
        QVERIFY(!form->sbEdit->isEnabled() && !form->sbDel->isEnabled());
        form->sbNew->click();
        QCOMPARE(members()->value("TESSERA").toInt(), 1);
        QCOMPARE(members()->value("TRATTAMENTO_DATI").toInt(), 1);
        QVERIFY(child<QCheckBox>("Privacy_626")->isChecked());
        QCOMPARE(form->VALIDITA->text(), QString());
        QCOMPARE(validityColour(), QColor(Qt::black));
        QCOMPARE(form->PageDettagli->currentIndex(), 0);
    }

    // The highest card on the server now: 57 gives 58, also when another workstation stored a
    // higher one after this form read its list; a number taken meanwhile is refused at Salva
    // with the member kept as typed, and another number saves it.
    void cardNumbers()
    {
        addMember(57, "CINQUANTASETTE");
        addMember(12, "DODICI");
        open();
        QCOMPARE(form->listModel()->index(0, 1).data().toInt(), 57); // highest first
        form->sbNew->click();
        QCOMPARE(members()->value("TESSERA").toInt(), 58);
        form->acnUndoExecute();
        messages.clear();

        addMember(58, "ALTRA POSTAZIONE"); // saved elsewhere after this form read its list
        form->sbNew->click();
        QCOMPARE(members()->value("TESSERA").toInt(), 59);
        fillRequired("NUOVO SOCIO");
        addMember(59, "ARRIVATO PRIMA"); // the same number, stored meanwhile by another workstation
        form->sbsave->click();
        QVERIFY2(messages.size() == 1, qPrintable(messages.last().text));
        QCOMPARE(messages[0].kind, MsgKind::Warning);
        QVERIFY2(messages[0].text.contains("59"), qPrintable(messages[0].text));
        QCOMPARE(members()->state(), DsState::Insert);
        QCOMPARE(child<QLineEdit>("NOMINATIVO")->text(), QString("NUOVO SOCIO"));
        QVERIFY(child<QWidget>("TabGen")->isEnabled());
        QCOMPARE(scalar("SELECT COUNT(*) FROM soci WHERE TESSERA = 59").toInt(), 1);

        messages.clear();
        type("TESSERA", "60");
        form->sbsave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(scalar("SELECT NOMINATIVO FROM soci WHERE TESSERA = 60").toString(), QString("NUOVO SOCIO"));
        // Modifica of a member to a card another holds is refused the same way.
        form->sbEdit->click();
        type("TESSERA", "12");
        form->sbsave->click();
        QVERIFY2(messages.size() == 1, qPrintable(messages.last().text));
        QCOMPARE(members()->state(), DsState::Edit);
        form->acnUndoExecute();
        QCOMPARE(scalar("SELECT COUNT(*) FROM soci WHERE TESSERA = 12").toInt(), 1);

        // A change left waiting in the cache by a move is checked as well when Salva writes it
        // from another member's browsing.
        messages.clear();
        form->rdiTessera->click();
        form->edSearch->setText("60");
        form->acnSearchExecute();
        form->sbEdit->click();
        type("TESSERA", "57");
        form->edSearch->setText("12");
        form->acnSearchExecute(); // posts the change into the cache
        QCOMPARE(members()->pendingCount(), 1);
        QVERIFY(form->sbsave->isEnabled() && form->sbundo->isEnabled() && !form->sbEdit->isEnabled());
        form->sbsave->click();
        QVERIFY2(messages.size() == 1 && messages[0].text.contains("57"), qPrintable(messages.last().text));
        QCOMPARE(scalar("SELECT COUNT(*) FROM soci WHERE TESSERA = 57").toInt(), 1);
        form->acnUndoExecute();
        form->rdiNome->click();
    }

    // Two forms, each proposing what the server holds: the second gets the next number.
    void twoFormsGetDifferentNumbers()
    {
        open();
        TFrmSoci other;
        other.show();
        form->sbNew->click();
        const int first = members()->value("TESSERA").toInt();
        fillRequired("PRIMO DEI DUE");
        form->sbsave->click();
        QVERIFY(messages.isEmpty());
        other.sbNew->click();
        QCOMPARE(members()->value("TESSERA").toInt(), first + 1);
        members()->cancel();
    }

    // A family member added to a new member writes the member at once; Annulla leaves it
    // there and drops only the family row.
    void addRuleWritesTheMember()
    {
        open();
        const int before = scalar("SELECT COUNT(*) FROM soci").toInt();
        form->sbNew->click();
        const int card = members()->value("TESSERA").toInt();
        fillRequired("CON FAMILIARI");
        form->PageDettagli->setCurrentWidget(child<QWidget>("TabFamiliari"));
        form->btnAddFamiliare->click();
        QVERIFY(messages.isEmpty());
        QCOMPARE(scalar("SELECT COUNT(*) FROM soci").toInt(), before + 1);
        const int id = scalar(QString("SELECT ID_SOCIO FROM soci WHERE TESSERA = %1").arg(card)).toInt();
        QCOMPARE(members()->value("ID_SOCIO").toInt(), id);
        QCOMPARE(members()->state(), DsState::Edit);
        QCOMPARE(form->qryFamiliari->state(), DsState::Insert);
        QCOMPARE(form->qryFamiliari->value("ID_SOCIO").toInt(), id);
        form->qryFamiliari->setValue("FAMILIARE", "FIGLIO");
        form->sbundo->click();
        QCOMPARE(messages.size(), 1); // "Annullare le modifiche ?"
        messages.clear();
        QCOMPARE(scalar(QString("SELECT COUNT(*) FROM soci WHERE ID_SOCIO = %1").arg(id)).toInt(), 1);
        QCOMPARE(scalar(QString("SELECT COUNT(*) FROM soci_familiari WHERE ID_SOCIO = %1").arg(id)).toInt(), 0);

        // Saved with Salva: the member, then two family rows and a renewal, once each.
        form->edSearch->setText("CON FAMILIARI");
        QTest::keyClick(form->edSearch, Qt::Key_Return);
        QCOMPARE(members()->value("ID_SOCIO").toInt(), id);
        form->sbEdit->click();
        form->btnAddFamiliare->click();
        form->qryFamiliari->setValue("FAMILIARE", "FIGLIA \"ANNA\"");
        form->btnAddFamiliare->click();
        form->qryFamiliari->setValue("FAMILIARE", "MOGLIE");
        form->btnAddRinnovo->click();
        form->qryRinnovi->setValue("ANNO", QDate::currentDate().year());
        form->qryRinnovi->setValue("QUOTA", 25.5);
        form->sbsave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(scalar(QString("SELECT GROUP_CONCAT(FAMILIARE ORDER BY ID_FAMILIARI) FROM soci_familiari WHERE ID_SOCIO = %1")
                            .arg(id))
                     .toString(),
                 QString("FIGLIA \"ANNA\",MOGLIE"));
        QCOMPARE(scalar(QString("SELECT CONCAT(ANNO, '|', QUOTA, '|', DATE(DATA_RINNOVO) = CURDATE()) FROM soci_rinnovi "
                                "WHERE ID_SOCIO = %1")
                            .arg(id))
                     .toString(),
                 QString("%1|25.5|1").arg(QDate::currentDate().year()));
        QCOMPARE(form->VALIDITA->text(), QString::number(QDate::currentDate().year()));
        QCOMPARE(form->qryFamiliari->loadedCount(), 2);

        // Rimuovi writes at once; Annulla cannot bring it back.
        form->sbEdit->click();
        form->PageDettagli->setCurrentWidget(child<QWidget>("TabFamiliari"));
        form->qryFamiliari->first();
        form->btnDelFamiliare->click();
        QCOMPARE(messages.last().text, QString("Eliminare la riga selezionata?"));
        QCOMPARE(scalar(QString("SELECT COUNT(*) FROM soci_familiari WHERE ID_SOCIO = %1").arg(id)).toInt(), 1);
        form->acnUndoExecute();
        QCOMPARE(scalar(QString("SELECT COUNT(*) FROM soci_familiari WHERE ID_SOCIO = %1").arg(id)).toInt(), 1);
    }

    // Aggiungi makes the new row the grid's current one, the focus in its first cell the operator
    // may edit: what is typed then goes into the new row, the member's other rows stay as they are.
    void typedIntoTheAddedRow_data()
    {
        QTest::addColumn<bool>("newMember"); // else one with a family member and a renewal
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("typed"); // the keys after each Aggiungi
        QTest::addColumn<QString>("rows");      // the member's rows on the page afterwards
        const int y = QDate::currentDate().year();
        QTest::newRow("family") << false << "TabFamiliari" << QStringList{"NONNA ROSA\n"} << "PRIMO FIGLIO|NONNA ROSA";
        QTest::newRow("family, two added") << false << "TabFamiliari" << QStringList{"NONNA ROSA\n", "ZIO PINO\n"}
                                           << "PRIMO FIGLIO|NONNA ROSA|ZIO PINO";
        QTest::newRow("renewal") << false << "TabRinnovi" << QStringList{"2031\t30\n"}
                                 << QString("%1 25|2031 30").arg(y);
        QTest::newRow("renewal, enter only on the year")
            << false << "TabRinnovi" << QStringList{"2032\n"} << QString("%1 25|2032 ").arg(y);
        QTest::newRow("family of a new member") << true << "TabFamiliari" << QStringList{"NONNA ROSA\n", "ZIO PINO\n"}
                                                << "NONNA ROSA|ZIO PINO";
        QTest::newRow("renewal of a new member") << true << "TabRinnovi" << QStringList{"2031\t30\n"} << "2031 30";
    }
    void typedIntoTheAddedRow()
    {
        QFETCH(bool, newMember);
        QFETCH(QString, page);
        QFETCH(QStringList, typed);
        QFETCH(QString, rows);
        const bool family = page == "TabFamiliari";
        static int card = 1100;
        ++card;
        open();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        if (newMember) {
            form->sbNew->click();
            type("TESSERA", QString::number(card));
            fillRequired(QString("NUOVO CON RIGHE %1").arg(card));
        } else {
            const int id = addMember(card, QString("CON RIGHE %1").arg(card));
            admin(QString("INSERT INTO soci_familiari (ID_SOCIO, FAMILIARE) VALUES (%1, 'PRIMO FIGLIO');"
                          "INSERT INTO soci_rinnovi (ID_SOCIO, ANNO, QUOTA, DATA_RINNOVO) "
                          "VALUES (%1, YEAR(NOW()), 25, NOW());")
                      .arg(id));
            form->rdiTessera->click();
            form->edSearch->setText(QString::number(card));
            form->acnSearch->trigger();
            QCOMPARE(members()->value("ID_SOCIO").toInt(), id);
            form->sbEdit->click();
        }
        form->PageDettagli->setCurrentWidget(child<QWidget>(qPrintable(page)));
        QTableView *grid = family ? form->FamList : form->RinnList;
        QPushButton *add = family ? form->btnAddFamiliare : form->btnAddRinnovo;
        const int firstEditable = family ? 0 : 1; // "Data rinnovo" is the server's
        for (const QString &keys : typed) {
            add->click();
            QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
            QCOMPARE(form->focusWidget(), grid);
            QCOMPARE(grid->currentIndex().row(), grid->model()->rowCount() - 1);
            QCOMPARE(grid->currentIndex().column(), firstEditable);
            testdb::typeKeys(grid, keys);
        }
        form->sbsave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        const int id = scalar(QString("SELECT ID_SOCIO FROM soci WHERE TESSERA = %1").arg(card)).toInt();
        const QString shown = family ? QString("GROUP_CONCAT(FAMILIARE ORDER BY ID_FAMILIARI SEPARATOR '|')")
                                     : QString("GROUP_CONCAT(CONCAT_WS(' ', ANNO, IFNULL(QUOTA, '')) "
                                               "ORDER BY ID_RINNOVO SEPARATOR '|')");
        const QString table = family ? "soci_familiari" : "soci_rinnovi";
        const QString other = family ? "soci_rinnovi" : "soci_familiari";
        QCOMPARE(scalar(QString("SELECT %1 FROM %2 WHERE ID_SOCIO = %3").arg(shown, table).arg(id)).toString(), rows);
        QCOMPARE(scalar(QString("SELECT COUNT(*) FROM %1 WHERE ID_SOCIO = %2").arg(other).arg(id)).toInt(),
                 newMember ? 0 : 1);
    }

    // A row added and left with nothing typed is dropped at Salva, as grids drop it: also when
    // the cell's edit was cancelled with Esc, when what was typed was erased, when Aggiungi was
    // clicked twice; a renewal without year and fee leaves the validity box on the year paid.
    void blankAddedRowsDropped_data()
    {
        QTest::addColumn<bool>("newMember"); // else one with a family member and a renewal
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("steps"); // "+" Aggiungi, "<esc>" Esc, "<bs>" Backspace, else typed
        QTest::addColumn<QString>("rows");      // the member's rows on the page afterwards
        const QString paid = QString("%1 25").arg(QDate::currentDate().year());
        const QString family = "TabFamiliari", renewals = "TabRinnovi";
        QTest::newRow("family, nothing typed") << false << family << QStringList{"+"} << "PRIMO FIGLIO";
        QTest::newRow("family, typing cancelled")
            << false << family << QStringList{"+", "NONNA ROSA", "<esc>"} << "PRIMO FIGLIO";
        QTest::newRow("family, typed and erased")
            << false << family << QStringList{"+", "AB", "<bs>", "<bs>", "\n"} << "PRIMO FIGLIO";
        QTest::newRow("family, added twice") << false << family << QStringList{"+", "+"} << "PRIMO FIGLIO";
        QTest::newRow("family, typed, then one more added")
            << false << family << QStringList{"+", "ZIO PINO\n", "+"} << "PRIMO FIGLIO|ZIO PINO";
        QTest::newRow("family, added twice, typed into the second")
            << false << family << QStringList{"+", "+", "ZIO PINO\n"} << "PRIMO FIGLIO|ZIO PINO";
        QTest::newRow("renewal, no year and no fee") << false << renewals << QStringList{"+"} << paid;
        QTest::newRow("renewal, typing cancelled") << false << renewals << QStringList{"+", "2031", "<esc>"} << paid;
        QTest::newRow("family of a new member, nothing typed") << true << family << QStringList{"+"} << "";
        QTest::newRow("renewal of a new member, nothing typed") << true << renewals << QStringList{"+"} << "";
    }
    void blankAddedRowsDropped()
    {
        QFETCH(bool, newMember);
        QFETCH(QString, page);
        QFETCH(QStringList, steps);
        QFETCH(QString, rows);
        const bool family = page == "TabFamiliari";
        static int card = 1200;
        ++card;
        open();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        if (newMember) {
            form->sbNew->click();
            type("TESSERA", QString::number(card));
            fillRequired(QString("NUOVO SENZA RIGHE %1").arg(card));
        } else {
            const int id = addMember(card, QString("RIGHE VUOTE %1").arg(card));
            // Paid yesterday for this year: a renewal stored now would come first.
            admin(QString("INSERT INTO soci_familiari (ID_SOCIO, FAMILIARE) VALUES (%1, 'PRIMO FIGLIO');"
                          "INSERT INTO soci_rinnovi (ID_SOCIO, ANNO, QUOTA, DATA_RINNOVO) "
                          "VALUES (%1, YEAR(NOW()), 25, NOW() - INTERVAL 1 DAY);")
                      .arg(id));
            findCard(card);
            form->sbEdit->click();
        }
        form->PageDettagli->setCurrentWidget(child<QWidget>(qPrintable(page)));
        QTableView *grid = family ? form->FamList : form->RinnList;
        QPushButton *add = family ? form->btnAddFamiliare : form->btnAddRinnovo;
        for (const QString &step : steps) {
            if (step == "+")
                add->click();
            else if (step == "<esc>")
                testdb::pressKey(grid, Qt::Key_Escape);
            else if (step == "<bs>")
                testdb::pressKey(grid, Qt::Key_Backspace);
            else
                testdb::typeKeys(grid, step);
        }
        form->sbsave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        const int id = scalar(QString("SELECT ID_SOCIO FROM soci WHERE TESSERA = %1").arg(card)).toInt();
        const QString shown = family ? QString("GROUP_CONCAT(IFNULL(FAMILIARE, '') ORDER BY ID_FAMILIARI SEPARATOR '|')")
                                     : QString("GROUP_CONCAT(CONCAT_WS(' ', ANNO, QUOTA) ORDER BY ID_RINNOVO SEPARATOR '|')");
        const QString table = family ? "soci_familiari" : "soci_rinnovi";
        QCOMPARE(scalar(QString("SELECT IFNULL(%1, '') FROM %2 WHERE ID_SOCIO = %3").arg(shown, table).arg(id)).toString(),
                 rows);
        QCOMPARE((family ? form->qryFamiliari : form->qryRinnovi)->loadedCount(),
                 rows.isEmpty() ? 0 : int(rows.split('|').size()));
        QCOMPARE(form->VALIDITA->text(), newMember ? QString() : QString::number(QDate::currentDate().year()));
        QCOMPARE(validityColour(), newMember ? QColor(Qt::black) : QColor(0, 255, 0));
    }

    // A family name longer than its column stops in the open cell at the column's width, counted
    // in characters as the server counts them: what the cell shows is what is stored.
    void longNameStopsInTheCell_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("300 letters") << QString(300, 'A') << QString(60, 'A');
        const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units, one character
        QTest::newRow("a character of two units last") << QString(59, 'B') + face + "CC" << QString(59, 'B') + face;
    }
    void longNameStopsInTheCell()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        static int card = 1300;
        ++card;
        const int id = addMember(card, QString("NOME LUNGO %1").arg(card));
        open();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        findCard(card);
        form->sbEdit->click();
        form->PageDettagli->setCurrentWidget(child<QWidget>("TabFamiliari"));
        form->btnAddFamiliare->click();
        typeText(form->FamList, typed);
        auto *cell = qobject_cast<QLineEdit *>(form->focusWidget());
        QVERIFY(cell && form->FamList->isAncestorOf(cell));
        QCOMPARE(cell->text(), kept);
        testdb::pressKey(form->FamList, Qt::Key_Return);
        form->sbsave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(scalar(QString("SELECT FAMILIARE FROM soci_familiari WHERE ID_SOCIO = %1").arg(id)).toString(), kept);
    }

    // "Data rinnovo" is shown as dates are elsewhere: day, month and the four-digit year.
    void renewalDateShownAsADate()
    {
        const int id = addMember(1400, "DATA RINNOVO");
        admin(QString("INSERT INTO soci_rinnovi (ID_SOCIO, ANNO, QUOTA, DATA_RINNOVO) VALUES (%1, 2026, 25, "
                      "'2026-01-10 10:30:00');")
                  .arg(id));
        open();
        findCard(1400);
        QTableView *grid = form->RinnList;
        const QModelIndex cell = grid->model()->index(0, 0);
        auto *delegate = qobject_cast<QStyledItemDelegate *>(grid->itemDelegateForIndex(cell));
        QVERIFY(delegate);
        QCOMPARE(delegate->displayText(cell.data(), grid->locale()), QString("10/01/2026"));
    }

    // A new member missing a required column is not written by Aggiungi: the message names it.
    void addRuleRefusesAnIncompleteMember()
    {
        open();
        const int before = scalar("SELECT COUNT(*) FROM soci").toInt();
        form->sbNew->click();
        type("NOMINATIVO", "INCOMPLETO");
        form->btnAddRinnovo->click();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].text.contains("'"), qPrintable(messages[0].text));
        QCOMPARE(members()->state(), DsState::Insert);
        QCOMPARE(scalar("SELECT COUNT(*) FROM soci").toInt(), before);
        QVERIFY(!form->qryRinnovi->isEditing());
    }

    // The year of the latest renewal date, green from the current year on, red before, black
    // and empty without renewals.
    void validity_data()
    {
        QTest::addColumn<QString>("renewals"); // year@days ago, ...
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QColor>("colour");
        const int y = QDate::currentDate().year();
        const QColor green(0, 255, 0), red(255, 0, 0);
        QTest::newRow("current year") << QString("%1@1").arg(y) << QString::number(y) << green;
        QTest::newRow("previous year") << QString("%1@1").arg(y - 1) << QString::number(y - 1) << red;
        QTest::newRow("later year") << QString("%1@1").arg(y + 1) << QString::number(y + 1) << green;
        QTest::newRow("none") << QString() << QString() << QColor(Qt::black);
        QTest::newRow("past year entered after the current one")
            << QString("%1@30,%2@0").arg(y).arg(y - 1) << QString::number(y - 1) << red;
    }
    void validity()
    {
        QFETCH(QString, renewals);
        QFETCH(QString, shown);
        QFETCH(QColor, colour);
        static int card = 1000;
        ++card;
        const int id = addMember(card, QString("VALIDITA %1").arg(card));
        for (const QString &r : renewals.split(',', Qt::SkipEmptyParts))
            admin(QString("INSERT INTO soci_rinnovi (ID_SOCIO, ANNO, QUOTA, DATA_RINNOVO) VALUES (%1, %2, 25, NOW() - INTERVAL %3 DAY);")
                      .arg(id)
                      .arg(r.section('@', 0, 0), r.section('@', 1, 1)));
        open();
        form->rdiTessera->click();
        form->edSearch->setText(QString::number(card));
        form->acnSearch->trigger();
        QCOMPARE(members()->value("ID_SOCIO").toInt(), id);
        QCOMPARE(form->VALIDITA->text(), shown);
        QCOMPARE(validityColour(), colour);
        admin(QString("DELETE FROM soci_rinnovi WHERE ID_SOCIO = %1; DELETE FROM soci WHERE ID_SOCIO = %1;").arg(id));
    }

    // By card number exactly; by the leading part of the name in any case, first in key order;
    // a card that is not a number is the data layer's message and nothing moves.
    void search()
    {
        const int a = addMember(701, "ZANICHELLI MARCO");
        addMember(702, "ZANICHELLI LUCIA");
        const int b = addMember(703, "ZANARDI PIA");
        admin(QString("INSERT INTO soci_familiari (ID_SOCIO, FAMILIARE) VALUES (%1, 'FIGLIO DI PIA');").arg(b));
        open();
        QVERIFY(form->rdiNome->isChecked());
        form->edSearch->setText("zanich");
        QTest::keyClick(form->edSearch, Qt::Key_Return);
        QCOMPARE(members()->value("ID_SOCIO").toInt(), a);
        QCOMPARE(child<QLineEdit>("NOMINATIVO")->text(), QString("ZANICHELLI MARCO"));
        form->rdiTessera->click();
        QVERIFY(!form->rdiNome->isChecked());
        form->edSearch->setText("703");
        QTest::keyClick(form->edSearch, Qt::Key_Return);
        QCOMPARE(members()->value("ID_SOCIO").toInt(), b);
        QCOMPARE(form->qryFamiliari->loadedCount(), 1); // the lists follow the member found
        form->edSearch->setText("7O3");
        QTest::keyClick(form->edSearch, Qt::Key_Return);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(members()->value("ID_SOCIO").toInt(), b);
        form->edSearch->setText("99999");
        QTest::keyClick(form->edSearch, Qt::Key_Return);
        QCOMPARE(members()->value("ID_SOCIO").toInt(), b);
        QCOMPARE(messages.size(), 1);
    }

    // A save refused by the server keeps the member's change and its new renewal; the retry
    // (Modifica, Salva) writes each of them exactly once.
    void failedSaveKeptAndRetried()
    {
        const int id = addMember(801, "RIPROVA");
        open();
        form->rdiTessera->click();
        form->edSearch->setText("801");
        form->acnSearch->trigger();
        QCOMPARE(members()->value("ID_SOCIO").toInt(), id);
        form->sbEdit->click();
        type("INDIRIZZO", "VIA NUOVA 9");
        form->btnAddRinnovo->click();
        form->qryRinnovi->setValue("ANNO", 2024);
        form->qryRinnovi->setValue("QUOTA", 30);
        form->btnAddFamiliare->click();
        form->qryFamiliari->setValue("FAMILIARE", "NIPOTE");
        admin("CREATE TRIGGER refuse_renewal BEFORE INSERT ON soci_rinnovi FOR EACH ROW "
              "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'rinnovo rifiutato';");
        const QString seen = saveExpectingError();
        QVERIFY2(seen.endsWith("|rinnovo rifiutato"), qPrintable(seen));
        QVERIFY2(seen.startsWith(QString::fromUtf8("Salvataggio non riuscito: le modifiche non sono ancora registrate nel "
                                                   "database, ma sono conservate.")),
                 qPrintable(seen));
        QVERIFY(form->sbsave->isEnabled() && form->sbundo->isEnabled() && !form->sbNew->isEnabled());
        QVERIFY(form->lblPending->isVisible());
        QCOMPARE(scalar(QString("SELECT INDIRIZZO FROM soci WHERE ID_SOCIO = %1").arg(id)).toString(), QString("VIA ROMA 1"));
        QCOMPARE(scalar(QString("SELECT COUNT(*) FROM soci_familiari WHERE ID_SOCIO = %1").arg(id)).toInt(), 0);
        QCOMPARE(members()->state(), DsState::Browse);
        QCOMPARE(members()->pendingCount(), 1);
        QCOMPARE(form->qryRinnovi->pendingCount(), 1);
        QCOMPARE(form->qryFamiliari->pendingCount(), 1);
        QVERIFY(!child<QWidget>("TabGen")->isEnabled());
        QCOMPARE(child<QLineEdit>("INDIRIZZO")->text(), QString("VIA NUOVA 9"));

        admin("DROP TRIGGER refuse_renewal;");
        form->sbEdit->click();
        form->sbsave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(scalar(QString("SELECT INDIRIZZO FROM soci WHERE ID_SOCIO = %1").arg(id)).toString(), QString("VIA NUOVA 9"));
        QCOMPARE(scalar(QString("SELECT COUNT(*) FROM soci_rinnovi WHERE ID_SOCIO = %1 AND ANNO = 2024").arg(id)).toInt(), 1);
        QCOMPARE(scalar(QString("SELECT COUNT(*) FROM soci_familiari WHERE ID_SOCIO = %1").arg(id)).toInt(), 1);
        form->sbEdit->click();
        form->sbsave->click(); // nothing pending: nothing written twice
        QCOMPARE(scalar(QString("SELECT COUNT(*) FROM soci_rinnovi WHERE ID_SOCIO = %1").arg(id)).toInt(), 1);
    }

    // Another workstation changes the member while it is changed here: Salva says so in plain words
    // (no error dialog), drops the member's change, shows the member as stored there, and writes
    // the family member added with it; the next Salva works.
    void memberChangedElsewhere()
    {
        const int id = addMember(901, "CAMBIATO ALTROVE");
        open();
        form->rdiTessera->click();
        form->edSearch->setText("901");
        form->acnSearch->trigger();
        QCOMPARE(members()->value("ID_SOCIO").toInt(), id);
        form->sbEdit->click();
        type("INDIRIZZO", "VIA QUI 1");
        form->PageDettagli->setCurrentWidget(child<QWidget>("TabFamiliari"));
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->btnAddFamiliare->click();
        QCOMPARE(QApplication::focusWidget(), form->FamList);
        const QRect cell = form->FamList->visualRect(form->FamList->model()->index(0, 0));
        QTest::mouseClick(form->FamList->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::keyClicks(form->FamList, "N"); // opens the cell's editor, which takes the rest
        QTest::keyClicks(QApplication::focusWidget(), "IPOTE");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        admin(QString("UPDATE soci SET TELEFONO = '0999' WHERE ID_SOCIO = %1;").arg(id));
        const auto dialog = testdb::watchErrorDialog();

        form->sbsave->click();
        QVERIFY(!*dialog);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Warning);
        QCOMPARE(messages[0].text, QString::fromUtf8("Un'altra postazione ha modificato il socio \"CAMBIATO ALTROVE\" mentre "
                                                     "era in modifica qui: la modifica fatta qui non è stata registrata. Ora "
                                                     "sono mostrati i dati registrati dall'altra postazione: ripetere la "
                                                     "modifica se serve ancora.\n\nLe altre modifiche sono state registrate."));
        QCOMPARE(scalar(QString("SELECT CONCAT(INDIRIZZO, '|', TELEFONO) FROM soci WHERE ID_SOCIO = %1").arg(id)).toString(),
                 QString("VIA ROMA 1|0999"));
        QCOMPARE(scalar(QString("SELECT GROUP_CONCAT(FAMILIARE) FROM soci_familiari WHERE ID_SOCIO = %1").arg(id)).toString(),
                 QString("NIPOTE"));
        QCOMPARE(members()->pendingCount() + form->qryFamiliari->pendingCount(), 0);
        QCOMPARE(child<QLineEdit>("INDIRIZZO")->text(), QString("VIA ROMA 1"));
        QCOMPARE(child<QLineEdit>("TELEFONO")->text(), QString("0999"));

        messages.clear();
        form->sbEdit->click();
        type("INDIRIZZO", "VIA QUI 1");
        form->sbsave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(scalar(QString("SELECT CONCAT(INDIRIZZO, '|', TELEFONO) FROM soci WHERE ID_SOCIO = %1").arg(id)).toString(),
                 QString("VIA QUI 1|0999"));
        QCOMPARE(scalar(QString("SELECT COUNT(*) FROM soci_familiari WHERE ID_SOCIO = %1").arg(id)).toInt(), 1);
    }

    // Modifica starts from the member as stored now: a change made at another workstation since
    // the member was shown is in the edit, and Salva stores what is typed on top of it with no
    // conflict. A member deleted there is not edited: a warning says so, and the form shows a
    // stored member.
    void modifyReadsTheMemberAgain()
    {
        admin("DELETE FROM soci WHERE TESSERA BETWEEN 920 AND 929;");
        const int id = addMember(921, "RILETTO");
        addMember(922, "DOPO RILETTO");
        open();
        findCard(921);
        admin(QString("UPDATE soci SET TELEFONO = '0999', PROFESSIONE = 'ASTRONAUTA' WHERE ID_SOCIO = %1;").arg(id));
        form->sbEdit->click();
        QCOMPARE(child<QLineEdit>("TELEFONO")->text(), QString("0999"));
        QCOMPARE(child<QLineEdit>("PROFESSIONE")->text(), QString("ASTRONAUTA"));
        type("INDIRIZZO", "VIA TEST 1");
        const auto dialog = testdb::watchErrorDialog();
        form->sbsave->click();
        QVERIFY(!*dialog);
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(scalar(QString("SELECT CONCAT(INDIRIZZO, '|', TELEFONO, '|', PROFESSIONE) FROM soci WHERE ID_SOCIO = %1")
                            .arg(id))
                     .toString(),
                 QString("VIA TEST 1|0999|ASTRONAUTA"));

        admin(QString("DELETE FROM soci WHERE ID_SOCIO = %1;").arg(id));
        form->sbEdit->click();
        QVERIFY(!*dialog);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Warning);
        QCOMPARE(messages[0].text, QString::fromUtf8("Un'altra postazione ha eliminato il socio \"RILETTO\", che non si può "
                                                     "quindi modificare."));
        QCOMPARE(members()->state(), DsState::Browse);
        QVERIFY(!child<QWidget>("TabGen")->isEnabled());
        QVERIFY(members()->value("ID_SOCIO").toInt() != id);
        QVERIFY(child<QLineEdit>("NOMINATIVO")->text() != "RILETTO");
    }

    // Elimina of a member that another workstation changed or deleted meanwhile: said in plain
    // words; a changed member stays, shown as stored there.
    void deleteAfterAChangeElsewhere_data()
    {
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("left");
        QTest::newRow("changed") << "UPDATE soci SET TELEFONO = '0777' WHERE TESSERA = 911;"
                                 << QString::fromUtf8("Un'altra postazione ha modificato il socio \"DA ELIMINARE\" mentre "
                                                      "era in modifica qui: l'eliminazione non è stata registrata. Ora sono "
                                                      "mostrati i dati registrati dall'altra postazione: ripetere la "
                                                      "modifica se serve ancora.")
                                 << 1;
        QTest::newRow("deleted") << "DELETE FROM soci WHERE TESSERA = 911;"
                                 << QString::fromUtf8("Un'altra postazione aveva già eliminato il socio \"DA ELIMINARE\".")
                                 << 0;
    }
    void deleteAfterAChangeElsewhere()
    {
        QFETCH(QString, elsewhere);
        QFETCH(QString, said);
        QFETCH(int, left);
        admin("DELETE FROM soci WHERE TESSERA = 911;");
        addMember(911, "DA ELIMINARE");
        open();
        form->rdiTessera->click();
        form->edSearch->setText("911");
        form->acnSearch->trigger();
        QCOMPARE(members()->value("NOMINATIVO").toString(), QString("DA ELIMINARE"));
        admin(elsewhere);
        const auto dialog = testdb::watchErrorDialog();
        form->sbDel->click();
        QVERIFY(!*dialog);
        QCOMPARE(messages.size(), 2); // the question, then what happened
        QCOMPARE(messages[1].text, said);
        QCOMPARE(members()->pendingCount(), 0);
        QCOMPARE(scalar("SELECT COUNT(*) FROM soci WHERE TESSERA = 911").toInt(), left);
        if (left)
            QCOMPARE(members()->value("TELEFONO").toString(), QString("0777"));
    }

    // Another workstation deletes the member being changed here: after Salva says so the form
    // shows a real member, the next one (the one before when it was the newest), with its own
    // lists, and Modifica changes that member; no blank new member is started.
    void memberDeletedElsewhereShowsTheNext_data()
    {
        QTest::addColumn<bool>("newest");
        QTest::newRow("a member after it") << false;
        QTest::newRow("the newest member") << true;
    }
    void memberDeletedElsewhereShowsTheNext()
    {
        QFETCH(bool, newest);
        admin("DELETE FROM soci WHERE TESSERA BETWEEN 960 AND 969;");
        const int before = addMember(961, "PRIMA DEL SPARITO");
        const int gone = addMember(962, "SPARITO");
        const int next = newest ? before : addMember(963, "DOPO LO SPARITO");
        scalar(QString("INSERT INTO soci_familiari (ID_SOCIO, FAMILIARE) VALUES (%1, 'FIGLIO DEL SEGUENTE')").arg(next));
        const int count = scalar("SELECT COUNT(*) FROM soci").toInt();
        open();
        form->rdiTessera->click();
        form->edSearch->setText("962");
        form->acnSearch->trigger();
        QCOMPARE(members()->value("ID_SOCIO").toInt(), gone);
        form->sbEdit->click();
        type("INDIRIZZO", "VIA PERSA 9");
        scalar(QString("DELETE FROM soci WHERE ID_SOCIO = %1").arg(gone)); // the other workstation

        form->sbsave->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString::fromUtf8("Un'altra postazione ha eliminato il socio \"SPARITO\": la modifica "
                                                     "fatta qui non è stata registrata."));
        const QString nextCard = newest ? "961" : "963";
        QCOMPARE(members()->value("ID_SOCIO").toInt(), next);
        QCOMPARE(child<QLineEdit>("TESSERA")->text(), nextCard);
        QCOMPARE(child<QLineEdit>("NOMINATIVO")->text(), newest ? QString("PRIMA DEL SPARITO") : QString("DOPO LO SPARITO"));
        QCOMPARE(form->qryFamiliari->recordCount(), 1);
        QCOMPARE(form->qryFamiliari->value("FAMILIARE").toString(), QString("FIGLIO DEL SEGUENTE"));

        messages.clear();
        form->sbEdit->click();
        QCOMPARE(members()->state(), DsState::Edit);
        QCOMPARE(child<QLineEdit>("TESSERA")->text(), nextCard);
        type("TELEFONO", "0555 963");
        form->sbsave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(scalar(QString("SELECT TELEFONO FROM soci WHERE ID_SOCIO = %1").arg(next)).toString(), QString("0555 963"));
        QCOMPARE(scalar("SELECT COUNT(*) FROM soci").toInt(), count - 1);
    }

    // A change waiting in the cache for a member above the one shown is dropped by Salva because
    // another workstation deleted or changed that member: the form stays on the member shown,
    // with its lists, and that member can then be changed.
    void changeDroppedAboveKeepsTheMember_data()
    {
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<QString>("said");
        QTest::newRow("deleted") << "DELETE FROM soci WHERE TESSERA = 971"
                                 << QString::fromUtf8("Un'altra postazione ha eliminato il socio \"SOPRA\": la modifica "
                                                      "fatta qui non è stata registrata.");
        QTest::newRow("changed") << "UPDATE soci SET TELEFONO = '0777' WHERE TESSERA = 971"
                                 << QString::fromUtf8("Un'altra postazione ha modificato il socio \"SOPRA\" mentre era in "
                                                      "modifica qui: la modifica fatta qui non è stata registrata. Ora sono "
                                                      "mostrati i dati registrati dall'altra postazione: ripetere la "
                                                      "modifica se serve ancora.");
    }
    void changeDroppedAboveKeepsTheMember()
    {
        QFETCH(QString, elsewhere);
        QFETCH(QString, said);
        admin("DELETE FROM soci WHERE TESSERA BETWEEN 970 AND 979;");
        addMember(971, "SOPRA");
        const int here = addMember(972, "QUI");
        const int below = addMember(973, "SOTTO");
        scalar(QString("INSERT INTO soci_familiari (ID_SOCIO, FAMILIARE) VALUES (%1, 'FIGLIO DI QUI')").arg(here));
        scalar(QString("INSERT INTO soci_familiari (ID_SOCIO, FAMILIARE) VALUES (%1, 'FIGLIO DI SOTTO')").arg(below));
        open();
        form->rdiTessera->click();
        form->edSearch->setText("971");
        form->acnSearch->trigger();
        form->sbEdit->click();
        type("INDIRIZZO", "VIA SOPRA 1");
        form->edSearch->setText("972");
        form->acnSearch->trigger(); // the move posts the change into the cache
        QCOMPARE(members()->pendingCount(), 1);
        QCOMPARE(members()->value("ID_SOCIO").toInt(), here);
        QVERIFY(!form->sbEdit->isEnabled()); // the waiting change is stored or dropped first
        QVERIFY(form->lblPending->text().contains("il socio \"SOPRA\""));
        scalar(elsewhere); // the other workstation

        form->sbsave->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, said);
        QCOMPARE(members()->pendingCount(), 0);
        QVERIFY(!form->lblPending->isVisible());
        QCOMPARE(members()->value("ID_SOCIO").toInt(), here);
        QCOMPARE(child<QLineEdit>("TESSERA")->text(), QString("972"));
        QCOMPARE(form->qryFamiliari->value("FAMILIARE").toString(), QString("FIGLIO DI QUI"));

        messages.clear();
        form->sbEdit->click();
        type("INDIRIZZO", "VIA QUI 2");
        type("TELEFONO", "0555 972");
        form->sbsave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(scalar(QString("SELECT CONCAT(INDIRIZZO, '|', TELEFONO) FROM soci WHERE ID_SOCIO = %1").arg(here)).toString(),
                 QString("VIA QUI 2|0555 972"));
        QCOMPARE(scalar(QString("SELECT TELEFONO FROM soci WHERE ID_SOCIO = %1").arg(below)).toString(), QString("0555"));
    }

    // A deletion kept from an Elimina that failed is refused at a later Salva, as another
    // workstation changed that member meanwhile: the member comes back and is shown as stored
    // there.
    void oldDeletionRefusedKeepsTheMember()
    {
        admin("DELETE FROM soci WHERE TESSERA BETWEEN 980 AND 989;");
        addMember(981, "DA NON ELIMINARE");
        const int here = addMember(982, "IN MODIFICA");
        open();
        form->rdiTessera->click();
        form->edSearch->setText("981");
        form->acnSearch->trigger();
        admin("CREATE TRIGGER no_delete_soci BEFORE DELETE ON soci FOR EACH ROW "
              "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'cancellazione rifiutata';");
        testdb::whenModal<frame::TFrmException>([](frame::TFrmException *dlg) { dlg->close(); });
        form->sbDel->click();
        QCOMPARE(members()->pendingCount(), 1);
        admin("DROP TRIGGER no_delete_soci;");
        scalar("UPDATE soci SET TELEFONO = '0777' WHERE TESSERA = 981"); // the other workstation
        form->edSearch->setText("982");
        form->acnSearch->trigger();
        QCOMPARE(members()->value("ID_SOCIO").toInt(), here);
        QVERIFY(!form->sbEdit->isEnabled() && form->sbsave->isEnabled());
        messages.clear();

        form->sbsave->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString::fromUtf8("Un'altra postazione ha modificato il socio \"DA NON ELIMINARE\" mentre "
                                                     "era in modifica qui: l'eliminazione non è stata registrata. Ora sono "
                                                     "mostrati i dati registrati dall'altra postazione: ripetere la modifica "
                                                     "se serve ancora."));
        QCOMPARE(scalar("SELECT TELEFONO FROM soci WHERE TESSERA = 981").toString(), QString("0777"));
        QCOMPARE(scalar("SELECT COUNT(*) FROM soci WHERE TESSERA = 981").toInt(), 1);
        QCOMPARE(members()->pendingCount(), 0);
        QCOMPARE(members()->value("TESSERA").toInt(), 981);
        QCOMPARE(child<QLineEdit>("TESSERA")->text(), QString("981"));
        QCOMPARE(child<QLineEdit>("TELEFONO")->text(), QString("0777"));
    }

    // The close box or Escape while a member is being changed keep the window open as it is, with
    // the program's warning: the change and the family member typed with it stay, and Salva
    // writes both for that member. With nothing pending the window closes.
    void closedWhileEditing()
    {
        admin("DELETE FROM soci WHERE TESSERA BETWEEN 990 AND 999;");
        const int id = addMember(991, "IN CHIUSURA");
        const int other = addMember(992, "ALTRO SOCIO");
        open();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->rdiTessera->click();
        form->edSearch->setText("991");
        form->acnSearch->trigger();
        form->sbEdit->click();
        type("INDIRIZZO", "VIA CHIUSA 1");
        form->PageDettagli->setCurrentWidget(child<QWidget>("TabFamiliari"));
        form->btnAddFamiliare->click();
        testdb::typeKeys(form.get(), "NIPOTE\n");
        QCOMPARE(form->qryFamiliari->value("FAMILIARE").toString(), QString("NIPOTE"));

        for (bool byEscape : {false, true}) {
            messages.clear();
            if (byEscape)
                testdb::pressKey(form.get(), Qt::Key_Escape);
            else
                form->close();
            QVERIFY(form->isVisible());
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].text, QString("Modifiche in corso. Salvare o annullare prima di chiudere"));
            QCOMPARE(messages[0].kind, MsgKind::Warning);
        }
        QCOMPARE(members()->state(), DsState::Edit);
        QCOMPARE(members()->value("ID_SOCIO").toInt(), id);
        QCOMPARE(child<QLineEdit>("INDIRIZZO")->text(), QString("VIA CHIUSA 1"));
        QCOMPARE(form->qryFamiliari->value("FAMILIARE").toString(), QString("NIPOTE"));
        QVERIFY(form->btnAddFamiliare->isEnabled());

        messages.clear();
        form->sbsave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(scalar(QString("SELECT INDIRIZZO FROM soci WHERE ID_SOCIO = %1").arg(id)).toString(), QString("VIA CHIUSA 1"));
        QCOMPARE(scalar(QString("SELECT GROUP_CONCAT(FAMILIARE) FROM soci_familiari WHERE ID_SOCIO = %1").arg(id)).toString(),
                 QString("NIPOTE"));
        QCOMPARE(scalar(QString("SELECT INDIRIZZO FROM soci WHERE ID_SOCIO = %1").arg(other)).toString(), QString("VIA ROMA 1"));
        form->close();
        QVERIFY(!form->isVisible());
        QVERIFY(messages.isEmpty());
    }

    // Elimina of the newest member, found by a search: the form goes on with a real member.
    void deleteNewestShowsAMember()
    {
        admin("DELETE FROM soci WHERE TESSERA BETWEEN 1000 AND 1009;");
        const int before = addMember(1001, "RESTA");
        addMember(1002, "DA TOGLIERE");
        open();
        form->rdiTessera->click();
        form->edSearch->setText("1002");
        form->acnSearch->trigger();
        form->sbDel->click();
        QCOMPARE(scalar("SELECT COUNT(*) FROM soci WHERE TESSERA = 1002").toInt(), 0);
        QCOMPARE(members()->value("ID_SOCIO").toInt(), before);
        form->sbEdit->click();
        QCOMPARE(members()->state(), DsState::Edit);
        QCOMPARE(child<QLineEdit>("TESSERA")->text(), QString("1001"));
    }

    // A required column left empty: the message names it and the member stays in edit, typed.
    void requiredColumnRefused()
    {
        open();
        form->sbNew->click();
        fillRequired("SENZA TELEFONO");
        type("TELEFONO", "");
        form->sbsave->click();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].text.contains("TELEFONO"), qPrintable(messages[0].text));
        QCOMPARE(members()->state(), DsState::Insert);
        QVERIFY(child<QWidget>("TabGen")->isEnabled());
        QCOMPARE(child<QLineEdit>("NOMINATIVO")->text(), QString("SENZA TELEFONO"));
    }

    // Leaving "Dettagli" during an edit discards it without a question.
    void leavingDetailsDiscards()
    {
        const int id = addMember(901, "PAGINA");
        open();
        form->rdiTessera->click();
        form->edSearch->setText("901");
        form->acnSearch->trigger();
        form->sbEdit->click();
        type("INDIRIZZO", "VIA PERSA");
        form->PAGESOCI->setCurrentWidget(form->tablista);
        QVERIFY(messages.isEmpty());
        QCOMPARE(members()->state(), DsState::Browse);
        QVERIFY(!members()->updatesPending());
        QCOMPARE(scalar(QString("SELECT INDIRIZZO FROM soci WHERE ID_SOCIO = %1").arg(id)).toString(), QString("VIA ROMA 1"));
    }

    // "Elenco" shows every member, highest card first, with the member the form opened on current;
    // a double-click on another row shows that member on "Dettagli".
    void listOnItsPage()
    {
        addMember(scalar("SELECT IFNULL(MAX(TESSERA), 0) + 1 FROM soci").toInt(), "PENULTIMO ELENCO");
        addMember(scalar("SELECT MAX(TESSERA) + 1 FROM soci").toInt(), "ULTIMO ELENCO");
        open();
        QApplication::processEvents();
        QCOMPARE(child<QLineEdit>("NOMINATIVO")->text(), QString("ULTIMO ELENCO"));
        form->PAGESOCI->setCurrentWidget(form->tablista);
        QTRY_VERIFY(form->DBGrid1->isVisible());
        QTableView *grid = form->DBGrid1;
        QAbstractItemModel *m = grid->model();
        QVERIFY(m);
        QCOMPARE(m->rowCount(), scalar("SELECT COUNT(*) FROM soci").toInt());
        QCOMPARE(m->index(0, 2).data().toString(), QString("ULTIMO ELENCO"));
        QCOMPARE(m->index(1, 2).data().toString(), QString("PENULTIMO ELENCO"));
        QCOMPARE(grid->currentIndex().row(), 0);
        QVERIFY(grid->columnWidth(2) > 2 * grid->columnWidth(0)); // the names have room
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(m->index(1, 2)).center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(m->index(1, 2)).center());
        QCOMPARE(form->PAGESOCI->currentWidget(), form->TabSoci);
        QCOMPARE(child<QLineEdit>("NOMINATIVO")->text(), QString("PENULTIMO ELENCO"));
        QVERIFY(messages.isEmpty());
    }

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

QTEST_MAIN(TstSoci)
#include "tst_soci.moc"
