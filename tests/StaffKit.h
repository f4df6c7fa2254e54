#pragma once

// What the tests of the staff registry share: a person stored as another workstation would store
// one, and the registry over a main module of its own, shown as the operator has it, with the
// answers given to its questions.

#include "TestDb.h"

#include "frame/dmMod.h"
#include "platform/Dataset.h"
#include "registries/UntGestionePersonale.h"

#include <QLineEdit>
#include <QtTest>

namespace kit {

// Stores a person with the required columns in `database`; `sessoSql` as SQL (a quoted text or
// NULL). Gives the person's id.
inline int addPerson(const QString &database, const QString &name, const QString &sessoSql = QStringLiteral("'M'"))
{
    testdb::adminSql(database, QString("INSERT INTO gestvol (cognome, grado, sesso, servizio, aspett, dimiss) VALUES "
                                       "('%1', 'SO', %2, 1, 0, 0);")
                                   .arg(name, sessoSql));
    return testdb::scalar(database, QString("SELECT MAX(id) FROM gestvol WHERE cognome = '%1'").arg(name)).toInt();
}

// A test of the staff registry: a fresh database of its own under the main module, the registry
// made and shown once for the whole test, and the answers given to the program's questions (Yes
// unless a test says otherwise). The test's own slots call openModule(), resetAnswers(),
// undoPending() and closeModule().
class StaffForm : public QObject {
protected:
    using TFrmInsertVol = registries::TFrmInsertVol;
    using Table = platform::Table;

    explicit StaffForm(QString database) : database_(std::move(database)) {}

    // False when the module cannot be opened; the registry is shown, not waited for.
    bool openModule()
    {
        testdb::freshDatabase(database_);
        if (!mod.open(database_, "[FEED]\nFEEDRSS=False\n"))
            return false;
        mod->OpenDatasets();
        form = new TFrmInsertVol;
        registries::FrmInsertVol = form;
        form->resize(900, 640);
        form->show();
        return true;
    }
    void resetAnswers()
    {
        messages.clear();
        answer = platform::mbYes;
    }
    // Leaves an edit left by a test, answering Yes to Annulla's question.
    void undoPending()
    {
        if (staff()->isEditing() || staff()->updatesPending()) {
            answer = platform::mbYes;
            form->sbundoClick();
        }
    }
    void closeModule()
    {
        delete form;
        mod->TblGestVol->cancel();
        mod->CloseDatasets();
        mod.reset();
    }

    Table *staff() const { return mod->TblGestVol; }
    // Types `text` into the search box and presses Enter.
    void search(const QString &text)
    {
        form->edSearch->setText(text);
        QTest::keyClick(form->edSearch, Qt::Key_Return);
    }
    // Hides the registry and shows it again with its list read afresh.
    void reshow()
    {
        form->hide();
        mod->qryVolunteerList->close();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
    }

    QString database_;
    testdb::MessageRecorder messages{
        [this](const platform::MsgRequest &r) { return (r.buttons & platform::mbYes) ? answer : platform::mbOK; }};
    testdb::MainModule mod;
    TFrmInsertVol *form = nullptr;
    platform::MsgButton answer = platform::mbYes;
};

} // namespace kit
