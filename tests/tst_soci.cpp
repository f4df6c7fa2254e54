// The members registry: the card number proposed from the server and refused when taken, the
// add rule, the rows typed after Aggiungi, the validity box, the search, a refused save kept and
// retried once, the page switch.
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
} // namespace

class TstSoci : public kit::SociForm {
    Q_OBJECT
public:
    TstSoci() : SociForm(kDb) {}

private slots:
    void initTestCase() { QVERIFY(openModule()); }
    void init() { resetAnswers(); }
    void cleanup() { dropForm(); }
    void cleanupTestCase() { closeModule(); }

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
};

QTEST_MAIN(TstSoci)
#include "tst_soci.moc"
