#include "register/UntTrasportato.h"

#include "frame/dmMod.h"
#include "platform/AutoComplete.h"
#include "platform/PrefixEnumerator.h"
#include "platform/Binder.h"
#include "platform/DatasetModel.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "register/dmServizi.h"
#include "ui_UntTrasportato.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QRegularExpressionValidator>
#include <QKeyEvent>
#include <QStyle>

namespace reg {

using namespace platform;

int TransportedEditState = 3;

TFrmCaricato::TFrmCaricato(QWidget *owner, TdmdServizi *dm)
    : QDialog(owner), ui(new Ui::TFrmCaricato), dmServizio(dm)
{
    ui->setupUi(this);
    edName = ui->edName;
    edAddress = ui->edAddress;
    edCAP = ui->edCAP;
    edCity = ui->edCity;
    edBirthDate = ui->edBirthDate;
    chkAssociate = ui->chkAssociate;
    grdTransported = ui->grdTransported;
    btnNew = ui->btnNew;
    btnDelete = ui->btnDelete;
    btnUndo = ui->btnUndo;
    btnSave = ui->btnSave;
    btnBack = ui->btnBack;

    auto action = [this](const char *name, QStyle::StandardPixmap icon, const QString &caption, const QString &hint) {
        auto *a = new QAction(style()->standardIcon(icon), caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        return a;
    };
    acnNew = action("acnNew", QStyle::SP_FileIcon, QStringLiteral("Aggiungi"),
                    QStringLiteral("Aggiungi un nuovo paziente trasportato"));
    acnDelete = action("acnDelete", QStyle::SP_TrashIcon, QStringLiteral("Elimina"),
                       QStringLiteral("Elimina il paziente trasportato"));
    acnUndo = action("acnUndo", QStyle::SP_DialogCancelButton, QStringLiteral("Annulla"),
                     QStringLiteral("Annulla le modifiche"));
    acnSave = action("acnSave", QStyle::SP_DialogSaveButton, QStringLiteral("Salva"),
                     QStringLiteral("Salva le modifiche e continua a lavorare"));
    acnBack = action("acnBack", QStyle::SP_ArrowBack, QStringLiteral("Ritorna alla finestra precedente"),
                     QStringLiteral("Chiude la finestra corrente"));
    btnNew->setDefaultAction(acnNew);
    btnDelete->setDefaultAction(acnDelete);
    btnUndo->setDefaultAction(acnUndo);
    btnSave->setDefaultAction(acnSave);
    for (QToolButton *b : {btnNew, btnDelete, btnUndo, btnSave})
        b->setIconSize(QSize(24, 24));

    onTriggered(acnNew, [this] { acnNewExecute(); });
    onTriggered(acnDelete, [this] { acnDeleteExecute(); });
    onTriggered(acnUndo, [this] { acnUndoExecute(); });
    onTriggered(acnSave, [this] { acnSaveExecute(); });
    onTriggered(acnBack, [this] { acnBackExecute(); });
    connect(btnBack, &QPushButton::clicked, acnBack, &QAction::trigger);

    Binder::bind(this, dmServizio);
    if (auto *model = qobject_cast<DatasetModel *>(grdTransported->model())) {
        model->setTitles({QStringLiteral("Nominativo"), QStringLiteral("Indirizzo"), QStringLiteral("CAP"),
                          QStringLiteral("Città"), QStringLiteral("Socio")});
        model->setReadOnly(true);
    }
    grdTransported->horizontalHeader()->setStretchLastSection(true);
    // The list is only read: Tab goes on to the buttons rather than from cell to cell.
    grdTransported->setTabKeyNavigation(false);
    grdTransported->setColumnWidth(0, 190);
    grdTransported->setColumnWidth(1, 190);
    grdTransported->setColumnWidth(2, 60);
    grdTransported->setColumnWidth(3, 120);
    // An integer column: the edit takes digits only, as many as are typed; a postcode too long
    // for its column is refused by the column with a message, not cut short.
    edCAP->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edCAP));

    platform::Table *t = dmServizio->TblTrasport;
    connect(t, &Dataset::stateChanged, this, [this] { updateActions(); });
    connect(t, &Dataset::rowsReset, this, [this] { updateActions(); });
    connect(t, &Dataset::currentChanged, this, [this] { updateActions(); });
    updateActions();
}

