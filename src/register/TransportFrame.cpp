/*
 * Runs the transport frames of all three kinds: origin and destination as address or hospital, the
 * copying of a template, and the price. The constructor sizes the edits, fills the template list,
 * connects the controls and sets the opening layout. Values reach the service row mostly through
 * ServiceFrameCommon. Choosing a template copies its columns, may add a transported person and
 * settles the cost. Leaving a field that bears on the price runs CalcolaCosto, which gives way to
 * a price of the template's own.
 */
#include "register/TransportFrame.h"

#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "platform/ElidedValue.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/LookupKeys.h"
#include "register/ServiceFrameCommon.h"
#include "register/dmServizi.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace reg {

using namespace platform;

namespace {
const char *const kFromAddress[] = {"luogo_indirizzo_label",       "luogo_indirizzo",
                                    "luogo_indirizzo_civico_label", "luogo_indirizzo_civico",
                                    "luogo_indirizzo_comune_label", "luogo_citta_indirizzo"};
// These must match the object names in the form letter by letter, "indrizzo" included: setShown
// passes over a name that yields no widget without a message.
const char *const kToAddress[] = {"destinaz_indirizzo_label",        "destinaz_indirizzo",
                                  "destinaz_indirizzo_civico_label", "destinaz_indrizzo_civico",
                                  "destinaz_indirizzo_comune_label", "destinaz_indirizzo_comune"};
} // namespace

// common_ gets the frame as its parent, so it is deleted with the frame and not here.
TransportFrame::TransportFrame(QWidget *frame, TdmdServizi *dm, TransportKind kind)
    : QObject(frame), frame_(frame), dm_(dm), kind_(kind), common_(new ServiceFrameCommon(frame, dm))
{
    // Short edits at least as wide as what they hold, in the frame's own font.
    const QFontMetrics fm(frame->font());
    const std::pair<const char *, const char *> widths[] = {
        {"ORA_SERV", "00.00"}, {"ORA_FINE", "00.00"}, {"KM", "000000"},  {"BOLLA", "WWWWW"},
        {"bolla2pz", "WWWWW"}, {"OreFermo", "000,00"}, {"COSTO", "00000,00"},
        {"luogo_indirizzo_civico", "000/A"}, {"destinaz_indrizzo_civico", "000/A"}};
    // The extra pixels leave room for the edit's border and margins. If "00.00" is 35 pixels wide,
    // the time edits get at least 59.
    for (const auto &[name, sample] : widths)
        if (QWidget *w = c(name))
            w->setMinimumWidth(fm.horizontalAdvance(QString::fromLatin1(sample)) + 24);
    const std::pair<const char *, const char *> places[] = {
        {"luogo_indirizzo", "VIA DELLA REPUBBLICA"},   {"destinaz_indirizzo", "VIA DELLA REPUBBLICA"},
        {"luogo_ospedale", "H. SANTA MARIA DEL LAGO"}, {"destinaz_ospedale", "H. SANTA MARIA DEL LAGO"},
        {"luogo_citta_indirizzo", "LORMEZZO (LZ)"},    {"luogo_citta_ospedale", "LORMEZZO (LZ)"},
        {"destinaz_indirizzo_comune", "LORMEZZO (LZ)"}, {"destinaz_citta_ospedale", "LORMEZZO (LZ)"}};
    for (const auto &[name, sample] : places)
        if (QWidget *w = c(name))
            w->setMinimumWidth(fm.horizontalAdvance(QString::fromLatin1(sample)) + 12);
    // Must follow the loop above, since the limit is taken from the minimum set there: 59 gives at
    // most 118, which keeps short edits from stretching across a wide row.
    for (const char *name : {"ORA_SERV", "ORA_FINE", "KM", "BOLLA", "bolla2pz", "OreFermo"})
        if (QWidget *w = c(name))
            w->setMaximumWidth(w->minimumWidth() * 2);

    fillTemplates();
    wire();
    initialState();
}

