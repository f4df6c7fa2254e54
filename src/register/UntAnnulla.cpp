#include "register/UntAnnulla.h"

#include "platform/Binder.h"
#include "platform/Dataset.h"
#include "platform/LookupLists.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "register/dmServizi.h"
#include "ui_UntAnnulla.h"

#include <QShowEvent>

namespace reg {

TFrmAnnulla *FrmAnnulla = nullptr;

using platform::Dataset;

TFrmAnnulla::TFrmAnnulla(QWidget *owner, TdmdServizi *dm) : QDialog(owner), ui(new Ui::TFrmAnnulla), dmServizio(dm)
{
    ui->setupUi(this);
    Label39 = ui->Label39;
    nserviz = ui->nserviz;
    CENTRALINO = ui->CENTRALINO;
    ERRORE = ui->ERRORE;
    Note = ui->Note;
    btnSi = ui->btnSi;
    btnNo = ui->btnNo;
    // No close box: the dialog ends only through "Si", "No" or Esc.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint);
    try {
        // The operators and the reasons as stored now.
        dmServizio->lists->readAgain({dmServizio->qryVolActive, dmServizio->TblMod_error});
    } catch (...) {
        delete ui;
        throw;
    }
    platform::Binder::bind(this, dmServizio);
    // The operator chosen here is checked when the service is saved; the reason, written into tipo,
    // is no service type.
    dmServizio->lists->watch(CENTRALINO, QStringLiteral("centralino"));
    platform::onClicked(btnSi, [this] { btnSiClick(); });
    platform::onClicked(btnNo, [this] { btnNoClick(); });
}

TFrmAnnulla::~TFrmAnnulla()
{
    if (FrmAnnulla == this)
        FrmAnnulla = nullptr;
    delete ui;
}

void TFrmAnnulla::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        platform::guard([this] { FormShow(); });
}

void TFrmAnnulla::FormShow()
{
    Dataset *row = dmServizio->TblServizi;
    nserviz->setText(row->fieldByName(QStringLiteral("NUM"))->asString());
    // The number sits in the blank gap of the prompt, just before its "?".
    const QFontMetrics fm(Label39->font());
    const int gap = fm.horizontalAdvance(QString(16, u' '));
    const int right = Label39->x() + Label39->width() - fm.horizontalAdvance(QStringLiteral("?"));
    nserviz->setGeometry(right - gap, Label39->y(), gap, Label39->height());

    TipoPrecedente = row->fieldByName(QStringLiteral("TIPO"))->asString();
    if (!row->isEditing())
        row->edit(); // a row posted by a save that failed is still this service's own
    row->fieldByName(QStringLiteral("TIPO"))->clear(); // the reason chosen here replaces the type
    CENTRALINO->setFocus();
}

void TFrmAnnulla::btnSiClick()
{
    Dataset *row = dmServizio->TblServizi;
    if (!row->isEditing())
        return;
    if (row->fieldByName(QStringLiteral("TIPO"))->asString().isEmpty()) {
        platform::messageDlg(QStringLiteral("Specificare il motivo."), platform::MsgKind::Error, platform::mbCancel);
        platform::abortSilently();
    }
    row->setValue(QStringLiteral("DELETED"), 1);
    static const char *const kFilled[] = {"mezzo", "cliente", "motivo", "luogo", "luogo_citta", "autista", "stato"};
    auto fillEmpty = [row](const QString &column, const QVariant &value) {
        platform::Field *f = row->fieldByName(column);
        if (f->asString().isEmpty())
            f->setValue(value);
    };
    for (const char *column : kFilled)
        fillEmpty(QString::fromLatin1(column), QStringLiteral("n/a"));
    fillEmpty(QStringLiteral("km"), QStringLiteral("0"));
    fillEmpty(QStringLiteral("bolla"), QStringLiteral("0"));
    fillEmpty(QStringLiteral("ora_fine"), row->value(QStringLiteral("ora_serv")));
    done(mrYes);
}

void TFrmAnnulla::btnNoClick()
{
    Dataset *row = dmServizio->TblServizi;
    if (row->isEditing())
        row->setValue(QStringLiteral("TIPO"), TipoPrecedente.isEmpty() ? QVariant() : QVariant(TipoPrecedente));
    done(mrNo);
}

void TFrmAnnulla::reject()
{
    platform::guard([this] { btnNoClick(); });
}

} // namespace reg
