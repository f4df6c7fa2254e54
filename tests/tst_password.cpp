/*
 * Checks section passwords at three levels: the plain routines, the prompt and the change dialog,
 * against a real table that holds one MD5 digest per section. One main module is opened at the
 * start and shared by all the tests, while the four known passwords are put back before each of
 * them. Dialogs are driven by key and mouse events; for modal ones an action is planted first and
 * runs inside exec(). The prompt takes its section from the module's PasswordSection and answers
 * in PasswordOk, so tests set the section before showing it and clear it afterwards.
 */
#include "TestDb.h"

#include "frame/UntCommon.h"
#include "frame/UntPassword.h"
#include "frame/dmMod.h"
#include "frame/untChangePassword.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using namespace platform;

namespace {

const QString kDb = QStringLiteral("tst_password");

// Hashes the UTF-8 bytes and gives lower-case hex, the form the server's md5() yields. The
// encoding matters for the non-ASCII rows: à is hashed as two bytes, and another encoding would
// give another digest.
QString md5Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// Sets a section's password behind the program's back, as the administrator would.
void storePassword(const QString &section, const QString &password)
{
    // Just the digest goes into the statement, so quotes in a password need no escaping here.
    // Being an UPDATE, it does nothing when the section's row is missing; a test that deletes a
    // row has to insert it again itself.
    testdb::adminSql(kDb, QStringLiteral("UPDATE password SET password = '%1' WHERE app = '%2';")
                              .arg(md5Hex(password), section));
}

QString storedDigest(const QString &section)
{
    // Reads the table directly, so the result does not depend on the routines being tested.
    return testdb::scalar(kDb, QStringLiteral("SELECT password FROM password WHERE app = '%1'").arg(section)).toString();
}

// Types text as key events carrying the characters (also non-ASCII ones), each with its release.
void typeText(QWidget *w, const QString &text)
{
    // Goes by QChar, one press and release each, so perché€ makes seven pairs. The key code is
    // left unknown because the line edit inserts the text carried by the event.
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Runs `act` on the modal dialog once it is up; gives up after about five seconds.
void whenModal(std::function<void(QWidget *)> act) { testdb::whenModal<QWidget>(act, 5000, 50); }

} // namespace

// The section password routines, the prompt and the change dialog over a real database.
class TstPassword : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages;
    // Declared after the recorder, so it is destroyed before it.
    testdb::MainModule mod;

    // Not among the slots, so QtTest does not run it as a test of its own.
    void resetPasswords()
    {
        storePassword("GESTVOL", "gestione");
        storePassword("ELSERV", "elenco");
        storePassword("ADMIN", "amministra");
        storePassword("SOCI", "soci");
    }

private slots:
    void initTestCase()
    {
        // A failed check in initTestCase() makes QtTest skip all the tests, so none of them runs
        // without an open database.
        QVERIFY(mod.openFresh(kDb));
        QVERIFY(mod->Database->isOpen());
    }

    void cleanupTestCase() { mod.reset(); }

    void init()
    {
        // Runs before each data row as well, which lets a row change a password without affecting
        // the next.
        resetPasswords();
        messages.clear();
    }