// Reads the current row of the type table, which is what separates types 5 and 7 within the
// ambulance kind. A closed or empty table gives 0, which matches neither.
int TransportFrame::typeCode() const
{
    Table *types = dm_->TblTipo_serv;
    return types->isActive() && !types->isEmpty() ? types->fieldByName(QStringLiteral("cod"))->asInteger() : 0;
}

void TransportFrame::setShown(std::initializer_list<const char *> names, bool shown) const
{
    for (const char *name : names)
        if (QWidget *w = c(name))
            w->setVisible(shown);
}

// Either button may be null. If both are in one exclusive group, checking the first has already
// cleared the second, and the rest is skipped.
void TransportFrame::setChecked(QRadioButton *on, QRadioButton *off) const
{
    if (on)
        on->setChecked(true);
    if (off && off->isChecked()) {
        // Qt does not let the checked button of an exclusive group be unchecked from code, so
        // exclusivity is lifted for the moment of the change and then restored.
        off->setAutoExclusive(false);
        off->setChecked(false);
        off->setAutoExclusive(true);
    }
}

void TransportFrame::clearRadios(std::initializer_list<const char *> names) const
{
    for (const char *name : names)
        setChecked(nullptr, c<QRadioButton>(name));
}

void TransportFrame::fillTemplates()
{
    // The templates are a short registry: every one is offered, by its name and its trip.
    auto *box = c<QComboBox>("MODELLO");
    Table *t = dm_->TblModelli;
    if (!box || !t->isActive())
        return;
    // The list is rebuilt from nothing, so a second call gives no duplicates.
    box->clear();
    const int name = t->fieldByName(QStringLiteral("identificativo"))->index();
    const int trip = t->fieldByName(QStringLiteral("viaggio"))->index();
    const int id = t->fieldByName(QStringLiteral("id"))->index();
    // The id travels as item data; chooseTemplate finds the template by it, so two templates with
    // the same text stay distinct.
    for (int r = 0; r < t->loadedCount(); ++r)
        box->addItem(t->loadedValue(r, name).toString().trimmed() + QStringLiteral(" - ")
                         + t->loadedValue(r, trip).toString().trimmed(),
                     t->loadedValue(r, id));
    // An empty combo box selects the first item added to it; without this line the frame would
    // open with a template shown that nobody chose.
    box->setCurrentIndex(-1);
}

