/*
 * Runs the entry page of an emergency mission over the current service row. The constructor binds
 * the controls to the data module, puts them in the state of a service without outcome, fills the
 * standby posts and then connects the signals. Many handlers only pass their widgets to
 * ServiceFrameCommon; the price, the crew chief's DAE check, the placeholder persons and the
 * vehicle's availability are worked out here. POSIZIONEChange and COLONNINAClick share the
 * qryMezziActive cursor and leave their edits pending in it, so a later choice can still drop
 * them. A new position therefore starts with a reset, and a post is chosen only after it.
 */
#include "register/svrFrame118.h"

#include "ui_svrFrame118.h"

#include "frame/UntCommon.h"
#include "frame/dmMod.h"
#include "platform/Binder.h"
#include "platform/Dataset.h"
#include "platform/LookupLists.h"
#include "platform/Dialogs.h"
#include "platform/ElidedValue.h"
#include "platform/LookupKeys.h"
#include "register/ServiceFrameCommon.h"
#include "register/dmServizi.h"
#include "register/untChiusura118.h"

#include <QStyle>

namespace reg {

using namespace platform;

namespace {
// Compared with the whole current text of POSIZIONE, so they must equal its items letter for
// letter. A text that matches none of them only causes the reset at the start of POSIZIONEChange.
const QString kPositionSede = QStringLiteral("DISPONIBILE IN SEDE");
const QString kPositionOff = QStringLiteral("NON DISPONIBILE");
const QString kPositionPost = QStringLiteral("DISPONIBILE IN COLONNINA");
const QString kPositionOnTheWay = QStringLiteral("SERVIZIO IN ITINERE");

// The open availability period of the service's vehicle in `periods`; false when there is none.
bool locateVehicle(Query *periods, const QString &vehicle)
{
    // With updates pending the refresh below is skipped, so a second choice of post finds the row
    // as the first one left it and overwrites that value.
    if (vehicle.isEmpty() || !periods->isActive())
        return false;
    // Read the periods again: another service or the availability dialog may have changed them
    // since the form opened, and the save finds the row by the values read here.
    if (!periods->updatesPending())
        periods->refresh();
    // On success the cursor stays on the vehicle's row, and the callers edit or read it without
    // searching again.
    return periods->locate(QStringLiteral("mezzo"), vehicle);
}
} // namespace

// The order matters: POSIZIONE is emptied before wire() connects its text signal, so building the
// page does not run POSIZIONEChange and touch the service or the periods.
TFrame118::TFrame118(QWidget *owner, TdmdServizi *dm)
    : QWidget(owner), ui(new Ui::TFrame118), dmServizio(dm), common(new ServiceFrameCommon(this, dm))
{
    ui->setupUi(this);
    Binder::bind(this, dmServizio);

    // No outcome yet: what depends on it waits for STATOClick.
    for (QWidget *w : {static_cast<QWidget *>(ui->labelBolla2pz), static_cast<QWidget *>(ui->bolla2pz),
                       static_cast<QWidget *>(ui->reqBolla2pz), static_cast<QWidget *>(ui->ORA_CARIC),
                       static_cast<QWidget *>(ui->DESTINAZ), static_cast<QWidget *>(ui->destinaz_citta),
                       static_cast<QWidget *>(ui->TRASP_R), static_cast<QWidget *>(ui->ORA_DEST),
                       static_cast<QWidget *>(ui->sbcaricato), static_cast<QWidget *>(ui->lblF7),
                       static_cast<QWidget *>(ui->sbdestinazione), static_cast<QWidget *>(ui->lblF8),
                       static_cast<QWidget *>(ui->INCROCIO), static_cast<QWidget *>(ui->LabelInterrotta),
                       static_cast<QWidget *>(ui->LUOGO)})
        w->hide();
    // Some of these are unlocked here: COLONNINA by POSIZIONEChange, chkDae by CSClick and
    // chkBoxEquipe by chkMSAClick.
    for (QWidget *w : {static_cast<QWidget *>(ui->nPz1), static_cast<QWidget *>(ui->nPz2),
                       static_cast<QWidget *>(ui->Btntrasp), static_cast<QWidget *>(ui->INCROCIO),
                       static_cast<QWidget *>(ui->COLONNINA), static_cast<QWidget *>(ui->chkDae),
                       static_cast<QWidget *>(ui->chkBoxEquipe)})
        w->setEnabled(false);
    ui->POSIZIONE->setCurrentIndex(-1);
    const QIcon clock = style()->standardIcon(QStyle::SP_BrowserReload);
    for (QToolButton *b : {ui->sbpartenza, ui->sbposto, ui->sbcaricato, ui->sbdestinazione, ui->sbfine, ui->sblibero}) {
        b->setIcon(clock);
        b->setToolTip(QStringLiteral("Ora attuale"));
    }

    // The first fill is made by hand, since rowsReset reports only later readings. Without the
    // main module the list stays empty and nothing is connected.
    fillColonnine();
    // The posts as read again when a form opens or a save finds a chosen one gone.
    if (frame::ModServ)
        connect(frame::ModServ->TblColonnine, &Dataset::rowsReset, this, [this] { guard([this] { fillColonnine(); }); });
    dmServizio->lists->watch(ui->COLONNINA, QStringLiteral("posizione"));
    wire();
    // The sheet number is copied once, so the service row must already be current when the frame
    // is built.
    ui->lblScheda->setText(dmServizio->TblServizi->fieldByName(QStringLiteral("num"))->asString());
}

// Only the Ui holder is freed here; the widgets it points to are children of the frame and go with
// it.
TFrame118::~TFrame118() { delete ui; }

// The QPointer becomes null by itself if the dialog is destroyed, so callers test the result
// before using it.
TFrm118 *TFrame118::summary() const { return Riepilogo118; }

// Remembers the chosen post by its item data, not by its index, because the index may differ after
// the rows are read again.
void TFrame118::fillColonnine()
{
    // Standby posts of the main data module: a list only, bound to no column of the service. Read
    // again, it keeps the post chosen while that is still offered.
    const QVariant chosen = ui->COLONNINA->currentData();
    // Clearing a combo and adding its first item both move the current index; the blocker keeps
    // these steps from being announced as changes.
    const QSignalBlocker quiet(ui->COLONNINA);
    ui->COLONNINA->clear();
    Table *posts = frame::ModServ ? frame::ModServ->TblColonnine : nullptr;
    if (!posts || !posts->isActive())
        return;
    // The column positions are looked up once, then the rows are read by number, without any
    // navigation call on a table that belongs to the main module.
    const int name = posts->fieldByName(QStringLiteral("colonnina"))->index();
    const int town = posts->fieldByName(QStringLiteral("comune"))->index();
    for (int r = 0; r < posts->loadedCount(); ++r) {
        // The trimmed name is also the item data, which COLONNINAClick stores. A row with "P1 "
        // and "Roma" is shown as "P1 - Roma" and stored as "P1".
        const QString post = posts->loadedValue(r, name).toString().trimmed();
        ui->COLONNINA->addItem(post + QStringLiteral(" - ") + posts->loadedValue(r, town).toString().trimmed(), post);
    }
    // findData gives -1 for a post no longer offered, which leaves the combo without a choice,
    // just as when none was made.
    ui->COLONNINA->setCurrentIndex(chosen.isValid() ? ui->COLONNINA->findData(chosen) : -1);
}

// Must run once per frame: Qt cannot tell that a lambda is already connected, so after a second
// call one change of position would be handled twice.
void TFrame118::wire()
{
    ServiceFrameCommon *c = common;
    for (QComboBox *crew : {ui->CS, ui->AUTISTA, ui->MILITE, ui->MILITE2, ui->CENTRALINO, ui->COLONNINA})
        c->CleanComboBox(crew);
    for (QComboBox *list : {ui->POSIZIONE, ui->COLONNINA}) {
        LookupKeys::install(list);
        ElidedValue::install(list);
    }
    c->onChoice(ui->MEZZO, [this] { common->MEZZOClick(ui->MEZZO); });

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
    onClicked(ui->Btntrasp, [this] { BtntraspClick(); });

    onClicked(ui->sbpartenza, [this] { common->stampTime(QStringLiteral("ora_part")); });
    onClicked(ui->sbposto, [this] { common->stampTime(QStringLiteral("ora_posto")); });
    onClicked(ui->sbcaricato, [this] { common->stampTime(QStringLiteral("ora_caric"), true); });
    onClicked(ui->sbdestinazione, [this] { common->stampTime(QStringLiteral("ora_dest"), true); });
    onClicked(ui->sbfine, [this] { common->stampTime(QStringLiteral("ora_lib")); });   // F9: free
    onClicked(ui->sblibero, [this] { common->stampTime(QStringLiteral("ora_fine")); }); // F10: end

    c->onChoice(ui->TRASP_A, [this] { common->TRASP_COLOR(ui->TRASP_A, true); });
    c->onChoice(ui->TRASP_R, [this] { common->TRASP_COLOR(ui->TRASP_R, true); });
    c->onChoice(ui->STATO, [this] { STATOClick(); });
    c->onChoice(ui->CLIENTE, [this] { CalcolaCosto(); });
    onClicked(ui->nPz1, [this] { common->nPz1Click(); });
    onClicked(ui->nPz2, [this] { common->nPz2Click(); });
    // The price depends on the km and on the second patient, so it is worked out again when the
    // focus leaves these controls.
    for (QWidget *w : {static_cast<QWidget *>(ui->STATO), static_cast<QWidget *>(ui->KM),
                       static_cast<QWidget *>(ui->nPz1), static_cast<QWidget *>(ui->nPz2)})
        c->onLeave(w, [this] { CalcolaCosto(); });
    c->onLeave(ui->CS, [this] { CSClick(); });
    onClicked(ui->chkMSA, [this] { chkMSAClick(); });

    // This signal also fires when code changes the text, not just the operator;
    // rereadVehiclePeriod blocks it for that reason.
    connect(ui->POSIZIONE, &QComboBox::currentTextChanged, this, [this] { guard([this] { POSIZIONEChange(); }); });
    c->onChoice(ui->COLONNINA, [this] { COLONNINAClick(); });
    onClicked(ui->Btn118, [this] { Btn118Click(); });
}

// Price of the service row: fixed fee, plus the km beyond the included ones, plus the fee for a
// second patient. It writes into the row, so it does nothing unless the row is being edited.
void TFrame118::CalcolaCosto()
{
    Table *s = dmServizio->TblServizi;
    if (!s->isEditing())
        return;
    // Any other client gets a cost of 0, which also wipes a price left from an earlier choice of
    // client.
    if (s->fieldByName(QStringLiteral("cliente"))->asString().trimmed() != QStringLiteral("118 GETTONE")) {
        s->setValue(QStringLiteral("costo"), 0.0);
        return;
    }
    Table *types = dmServizio->TblTipo_serv;
    // The type comes from the row on which TblTipo_serv stands; 0 is used when that table is
    // closed or empty.
    const int typeCode = types->isActive() && !types->isEmpty() ? types->fieldByName(QStringLiteral("cod"))->asInteger() : 0;
    Query *q = dmServizio->qryCosto;
    q->close();
    q->setParam(QStringLiteral("codiceserv"), typeCode);
    q->open();
    double fixed = 0, perKm = 0, second = 0;
    // Without a tariff row the three rates stay 0, and so does the price.
    if (!q->isEmpty()) {
        fixed = q->fieldByName(QStringLiteral("costo_fisso"))->asFloat();
        perKm = q->fieldByName(QStringLiteral("costo_km"))->asFloat();
        second = q->fieldByName(QStringLiteral("secondo_trasportato"))->asFloat();
    }
    q->close();

    double price = fixed;
    const int km = s->fieldByName(QStringLiteral("km"))->asInteger();
    // With a fixed fee of 50 and 2 per km, 20 km give 50 + (20 - 15) * 2 = 60, while 15 km or
    // fewer give 50.
    if (km > 15) // the first 15 km are in the fixed fee
        price += (km - 15) * perKm;
    if (ui->nPz2->isChecked())
        price += second;
    s->setValue(QStringLiteral("costo"), price);
}

// Looks the crew chief up by the surname shown in the combo. Only the first row found is read; an
// unknown name, an empty DAE value or "0" keeps the box disabled.
void TFrame118::CSClick()
{
    bool qualified = false;
    {
        frame::ScratchQuery q(QStringLiteral("select DAE from gestvol where cognome = :cognome"));
        q->setParam(QStringLiteral("cognome"), ui->CS->currentText());
        q->open();
        if (!q->isEmpty()) {
            const QString dae = q->fieldByName(QStringLiteral("DAE"))->asString();
            qualified = !dae.isEmpty() && dae != QStringLiteral("0");
        }
    }
    ui->chkDae->setEnabled(qualified);
}

// The tick alone is not enough: the outcome must be regular too.
void TFrame118::chkMSAClick() { ui->chkBoxEquipe->setEnabled(ui->chkMSA->isChecked() && common->isRegular()); }

void TFrame118::STATOClick() { common->STATOClick(true); }

void TFrame118::BtntraspClick()
{
    if (common->BtntraspClick(ui->Btntrasp) != 1)
        CalcolaCosto();
}

// Each choice begins from a clean state: pending period changes, post and end time are cleared,
// then the branch of the chosen text sets what belongs to it.
void TFrame118::POSIZIONEChange()
{
    // Taken once, so that the service and the vehicle's period end at the same time.
    const QString now = ServiceFrameCommon::now();
    const QString choice = ui->POSIZIONE->currentText();
    Query *periods = dmServizio->qryMezziActive;
    // Only the latest choice counts: what an earlier one changed is dropped.
    periods->cancel();
    // cancel() ends an edit not yet posted; this drops the posted rows that still wait in the
    // cache. Both are needed to get back to the stored periods.
    periods->cancelUpdates();
    ui->COLONNINA->setCurrentIndex(-1);
    common->setColumn(QStringLiteral("ora_fine"), QVariant());

    const QString vehicle = dmServizio->TblServizi->fieldByName(QStringLiteral("mezzo"))->asString().trimmed();
    const bool post = choice == kPositionPost;
    ui->COLONNINA->setEnabled(post);
    if (post)
        InserisciDatiFittizi();

    if (choice == kPositionOff) {
        if (!frame::AskConfirmation(QStringLiteral("Vuoi veramente rendere non disponibile il mezzo: ")
                                    + ui->MEZZO->currentText() + u'?'))
            return;
        // The service gets its end time even if the vehicle has no open period to close.
        common->setColumn(QStringLiteral("ora_fine"), now);
        if (locateVehicle(periods, vehicle)) {
            // The period ends: once saved, the vehicle leaves the list of vehicles in service.
            periods->edit();
            periods->setValue(QStringLiteral("posizione"), QString());
            periods->setValue(QStringLiteral("operativa"), 0);
            periods->setValue(QStringLiteral("ora_fine"), now);
            periods->post();
        }
    } else if (choice == kPositionOnTheWay) {
        // The period itself is not edited here: after the reset above it stays as stored, and only
        // the service ends.
        common->setColumn(QStringLiteral("ora_fine"), now);
        InserisciDatiFittizi();
    } else if (choice == kPositionSede) {
        // Back at the base, recorded as the availability dialog records it.
        if (locateVehicle(periods, vehicle)) {
            periods->edit();
            // The column gets the short word "SEDE", not the combo's text; COLONNINAClick writes
            // the name of a post into the same column.
            periods->setValue(QStringLiteral("posizione"), QStringLiteral("SEDE"));
            periods->post();
        }
    }
}

QString TFrame118::rereadVehiclePeriod()
{
    Query *periods = dmServizio->qryMezziActive;
    // No choice any more, so that choosing the same state again counts; what the operator typed
    // in the service (its end time too) stays as it is.
    {
        // Without the blocker the change to no choice would run POSIZIONEChange, which empties
        // ora_fine.
        const QSignalBlocker block(ui->POSIZIONE);
        ui->POSIZIONE->setCurrentIndex(-1);
    }
    ui->COLONNINA->setCurrentIndex(-1);
    ui->COLONNINA->setEnabled(false);
    // The pending changes must go before locateVehicle, which reads the periods again only when no
    // update is pending.
    periods->cancel();
    periods->cancelUpdates();
    const QString vehicle = dmServizio->TblServizi->fieldByName(QStringLiteral("mezzo"))->asString().trimmed();
    if (!locateVehicle(periods, vehicle))
        return QStringLiteral("non è disponibile (nessun periodo di disponibilità aperto)");
    const QString where = periods->fieldByName(QStringLiteral("posizione"))->asString().trimmed();
    return where.isEmpty() ? QStringLiteral("è in servizio") : QStringLiteral("è in servizio, posizione: ") + where;
}

// Uses the item data, the bare name of the post. With no choice the data is empty and the period
// stays untouched.
void TFrame118::COLONNINAClick()
{
    const QString post = ui->COLONNINA->currentData().toString();
    Query *periods = dmServizio->qryMezziActive;
    const QString vehicle = dmServizio->TblServizi->fieldByName(QStringLiteral("mezzo"))->asString().trimmed();
    if (post.isEmpty() || !locateVehicle(periods, vehicle))
        return;
    periods->edit();
    periods->setValue(QStringLiteral("posizione"), post);
    periods->post();
}

// Offers placeholder persons so that the sheet can be closed early. It asks only for a regular
// outcome with no person entered yet, so choosing another position later does not add the rows
// twice.
void TFrame118::InserisciDatiFittizi()
{
    if (common->stato() != QStringLiteral("REGOLARE"))
        return;
    Table *persons = dmServizio->TblTrasport;
    if (!persons->isEmpty())
        return;
    if (messageDlg(QStringLiteral("Vuoi che vengano inseriti dei dati fittizzi nella voce trasportato?\r\n"
                                  "Questo ti permetterà di chiudere la scheda senza dover aspettare i dati del paziente "),
                   MsgKind::Confirmation, mbOK | mbCancel)
        != mbOK)
        return;
    persons->cancel();
    persons->cancelUpdates();
    // With nPz2 checked two rows are added and the caption is made for 2 persons; otherwise one
    // row is added.
    const int patients = ui->nPz2->isChecked() ? 2 : 1;
    for (int i = 0; i < patients; ++i) {
        persons->append();
        persons->setValue(QStringLiteral("socio"), 0);
        persons->setValue(QStringLiteral("nominativo"), QStringLiteral("vedere bolla missione"));
        persons->setValue(QStringLiteral("indirizzo"), QStringLiteral("N/A"));
        persons->setValue(QStringLiteral("cap"), 0);
        persons->setValue(QStringLiteral("paese"), QStringLiteral("N/A"));
        persons->post();
    }
    ui->Btntrasp->setText(ServiceFrameCommon::transportedCaption(persons->recordCount()));
}

// The dialog is built at the first click and then reused, but filled again each time, so it shows
// the service as it is now.
void TFrame118::Btn118Click()
{
    if (!Riepilogo118)
        Riepilogo118 = new TFrm118(this); // kept: the "Comunicato" ticks last as long as the frame
    // An invalid colour means the destination has none of its own; the combo's normal background
    // is used instead.
    QColor colour = ServiceFrameCommon::lookupColor(ui->TRASP_R);
    if (!colour.isValid())
        colour = ui->TRASP_R->palette().color(QPalette::Base);
    Riepilogo118->fill(dmServizio, TFrm118::Destination::PlaceWithTown, colour);
    Riepilogo118->exec();
}

} // namespace reg
