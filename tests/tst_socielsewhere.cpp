// The members registry while other workstations change the same members: a member changed or
// deleted there while it is changed, modified, deleted or shown here, and changes waiting in the
// cache that the server refuses.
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
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace platform;
using registries::TFrmSoci;

namespace {
const QString kDb = QStringLiteral("tst_socielsewhere");
} // namespace

class TstSociElsewhere : public kit::SociForm {
    Q_OBJECT
public:
    TstSociElsewhere() : SociForm(kDb) {}

private slots:
    void initTestCase() { QVERIFY(openModule()); }
    void init() { resetAnswers(); }
    void cleanup() { dropForm(); }
    void cleanupTestCase() { closeModule(); }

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
};

QTEST_MAIN(TstSociElsewhere)
#include "tst_socielsewhere.moc"