// Connects the controls once, from the constructor; a second call would make the handlers run
// twice. Pointers are looked up here and captured, so the controls must live as long as the frame.
void TransportFrame::wire()
{
    ServiceFrameCommon *cm = common_;
    const bool ambulance = kind_ == TransportKind::Ambulance;
    const QList<const char *> cleaned = ambulance ? QList<const char *>{"CENTRALINO", "CS", "AUTISTA", "MILITE", "MILITE2"}
                                                  : QList<const char *>{"AUTISTA", "MILITE", "CENTRALINO"};
    for (const char *name : cleaned)
        cm->CleanComboBox(c<QComboBox>(name));
    auto *mezzo = c<QComboBox>("MEZZO");
    cm->onChoice(mezzo, [cm, mezzo] { cm->MEZZOClick(mezzo); });
    if (auto *b = c<QAbstractButton>("SpeedButton15"))
        onClicked(b, [cm] { cm->SpeedButton15Click(); });
    LookupKeys::install(c<QComboBox>("MODELLO"));
    ElidedValue::install(c<QComboBox>("MODELLO"));
    if (auto *box = c<QComboBox>("MODELLO"))
        connect(box, &QComboBox::activated, this, [this](int index) { guard([&] { chooseTemplate(index); }); });

    onClicked(c<QAbstractButton>("rdiFromIndirizzo"), [this] { rdiFromIndirizzoClick(); });
    onClicked(c<QAbstractButton>("rdiFromOspedale"), [this] { rdiFromOspedaleClick(); });
    onClicked(c<QAbstractButton>("rdiToIndirizzo"), [this] { rdiToIndirizzoClick(); });
    onClicked(c<QAbstractButton>("rdiToOspedale"), [this] { rdiToOspedaleClick(); });

    QWidget *bolla = c("BOLLA");
    // Only the disabled-transport kind moves the focus on to BOLLA after an origin is picked; for
    // the others null leaves the focus where it is.
    QWidget *afterOrigin = kind_ == TransportKind::Disabled ? bolla : nullptr;
    onClicked(c<QAbstractButton>("btnOspedaliFrom"), [cm, afterOrigin] { cm->btnOspedaliFromClick(afterOrigin); });
    onClicked(c<QAbstractButton>("btnOspedaliTo"), [cm, bolla] { cm->btnOspedaliToClick(bolla); });

    auto *street = c<QLineEdit>("luogo_indirizzo");
    auto *number = c<QLineEdit>("luogo_indirizzo_civico");
    auto *toStreet = c<QLineEdit>("destinaz_indirizzo");
    auto *toNumber = c<QLineEdit>("destinaz_indrizzo_civico");
    for (QLineEdit *e : {street, number, toStreet, toNumber, c<QLineEdit>("OreFermo")})
        ServiceFrameCommon::upperCase(e);
    // No crossing is passed, so these places take only the street or the "N." form: "VIA ROMA" and
    // "12" give "VIA ROMA N. 12".
    const auto genLuogo = [cm, street, number] { cm->genLuogo(QStringLiteral("luogo"), street, number); };
    const auto genDestinaz = [cm, toStreet, toNumber] { cm->genLuogo(QStringLiteral("destinaz"), toStreet, toNumber); };
    // The disabled-transport frame rebuilds the places only when the house number is left.
    if (kind_ != TransportKind::Disabled) {
        cm->onLeave(street, genLuogo);
        cm->onLeave(toStreet, genDestinaz);
    }
    cm->onLeave(number, genLuogo);
    cm->onLeave(toNumber, genDestinaz);

    if (auto *b = c<QAbstractButton>("Btntrasp"))
        onClicked(b, [cm, b] { cm->BtntraspClick(b); });

    // Only in the ambulance kind do the patient radios also show or hide the second receipt.
    if (ambulance) {
        onClicked(c<QAbstractButton>("nPz1"), [this] { nPz1Click(); });
        onClicked(c<QAbstractButton>("nPz2"), [this] { nPz2Click(); });
    }
    // The lists follow what price() reads for each kind: standstill hours count only for the
    // ambulance, the escort in MILITE only for the other two. A new price component needs its
    // control added here, or a change to it would not reprice.
    const QList<const char *> repricers = ambulance ? QList<const char *>{"KM", "OreFermo", "nPz1", "nPz2"}
                                                    : QList<const char *>{"MILITE", "nPz1", "nPz2", "KM"};
    for (const char *name : repricers)
        cm->onLeave(c(name), [this] { CalcolaCosto(); });
}

// Runs last in the constructor. It sets the layout for a frame whose radios have not been touched;
// it writes no place into the row.
void TransportFrame::initialState()
{
    // Origin at an address, destination at a hospital with neither of its radios chosen.
    setShown({"luogo_ospedale_label", "luogo_ospedale", "luogo_ospedale_comune_label", "luogo_citta_ospedale",
              "btnOspedaliFrom", "luogo_debug"},
             false);
    setChecked(c<QRadioButton>("rdiFromIndirizzo"), c<QRadioButton>("rdiFromOspedale"));
    for (const char *name : kToAddress)
        setShown({name}, false);
    clearRadios({"rdiToIndirizzo", "rdiToOspedale"});
    if (QWidget *w = c("STATO"))
        w->setEnabled(false);
    if (kind_ == TransportKind::Ambulance) {
        if (typeCode() == 7) // always one patient
            setShown({"nPz1", "nPz2", "lblPazienti"}, false);
        setShown({"labelBolla2pz", "bolla2pz"}, false);
        // price() reads this text as a number and throws if it cannot, so it needs a value before
        // the first CalcolaCosto below.
        if (auto *hours = c<QLineEdit>("OreFermo"))
            hours->setText(QStringLiteral("0"));
    }
    CalcolaCosto();
}

