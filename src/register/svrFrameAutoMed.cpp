/*
 * Runs the entry page of a medical-car run over the current service row. The constructor binds the
 * controls, hides what depends on the outcome, sizes the fields and then connects the signals.
 * Nearly every handler hands its widgets or a column name to ServiceFrameCommon, which works on
 * the same data module as the frame. Only the closing summary is put together here, from that
 * module and the colour of the destination.
 */
#include "register/svrFrameAutoMed.h"

#include "ui_svrFrameAutoMed.h"

#include "platform/Binder.h"
#include "platform/ElidedValue.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "register/FrameMetrics.h"
#include "register/ServiceFrameCommon.h"
#include "register/dmServizi.h"
#include "register/untChiusura118.h"

#include <memory>

namespace reg {

using namespace platform;

// wire() comes after the binding, hiding and sizing, so the page is set up before its handlers are
// connected.
TFrameAutoMed::TFrameAutoMed(QWidget *owner, TdmdServizi *dm)
    : QWidget(owner), ui(new Ui::TFrameAutoMed), dmServizio(dm), common(new ServiceFrameCommon(this, dm))
{
    ui->setupUi(this);
    Binder::bind(this, dmServizio);

    // No outcome yet: the destination and its times wait for STATOClick.
    for (QWidget *w : {static_cast<QWidget *>(ui->ORA_CARIC), static_cast<QWidget *>(ui->DESTINAZ),
                       static_cast<QWidget *>(ui->destinaz_citta), static_cast<QWidget *>(ui->TRASP_R),
                       static_cast<QWidget *>(ui->ORA_DEST), static_cast<QWidget *>(ui->sbcaricato),
                       static_cast<QWidget *>(ui->lblF7), static_cast<QWidget *>(ui->sbdestinazione),
                       static_cast<QWidget *>(ui->lblF8), static_cast<QWidget *>(ui->btnOspedaliTo),
                       static_cast<QWidget *>(ui->INCROCIO), static_cast<QWidget *>(ui->LabelInterrotta),
                       static_cast<QWidget *>(ui->LUOGO)})
        w->hide();
    // The .ui keeps disabled the two crew members that a medical car does not carry and the
    // requester, which the service form presets for this type.

    dressStampButtons({ui->sbpartenza, ui->sbposto, ui->sbcaricato, ui->sbdestinazione, ui->sbfine, ui->sblibero});
    fitTimeEdits(this);
    fitEdit(ui->NUM118, QStringLiteral("0000000000"), true);
    fitEdit(ui->INDIRIZZO, QStringLiteral("VIA DEI MILLE"));
    fitEdit(ui->CIVICO, QStringLiteral("000/A"), true);
    fitEdit(ui->KM, QStringLiteral("000000"), true);
    fitEdit(ui->BOLLA, QStringLiteral("000000"), true);

    wire();
    // Copied once, so the service row must be current before the frame is built.
    ui->lblScheda->setText(dmServizio->TblServizi->fieldByName(QStringLiteral("num"))->asString());
}

// The widgets are children of the frame and are destroyed with it; only the Ui holder needs
// freeing.
TFrameAutoMed::~TFrameAutoMed() { delete ui; }

// Must run once, from the constructor, or the handlers would be connected again. Unlike the 118
// frame, nothing here recalculates a price or touches the vehicle's availability.
void TFrameAutoMed::wire()
{
    ServiceFrameCommon *c = common;
    for (QComboBox *crew : {ui->CS, ui->AUTISTA, ui->MILITE, ui->MILITE2, ui->CENTRALINO})
        c->CleanComboBox(crew);
    c->onChoice(ui->MEZZO, [this] { common->MEZZOClick(ui->MEZZO); });

    // Leaving any of the three fields passes all of them on, so the place is made from the whole
    // address and not just from the part that changed.
    for (QLineEdit *e : {ui->INDIRIZZO, ui->CIVICO, ui->INCROCIO}) {
        ServiceFrameCommon::upperCase(e);
        ElidedValue::install(e); // a long street shown from its start once the focus leaves it
        c->onLeave(e, [this] {
            common->genLuogo(QStringLiteral("luogo"), ui->INDIRIZZO, ui->CIVICO, ui->chkIncrocio, ui->INCROCIO);
        });
    }
    onClicked(ui->chkIncrocio,
              [this] { common->chkIncrocioClick(ui->chkIncrocio, ui->INDIRIZZO, ui->CIVICO, ui->INCROCIO, ui->labelCivico); });
    onClicked(ui->GetMap, [this] { common->GetMapClick(ui->luogo_citta, ui->INDIRIZZO, ui->CIVICO); });
    onClicked(ui->btnOspedaliTo, [this] { common->btnOspedaliToClick(ui->TRASP_R); });

    // The stamp buttons stamp the time beside them, as the 118 frame's do.
    onClicked(ui->sbpartenza, [this] { common->stampTime(QStringLiteral("ora_part")); });
    onClicked(ui->sbposto, [this] { common->stampTime(QStringLiteral("ora_posto")); });
    // This time and the destination time pass an extra true, as in the 118 frame; both buttons
    // start hidden.
    onClicked(ui->sbcaricato, [this] { common->stampTime(QStringLiteral("ora_caric"), true); });
    onClicked(ui->sbdestinazione, [this] { common->stampTime(QStringLiteral("ora_dest"), true); });
    onClicked(ui->sbfine, [this] { common->stampTime(QStringLiteral("ora_lib")); });   // F9: free
    onClicked(ui->sblibero, [this] { common->stampTime(QStringLiteral("ora_fine")); }); // F10: end

    // The flag is false here and true in the 118 frame, for both combos; STATOClick differs in the
    // same way, so keep these calls in step.
    c->onChoice(ui->TRASP_A, [this] { common->TRASP_COLOR(ui->TRASP_A, false); });
    c->onChoice(ui->TRASP_R, [this] { common->TRASP_COLOR(ui->TRASP_R, false); });
    c->onChoice(ui->STATO, [this] { STATOClick(); });
    onClicked(ui->SpeedButton1, [this] { Btn118Click(); });
}

void TFrameAutoMed::STATOClick() { common->STATOClick(false); }

// The dialog is owned by this call: exec() returns only when it is closed, and the pointer then
// destroys it.
void TFrameAutoMed::Btn118Click()
{
    // A fresh summary at every showing: no tick survives from the last one.
    std::unique_ptr<TFrm118> dlg(new TFrm118(this));
    Frm118 = dlg.get();
    // Without a colour of its own the destination is shown on the combo's normal background.
    QColor colour = ServiceFrameCommon::lookupColor(ui->TRASP_R);
    if (!colour.isValid())
        colour = ui->TRASP_R->palette().color(QPalette::Base);
    // Filled before exec(), which blocks until the operator closes the dialog.
    dlg->fill(dmServizio, TFrm118::Destination::PlaceWithTown, colour);
    dlg->exec();
}

} // namespace reg