    // The caption must match exactly. Another case, an empty text or a trailing blank finds no
    // code and leaves the output variable as it was.
    void sectionCodes_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("code");
        QTest::newRow("staff") << "Gestione Personale" << "GESTVOL";
        QTest::newRow("list") << "Elenco Servizi" << "ELSERV";
        QTest::newRow("admin") << "Configurazioni e Manutenzione" << "ADMIN";
        QTest::newRow("members") << "Esportazione Soci" << "SOCI";
        QTest::newRow("other case keeps") << "elenco servizi" << "PRIMA";
        QTest::newRow("blank keeps") << "" << "PRIMA";
        QTest::newRow("trailing blank keeps") << "Elenco Servizi " << "PRIMA";
    }
    void sectionCodes()
    {
        QFETCH(QString, caption);
        QFETCH(QString, code);
        // Preset with a value that is no code, so that leaving it unchanged can be told from
        // clearing it. A caller who needs to notice an unknown caption must likewise set the
        // variable beforehand.
        QString out = "PRIMA";
        frame::SectionToPasswordCode(caption, out);
        QCOMPARE(out, code);
    }

    // The stored password goes to ELSERV in every row; the section column decides only which row
    // of the table is asked.
    void checkPassword_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("ok");
        QTest::newRow("right") << "elenco" << "elenco" << "ELSERV" << true;
        QTest::newRow("wrong") << "elenco" << "elenc" << "ELSERV" << false;
        QTest::newRow("other case") << "elenco" << "ELENCO" << "ELSERV" << false;
        // This is the valid password of GESTVOL, stored by init(), so the check must look at the
        // given section alone.
        QTest::newRow("another section's") << "elenco" << "gestione" << "ELSERV" << false;
        QTest::newRow("empty typed") << "elenco" << "" << "ELSERV" << false;
        // Emptiness is not refused as such: the digest of an empty text is compared like any
        // other.
        QTest::newRow("empty stored and typed") << "" << "" << "ELSERV" << true;
        QTest::newRow("quotes") << "a'b\"c\\d" << "a'b\"c\\d" << "ELSERV" << true;
        // The typed text has to reach the query as a value. If it became part of the SQL, its
        // condition would be true and the check would pass.
        QTest::newRow("quotes wrong") << "a'b\"c\\d" << "' or '1'='1" << "ELSERV" << false;
        QTest::newRow("non-ASCII") << "pàsswörd€" << "pàsswörd€" << "ELSERV" << true;
        QTest::newRow("unknown section") << "elenco" << "elenco" << "NESSUNA" << false;
        QTest::newRow("empty section") << "elenco" << "elenco" << "" << false;
    }
    void checkPassword()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(QString, section);
        QFETCH(bool, ok);
        // Replaces the password that init() has just stored for this section.
        storePassword("ELSERV", stored);
        QCOMPARE(frame::CheckPassword(typed, section), ok);
        // Nothing of the typed password stays behind in the shared query.
        QVERIFY(!mod->QryFind->isActive());
        QVERIFY(mod->QryFind->sql().isEmpty());
        QVERIFY(!mod->QryFind->param("password").isValid());
    }

    void checkNeedsExactlyOneRow()
    {
        // The key forbids two rows; a missing row can never be passed nor changed.
        testdb::adminSql(kDb, "DELETE FROM password WHERE app = 'SOCI';");
        QVERIFY(!frame::CheckPassword("soci", "SOCI"));
        QVERIFY(!frame::ChangePassword("nuova", "SOCI"));
        // Needed for the following tests too, since the reset in init() only updates rows that
        // exist.
        testdb::adminSql(kDb, QString("INSERT INTO password (app, password) VALUES ('SOCI', '%1');").arg(md5Hex("soci")));
        QVERIFY(frame::CheckPassword("soci", "SOCI"));
    }

    void changeStoresServerDigest_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << "nuova2024";
        QTest::newRow("quotes") << "it's \"mine\"; --";
        // The password is 50%\_x once the C++ escape is resolved. Each of these signs has a
        // meaning in SQL text or patterns and must arrive unchanged.
        QTest::newRow("backslash and percent") << "50%\\_x";
        QTest::newRow("non-ASCII") << "Società€";
    }
    void changeStoresServerDigest()
    {
        QFETCH(QString, password);
        QVERIFY(frame::ChangePassword(password, "ADMIN"));
        // The expected digest is computed here, not by the server, so a password altered on its
        // way would show as a difference.
        QCOMPARE(storedDigest("ADMIN"), md5Hex(password));
        QVERIFY(frame::CheckPassword(password, "ADMIN"));
        QVERIFY(!frame::CheckPassword("amministra", "ADMIN"));
        QCOMPARE(storedDigest("GESTVOL"), md5Hex("gestione")); // other sections untouched
    }

    // The prompt protocol: a wrong or empty password keeps it open, silently; the right one closes it.
    void promptFlow()
    {
        frame::TFrmPassword dlg;
        // The prompt checks against whatever section stands here when the password is confirmed.
        mod->PasswordSection = "ELSERV";
        mod->PasswordOk = true; // the show starts from false
        QStringList steps;
        // Must be planted before exec(), which does not return until the dialog closes; the action
        // then runs in the dialog's own event loop.
        whenModal([&](QWidget *w) {
            // A failed check inside the lambda leaves the lambda and not the test function. The
            // observations are therefore collected in steps and compared once exec() has returned.
            QCOMPARE_NE(w, nullptr);
            steps << QString("shown ok=%1 text=%2").arg(mod->PasswordOk).arg(dlg.edPassword->text());
            QTest::mouseClick(dlg.btnOk, Qt::LeftButton); // empty password
            steps << QString("empty visible=%1").arg(dlg.isVisible());
            typeText(dlg.edPassword, "elenc0");
            QTest::keyClick(dlg.edPassword, Qt::Key_Return);
            steps << QString("wrong visible=%1 ok=%2").arg(dlg.isVisible()).arg(mod->PasswordOk);
            // Emptied first, so that the right password is not appended to the wrong one.
            dlg.edPassword->clear();
            typeText(dlg.edPassword, "elenco");
            QTest::keyClick(dlg.edPassword, Qt::Key_Return);
        });
        // Text left over from earlier use. The first step expects an empty field, so showing the
        // dialog has to clear it.
        dlg.edPassword->setText("rimasto");
        const int result = dlg.exec();
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(mod->PasswordOk);
        // The flags print as 0 or 1: the first step shows that PasswordOk, set to true above, was
        // reset by the show, the second that the dialog stayed open after the empty entry.
        QCOMPARE(steps, (QStringList{"shown ok=0 text=", "empty visible=1", "wrong visible=1 ok=0"}));
        QVERIFY(messages.isEmpty());
        mod->PasswordSection.clear();
    }

    void promptCancel_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Annulla") << false;
        QTest::newRow("Esc") << true;
    }
    // The right password is in the field, yet nothing counts until it is confirmed. PasswordOk
    // must end false by either way out.
    void promptCancel()
    {
        QFETCH(bool, escape);
        frame::TFrmPassword dlg;
        mod->PasswordSection = "GESTVOL";
        whenModal([&](QWidget *) {
            typeText(dlg.edPassword, "gestione"); // right, but not confirmed
            if (escape)
                QTest::keyClick(dlg.edPassword, Qt::Key_Escape);
            else
                QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
        });
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
        QVERIFY(!mod->PasswordOk);
        mod->PasswordSection.clear();
    }

    void promptAfterChange()
    {
        // The quote shows that a changed password with special signs also passes the prompt, not
        // just the routines.
        QVERIFY(frame::ChangePassword("nuovo'pass", "GESTVOL"));
        frame::TFrmPassword dlg;
        mod->PasswordSection = "GESTVOL";
        bool oldRefused = false;
        whenModal([&](QWidget *) {
            typeText(dlg.edPassword, "gestione");
            QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
            // Recorded at this moment because the second attempt closes the dialog and changes
            // both values.
            oldRefused = dlg.isVisible() && !mod->PasswordOk;
            dlg.edPassword->clear();
            typeText(dlg.edPassword, "nuovo'pass");
            QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QVERIFY(oldRefused);
        QVERIFY(mod->PasswordOk);
        mod->PasswordSection.clear();
    }

    // The whole change: verify, mismatch, match, change; the stored digest is the server's md5().
    void changeDialogFlow_data()
    {
        // The index is the position in the section list: 0 is GESTVOL, 1 ELSERV, 2 ADMIN and 3
        // SOCI. It must agree with the section code in the same row.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("newPassword");
        QTest::newRow("staff") << 0 << "GESTVOL" << "gestione" << "turni2024";
        QTest::newRow("members, quotes") << 3 << "SOCI" << "soci" << "l'\"altra\"";
        QTest::newRow("admin, non-ASCII") << 2 << "ADMIN" << "amministra" << "perché€";
    }
    void changeDialogFlow()
    {
        QFETCH(int, index);
        QFETCH(QString, section);
        QFETCH(QString, current);
        QFETCH(QString, newPassword);
        frame::TFrmChangePassword dlg;
        // Shown without exec(), so the test keeps control and can drive the fields directly.
        dlg.show();
        QVERIFY(!dlg.password_new->isEnabled());
        QVERIFY(!dlg.password_check->isEnabled());
        QVERIFY(!dlg.btnCambia->isEnabled());
        dlg.Sezione->setCurrentIndex(index);

        typeText(dlg.password_orig, current.left(2)); // a check at every key: wrong until complete
        QCOMPARE(dlg.lblError->text(), QString("ATTENZIONE: La password inserita non è valida"));
        QVERIFY(!dlg.password_new->isEnabled());
        // The rest of the password completes it: for the staff row ge came first and stione
        // follows. The check after the last key then unlocks the two new fields, but not the
        // button.
        typeText(dlg.password_orig, current.mid(2));
        QVERIFY(dlg.lblError->text().isEmpty());
        QVERIFY(dlg.password_new->isEnabled());
        QVERIFY(dlg.password_check->isEnabled());
        QVERIFY(!dlg.btnCambia->isEnabled());

        // The repeat field is still empty, so the two entries differ as soon as the first one has
        // text.
        typeText(dlg.password_new, newPassword);
        QCOMPARE(dlg.lblError->text(), QString("ATTENZIONE: Le password devono essere uguali"));
        // Everything but the last character, such as turni202 for turni2024, must keep the button
        // off; the final 4 makes the entries equal and enables it.
        typeText(dlg.password_check, newPassword.chopped(1));
        QVERIFY(!dlg.btnCambia->isEnabled());
        typeText(dlg.password_check, newPassword.right(1));
        QVERIFY(dlg.lblError->text().isEmpty());
        QVERIFY(dlg.btnCambia->isEnabled());

        QTest::mouseClick(dlg.btnCambia, Qt::LeftButton);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("Password cambiata"));
        QCOMPARE(messages[0].buttons, MsgButtons(mbOK));
        QCOMPARE(storedDigest(section), md5Hex(newPassword));
        // Here the server computes the digest itself from the clear text, so both sides are seen
        // to agree. Quotes and backslashes are doubled for the SQL literal: l'"altra" is sent as
        // l''"altra".
        QCOMPARE(testdb::scalar(kDb, QString("SELECT COUNT(*) FROM password WHERE app = '%1' AND password = md5('%2')")
                                         .arg(section, QString(newPassword).replace("'", "''").replace("\\", "\\\\")))
                     .toInt(),
                 1);
        QVERIFY(frame::CheckPassword(newPassword, section));
        QVERIFY(!frame::CheckPassword(current, section));
        // After a successful change the form returns to its starting state, so the next change
        // needs a section and its current password again.
        QVERIFY(dlg.password_orig->text().isEmpty());
        QVERIFY(dlg.password_new->text().isEmpty());
        QVERIFY(dlg.password_check->text().isEmpty());
        QVERIFY(dlg.Sezione->currentText().isEmpty());
        QVERIFY(!dlg.password_new->isEnabled());
        QVERIFY(!dlg.btnCambia->isEnabled());
    }

    void emptyEntriesDoNotAgree()
    {
        frame::TFrmChangePassword dlg;
        dlg.show();
        dlg.Sezione->setCurrentIndex(1);
        typeText(dlg.password_orig, "elenco");
        QVERIFY(dlg.verified());
        typeText(dlg.password_new, "x");
        // Typing and deleting one character triggers the comparison with both fields empty. They
        // are equal then, yet must not count as a match, or an empty password could be set.
        QTest::keyClick(dlg.password_new, Qt::Key_Backspace);
        QCOMPARE(dlg.lblError->text(), QString("ATTENZIONE: Le password devono essere uguali"));
        QVERIFY(!dlg.btnCambia->isEnabled());
    }

    // Another section, chosen or typed, needs its own current password.
    void anotherSectionResetsVerification_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::newRow("chosen from the list") << false;
        QTest::newRow("typed over") << true;
    }
    void anotherSectionResetsVerification()
    {
        QFETCH(bool, typed);
        frame::TFrmChangePassword dlg;
        dlg.show();
        dlg.Sezione->setCurrentIndex(1);
        typeText(dlg.password_orig, "elenco");
        typeText(dlg.password_new, "abc");
        typeText(dlg.password_check, "abc");
        QVERIFY(dlg.btnCambia->isEnabled());
        if (typed) {
            // Selecting all makes the first key replace the old caption instead of adding to it.
            dlg.Sezione->lineEdit()->selectAll();
            typeText(dlg.Sezione->lineEdit(), "Configurazioni e Manutenzione");
        } else {
            dlg.Sezione->setCurrentIndex(2);
            // Setting the index from code does not emit activated(), which Qt sends for a choice
            // made by the user, so it is emitted by hand.
            emit dlg.Sezione->activated(2);
        }
        QVERIFY(!dlg.verified());
        QVERIFY(dlg.password_orig->text().isEmpty());
        QVERIFY(dlg.password_new->text().isEmpty());
        QVERIFY(!dlg.password_new->isEnabled());
        QVERIFY(!dlg.btnCambia->isEnabled());
        typeText(dlg.password_orig, "elenco"); // the first section's password does not open the second
        QVERIFY(!dlg.verified());
        dlg.password_orig->clear();
        typeText(dlg.password_orig, "amministra");
        QVERIFY(dlg.verified());
        // Verifying and switching sections must write nothing; ADMIN keeps the password stored by
        // init().
        QCOMPARE(storedDigest("ADMIN"), md5Hex("amministra"));
    }

    // The caption has no section code, so even a password valid for another section is refused
    // with the ordinary message.
    void unknownCaptionNeverVerifies()
    {
        frame::TFrmChangePassword dlg;
        dlg.show();
        typeText(dlg.Sezione->lineEdit(), "Altro");
        typeText(dlg.password_orig, "elenco");
        QVERIFY(!dlg.verified());
        QCOMPARE(dlg.lblError->text(), QString("ATTENZIONE: La password inserita non è valida"));
    }

    void failedChangeKeepsEntries()
    {
        frame::TFrmChangePassword dlg;
        dlg.show();
        dlg.Sezione->setCurrentIndex(3);
        typeText(dlg.password_orig, "soci");
        typeText(dlg.password_new, "nuova");
        typeText(dlg.password_check, "nuova");
        // The row disappears after the password was verified, so the button is enabled but the
        // change finds nothing to update and reports failure.
        testdb::adminSql(kDb, "DELETE FROM password WHERE app = 'SOCI';");
        QTest::mouseClick(dlg.btnCambia, Qt::LeftButton);
        // Put back before the checks: a failing check would leave the function, and the reset in
        // init() cannot recreate a missing row.
        testdb::adminSql(kDb, QString("INSERT INTO password (app, password) VALUES ('SOCI', '%1');").arg(md5Hex("soci")));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("Errore durante il cambio della password"));
        // Unlike after a success, the fields keep their text so the user can try again.
        QCOMPARE(dlg.password_orig->text(), QString("soci"));
        QCOMPARE(dlg.password_new->text(), QString("nuova"));
        QCOMPARE(dlg.Sezione->currentText(), QString("Esportazione Soci"));
    }

    // Reopening after a verified but unfinished change starts from scratch; Pulisci does the same.
    void reopenAndPulisciReset()
    {
        frame::TFrmChangePassword dlg;
        dlg.show();
        dlg.Sezione->setCurrentIndex(0);
        typeText(dlg.password_orig, "gestione");
        QVERIFY(dlg.password_new->isEnabled());
        // Hiding and showing the same object proves that the reset belongs to showing the dialog,
        // not to constructing it.
        dlg.hide();
        dlg.show();
        QVERIFY(dlg.password_orig->text().isEmpty());
        QVERIFY(dlg.Sezione->currentText().isEmpty());
        QVERIFY(!dlg.password_new->isEnabled());
        QVERIFY(!dlg.btnCambia->isEnabled());

        dlg.Sezione->setCurrentIndex(0);
        // One wrong last letter leaves an error on display, which gives Pulisci both text and
        // message to clear.
        typeText(dlg.password_orig, "gestionX");
        QVERIFY(!dlg.lblError->text().isEmpty());
        QTest::mouseClick(dlg.btnPulisci, Qt::LeftButton);
        QVERIFY(dlg.password_orig->text().isEmpty());
        QVERIFY(dlg.lblError->text().isEmpty());
        QVERIFY(dlg.Sezione->currentText().isEmpty());
        QVERIFY(!dlg.password_new->isEnabled());
    }

    void chiudiClosesModal()
    {
        frame::TFrmChangePassword dlg;
        whenModal([&](QWidget *w) {
            // The action receives whichever modal widget it finds, or null after giving up, so the
            // button is clicked only when it is this dialog.
            if (w == &dlg)
                QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
        });
        dlg.exec();
        QVERIFY(!dlg.isVisible());
    }

    // Draws both forms with some text in them and checks that the pictures can be saved. Their
    // appearance is not compared with anything.
    void grabForms()
    {
        QTemporaryDir shots; // the pictures go to a folder of the test's own
        QVERIFY(shots.isValid());
        frame::TFrmPassword pwd;
        pwd.show();
        typeText(pwd.edPassword, "abc");
        QVERIFY(pwd.grab().save(shots.filePath("password.png")));
        frame::TFrmChangePassword chg;
        chg.show();
        chg.Sezione->setCurrentIndex(1);
        typeText(chg.password_orig, "elenco");
        typeText(chg.password_new, "abc");
        QVERIFY(chg.grab().save(shots.filePath("changepassword.png")));
    }
};

// QtTest runs the private slots in the order they are declared, calling init() before each row;
// the functions ending in _data supply rows and are not tests themselves.
QTEST_MAIN(TstPassword)
#include "tst_password.moc"