// Swaps only what is shown. luogo and luogo_citta keep their values until an edit is left, a
// hospital is picked or a template is copied.
void TransportFrame::rdiFromIndirizzoClick()
{
    for (const char *name : kFromAddress)
        setShown({name}, true);
    setShown({"luogo_ospedale_label", "luogo_ospedale", "luogo_ospedale_comune_label", "luogo_citta_ospedale",
              "btnOspedaliFrom"},
             false);
    if (QWidget *w = c("STATO"))
        w->setEnabled(false);
}

// The address edits keep their text while hidden, so going back to the address shows it again.
void TransportFrame::rdiFromOspedaleClick()
{
    for (const char *name : kFromAddress)
        setShown({name}, false);
    setShown({"luogo_ospedale_label", "luogo_ospedale", "luogo_ospedale_comune_label", "luogo_citta_ospedale",
              "btnOspedaliFrom"},
             true);
}

void TransportFrame::rdiToIndirizzoClick()
{
    setShown({"destinaz_ospedale_label", "destinaz_ospedale", "destinaz_ospedale_comune_label",
              "destinaz_citta_ospedale", "btnOspedaliTo"},
             false);
    for (const char *name : kToAddress)
        setShown({name}, true);
}

void TransportFrame::rdiToOspedaleClick()
{
    setShown({"destinaz_ospedale_label", "destinaz_ospedale", "destinaz_ospedale_comune_label",
              "destinaz_citta_ospedale", "btnOspedaliTo"},
             true);
    for (const char *name : kToAddress)
        setShown({name}, false);
}

// The radios are set explicitly, so exactly one is checked even if they do not exclude each other;
// price() looks only at nPz2.
void TransportFrame::nPz1Click()
{
    setChecked(c<QRadioButton>("nPz1"), c<QRadioButton>("nPz2"));
    common_->nPz1Click();
}

void TransportFrame::nPz2Click()
{
    setChecked(c<QRadioButton>("nPz2"), c<QRadioButton>("nPz1"));
    common_->nPz2Click();
}

// An index below zero or a template no longer found changes nothing, and an earlier choice stays
// in force.
void TransportFrame::chooseTemplate(int index)
{
    auto *box = c<QComboBox>("MODELLO");
    if (!box || index < 0)
        return;
    // Besides checking that the template exists, this makes it the current row, which
    // CopyFromModel, setTransportedPerson and CalcolaCosto all read.
    if (!dm_->TblModelli->locate(QStringLiteral("id"), box->itemData(index)))
        return;
    templateChosen_ = true;
    CopyFromModel();
}