TFrmCaricato::~TFrmCaricato() { delete ui; }

void TFrmCaricato::updateActions()
{
    acnNewUpdate();
    acnDeleteUpdate();
    acnSaveUpdate();
}

void TFrmCaricato::acnNewUpdate() { acnNew->setEnabled(!dmServizio->TblTrasport->isEditing()); }

void TFrmCaricato::acnDeleteUpdate()
{
    const platform::Table *t = dmServizio->TblTrasport;
    acnDelete->setEnabled(t->isActive() && !t->isEmpty());
}

void TFrmCaricato::acnSaveUpdate()
{
    const bool editing = dmServizio->TblTrasport->isEditing();
    acnSave->setEnabled(editing);
    acnUndo->setEnabled(editing);
}

void TFrmCaricato::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    centreOnScreen(this);
    edName->setFocus();
    guard([this] { FormShow(); });
}

void TFrmCaricato::FormShow()
{
    TransportedEditState = 3;
    if (frame::ModServ && frame::ModServ->AutoComplete) {
        // The column is the edit's own data field.
        for (QLineEdit *edit : {edName, edAddress, edCity})
            Completamento(edit, edit->property("dataField").toString().toUpper());
    }
    if (dmServizio->TblTrasport->isEmpty()) {
        updateActions();
        acnNew->trigger(); // through the action: its enabling rule applies
    }
}

void TFrmCaricato::Completamento(QLineEdit *edit, const QString &column)
{
    // A dialog shown again prepares its edits afresh.
    for (AutoComplete *old : edit->findChildren<AutoComplete *>(Qt::FindDirectChildrenOnly))
        delete old;
    // The stored values are asked for by the text typed, through the column's index: opening the
    // dialog and each key read a few rows whatever the register's size. The column is one of this
    // dialog's data fields, never typed by the operator.
    FEnumStrings = std::make_shared<PrefixEnumerator>(dmServizio->TblTrasport->connection(),
                                                      QStringLiteral("trasport"), column.toLower());
    FAutoComplete = new AutoComplete(edit);
    FAutoComplete->setOptions(AutoComplete::AutoSuggest | AutoComplete::AutoAppend | AutoComplete::UpDownKeyDropsList);
    try {
        FAutoComplete->init(edit, FEnumStrings);
    } catch (...) {
        delete FAutoComplete;
        throw;
    }
    FStrings = FEnumStrings->list();
}

void TFrmCaricato::acnNewExecute()
{
    platform::Table *t = dmServizio->TblTrasport;
    t->insert();
    t->fieldByName(QStringLiteral("socio"))->setValue(0);
    TransportedEditState = 0;
    edName->setFocus();
}

void TFrmCaricato::acnDeleteExecute()
{
    TransportedEditState = 2;
    dmServizio->TblTrasport->deleteRecord();
}

void TFrmCaricato::acnUndoExecute()
{
    TransportedEditState = 2;
    dmServizio->TblTrasport->cancel();
}

void TFrmCaricato::acnSaveExecute()
{
    TransportedEditState = 1;
    dmServizio->TblTrasport->post();
}

void TFrmCaricato::acnBackExecute()
{
    if (TransportedEditState == 0) {
        messageDlg(QStringLiteral("Inserire tutti i dati della persona trasportata oppure annullare il trasportato."),
                   MsgKind::Error, mbCancel);
        abortSilently();
    }
    close();
}

void TFrmCaricato::closeEvent(QCloseEvent *e)
{
    FormClose();
    QDialog::closeEvent(e);
}

void TFrmCaricato::FormClose()
{
    // The edits' suggestion objects keep their own enumerators; the dialog lets go of its references.
    if (frame::ModServ && frame::ModServ->AutoComplete) {
        FAutoComplete = nullptr;
        FEnumStrings.reset();
        FStrings.reset();
    }
}

void TFrmCaricato::keyPressEvent(QKeyEvent *e)
{
    // Esc leaves as the back button does, through its check; the dialog's own Esc would close
    // it unchecked.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        acnBack->trigger();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace reg
