#pragma once

// What the tests of the members registry share: a member stored as the form stores one, and the
// form over a main module of its own, opened as the main window opens it, with the operator's
// gestures on it.

#include "TestDb.h"

#include "frame/UntException.h"
#include "frame/dmMod.h"
#include "platform/Dataset.h"
#include "registries/UntSoci.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace kit {

// A member with card number %1 and name %2, as the form stores one.
inline const QString kMemberInsert = QStringLiteral(
    "INSERT INTO soci (TESSERA, NOMINATIVO, INDIRIZZO, CITTA, PROV, LUOGO_DI_NASCITA, DATA_DI_NASCITA, TELEFONO,"
    " TRATTAMENTO_DATI) VALUES (%1, '%2', 'VIA ROMA 1', 'LORMEZZO', 'LZ', 'LORMEZZO', '1970-01-01', '0555', 1)");

// Stores a member in `database` as another workstation would; gives its key.
inline int addMember(const QString &database, int card, const QString &name)
{
    testdb::adminSql(database, kMemberInsert.arg(card).arg(name) + ";");
    return testdb::scalar(database, QString("SELECT MAX(ID_SOCIO) FROM soci WHERE TESSERA = %1").arg(card)).toInt();
}

// A test of the members form: a fresh database of its own under the main module, the form, and
// the answers given to the program's questions (Yes unless a test says otherwise). The test's
// own slots call openModule(), resetAnswers(), dropForm() and closeModule().
class SociForm : public QObject {
protected:
    using TFrmSoci = registries::TFrmSoci;
    using Table = platform::Table;

    explicit SociForm(QString database) : database_(std::move(database)) {}

    bool openModule()
    {
        testdb::freshDatabase(database_);
        if (!mod.open(database_, "[FEED]\nFEEDRSS=False\n"))
            return false;
        mod->OpenDatasets();
        return true;
    }
    void resetAnswers()
    {
        messages.clear();
        answer = platform::mbYes;
    }
    // Leaves an edit left by a failed test and frees the form.
    void dropForm()
    {
        if (form && (members()->isEditing() || members()->updatesPending()))
            form->acnUndoExecute();
        form.reset();
    }
    void closeModule()
    {
        mod->CloseDatasets();
        mod.reset();
    }

    QString database_;

    // On the test's database as the server's administrator (another workstation, a script).
    QVariant scalar(const QString &sql) const { return testdb::scalar(database_, sql); }
    void admin(const QString &sql) const { testdb::adminSql(database_, sql); }
    int addMember(int card, const QString &name) const { return kit::addMember(database_, card, name); }
    testdb::MessageRecorder messages{
        [this](const platform::MsgRequest &r) { return (r.buttons & platform::mbYes) ? answer : platform::mbOK; }};
    testdb::MainModule mod;
    std::unique_ptr<TFrmSoci> form;
    platform::MsgButton answer = platform::mbYes;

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
};

} // namespace kit