// Overwrites the service row from the current template. The steps run in this order because the
// copying puts the row in edit, and CalcolaCosto at the end does nothing for a row that is not.
void TransportFrame::CopyFromModel()
{
    Table *m = dm_->TblModelli;
    if (!m->isActive() || m->isEmpty())
        return;
    auto tpl = [m](const char *column) { return m->fieldByName(QString::fromLatin1(column)); };

    // 1. Modes: the outward trip starts at an address and ends at a hospital; any other the reverse.
    if (tpl("viaggio")->asString() == QStringLiteral("ANDATA")) {
        // Checking a radio from code sends no clicked signal, so the layout methods are called
        // directly.
        rdiFromIndirizzoClick();
        rdiToOspedaleClick();
        setChecked(c<QRadioButton>("rdiFromIndirizzo"), c<QRadioButton>("rdiFromOspedale"));
        setChecked(c<QRadioButton>("rdiToOspedale"), c<QRadioButton>("rdiToIndirizzo"));
    } else {
        rdiFromOspedaleClick();
        rdiToIndirizzoClick();
        setChecked(c<QRadioButton>("rdiFromOspedale"), c<QRadioButton>("rdiFromIndirizzo"));
        setChecked(c<QRadioButton>("rdiToIndirizzo"), c<QRadioButton>("rdiToOspedale"));
    }

    // 2. The template's columns, empty ones included.
    const std::pair<const char *, const char *> copied[] = {
        {"cliente", "richiedente"}, {"luogo", "luogo"},         {"luogo_citta", "luogo_citta"},
        {"motivo", "motivo"},       {"destinaz", "destinaz"},   {"destinaz_citta", "destinaz_citta"},
        {"km", "km"},               {"ora_fine", "ora_fine"},   {"ora_serv", "ora_serv"}};
    for (const auto &[column, source] : copied)
        common_->setColumn(QString::fromLatin1(column), tpl(source)->value());
    // Copied even when no person follows. If the template has an address, copyTemplatePrice below
    // goes over the cost again and replaces a zero with the tariff.
    if (kind_ == TransportKind::Disabled)
        common_->setColumn(QStringLiteral("costo"), tpl("costo")->value());
    // The street edit takes the place whole: "VIA ROMA N. 12" with an empty number edit composes
    // to the same text when the edit is left. A Null place leaves the edit as it was.
    if (!tpl("luogo")->isNull())
        if (auto *e = c<QLineEdit>("luogo_indirizzo"))
            e->setText(tpl("luogo")->asString());
    if (!tpl("destinaz")->isNull())
        if (auto *e = c<QLineEdit>("destinaz_indirizzo"))
            e->setText(tpl("destinaz")->asString());

    // 3. A template that needs no receipt says so with its flag.
    const bool noReceipt = tpl("bolla")->asString().trimmed().compare(QStringLiteral("TRUE"), Qt::CaseInsensitive) == 0;
    // The flag is read without regard to case or outer spaces, so "true " gives "0000". Any other
    // value empties the receipt number, even one already entered.
    common_->setColumn(QStringLiteral("bolla"), noReceipt ? QVariant(QStringLiteral("0000")) : QVariant());

    // 4. and 5. The person carried, and the price.
    if (!tpl("indirizzo")->isNull()) {
        setTransportedPerson();
        if (kind_ != TransportKind::Ambulance)
            copyTemplatePrice();
    }
    if (kind_ == TransportKind::Ambulance)
        copyTemplatePrice();
}

void TransportFrame::setTransportedPerson()
{
    Table *m = dm_->TblModelli;
    Table *persons = dm_->TblTrasport;
    // The row in hand is given up first, then the pending changes, so that choosing a second
    // template replaces the person of the first instead of adding another.
    persons->cancel();
    persons->cancelUpdates();
    persons->append();
    try {
        const QVariant name = m->value(QStringLiteral("nominativo"));
        persons->setValue(QStringLiteral("socio"), 0);
        // Only a Null name gets the placeholder; an empty text is taken over as it is.
        persons->setValue(QStringLiteral("nominativo"),
                          name.isNull() ? QVariant(QStringLiteral("da inserire")) : name);
        for (const char *column : {"indirizzo", "cap", "paese"})
            persons->setValue(QString::fromLatin1(column), m->value(QString::fromLatin1(column)));
        persons->post();
    } catch (...) {
        persons->cancel(); // no half-made person stays behind
        throw;
    }
    // Counted after the post, so the new person is included.
    if (auto *b = c<QAbstractButton>("Btntrasp"))
        b->setText(ServiceFrameCommon::transportedCaption(persons->recordCount()));
}

// Only a cost of exactly 0 calls for the tariff: 45 is copied as 45, Null is copied as Null, and 0
// leads to CalcolaCosto, which applies the same test.
void TransportFrame::copyTemplatePrice()
{
    Field *cost = dm_->TblModelli->fieldByName(QStringLiteral("costo"));
    if (cost->isNull() || cost->asFloat() != 0)
        common_->setColumn(QStringLiteral("costo"), cost->value());
    else
        CalcolaCosto();
}

// Computes the price without writing it. If the type has no price row, the rates all stay 0 and so
// does the total.
double TransportFrame::price() const
{
    double fixed = 0, perKm = 0, escort = 0, second = 0, standstill = 0;
    {
        // The price row is read on every run: a price changed in the settings applies at once.
        Query *q = dm_->qryCosto;
        // Closed first so that the new type code takes effect when the query is opened again.
        q->close();
        q->setParam(QStringLiteral("codiceserv"), typeCode());
        q->open();
        if (!q->isEmpty()) {
            fixed = q->fieldByName(QStringLiteral("costo_fisso"))->asFloat();
            perKm = q->fieldByName(QStringLiteral("costo_km"))->asFloat();
            escort = q->fieldByName(QStringLiteral("accompagnatore"))->asFloat();
            second = q->fieldByName(QStringLiteral("secondo_trasportato"))->asFloat();
            standstill = q->fieldByName(QStringLiteral("fermo_macchina"))->asFloat();
        }
        q->close();
    }
    Table *s = dm_->TblServizi;
    const int km = s->fieldByName(QStringLiteral("km"))->asInteger();
    // Any value in milite counts as an escort; who it is does not matter.
    const bool withEscort = !s->fieldByName(QStringLiteral("milite"))->isNull();
    auto *two = c<QRadioButton>("nPz2");
    const bool secondPatient = two && two->isChecked();

    double total = fixed;
    switch (kind_) {
    case TransportKind::Plain:
        // Every kilometre is charged. With 10 fixed, 0.50 per km and 5 for the escort, 20 km with
        // an escort cost 10 + 10 + 5 = 25.
        if (km > 0)
            total += km * perKm;
        if (withEscort)
            total += escort;
        if (secondPatient)
            total += second;
        break;
    case TransportKind::Disabled:
        // The fixed price covers the first 10 km: 10 km add nothing, 12 km add two.
        if (km > 10)
            total += (km - 10) * perKm;
        if (withEscort)
            total += escort;
        if (secondPatient)
            total += second;
        break;
    case TransportKind::Ambulance: {
        const QString text = c<QLineEdit>("OreFermo") ? c<QLineEdit>("OreFermo")->text().trimmed() : QStringLiteral("0");
        bool ok = false;
        const double hours = readNumber(text, &ok);
        // Thrown for type 7 as well as type 5, so an unreadable number of hours stops the pricing
        // before a cost is written.
        if (!ok)
            throw Error(QStringLiteral("'%1' non è un valore in virgola mobile valido").arg(text));
        // Type 5 charges the distance beyond 15 km and the second patient; type 7 pays neither.
        // With 30 fixed, 1 per km, 10 for the second and 20 per hour, 18 km, two patients and 1.5
        // hours cost 30 + 3 + 10 + 30 = 73 for type 5 and 60 for type 7.
        if (typeCode() == 5) {
            if (km > 15)
                total += (km - 15) * perKm;
            if (secondPatient)
                total += second;
        }
        if (hours != 0)
            total += hours * standstill;
        break;
    }
    }
    return total;
}

// A row that is only being browsed keeps its stored cost, so opening a saved service does not
// reprice it.
void TransportFrame::CalcolaCosto()
{
    Table *s = dm_->TblServizi;
    if (!s->isEditing())
        return;
    // Worked out before the template is looked at, so unreadable standstill hours are reported
    // even when the template's price would stay.
    const double total = price();
    // A price of the chosen template's own stays; before any choice the tariff always prices.
    if (templateChosen_) {
        Table *m = dm_->TblModelli;
        Field *cost = m->isActive() && !m->isEmpty() ? m->fieldByName(QStringLiteral("costo")) : nullptr;
        // The tariff goes on only for a template cost of exactly 0. A cost of 45 stays, a Null
        // cost stays empty, and so does the present cost if the template row is gone.
        if (!cost || cost->isNull() || cost->asFloat() != 0)
            return;
    }
    s->setValue(QStringLiteral("costo"), total);
}

} // namespace reg
