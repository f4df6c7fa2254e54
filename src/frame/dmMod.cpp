/*
 * Sets up the program's database connection and the tables and queries that share it, and reads
 * servizi.ini into the settings that other windows use, such as the map window's address parts.
 * The constructor builds the datasets first and runs ModServCreate last, which settles the
 * connection parameters and then opens the connection. The datasets stay closed until OpenDatasets
 * or the code that uses them opens them. The list of active staff takes its own path, through a
 * follower that reads it and keeps it current. ScratchQuery lends out a shared query for one piece
 * of work and empties it afterwards.
 */
#include "frame/dmMod.h"

#include "frame/ActiveStaffFollower.h"
#include "frame/Schema.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/LookupModel.h"
#include "platform/PendingEdits.h"
#include "platform/Protect.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>

namespace frame {

// Null again once the module it points to is destroyed. A ScratchQuery made without a query of its
// own goes through this pointer, as does the map window, so a module must be in place by then.
TModServ *ModServ = nullptr;

using namespace platform;

namespace {

// Built-in connection parameters, used when servizi.ini has no DATABASE section. Only the data
// source, database, user and password mean something to our connection; the others are kept
// so that the settings dialog shows the list the operators know.
const QStringList kBuiltInParams = {
    QStringLiteral("DATABASE NAME=db_kpw_4"),     QStringLiteral("USER NAME="),
    QStringLiteral("ODBC DSN=tarvena_servizi"),   QStringLiteral("OPEN MODE=READ/WRITE"),
    QStringLiteral("SCHEMA CACHE SIZE=8"),        QStringLiteral("SQLQRYMODE="),
    QStringLiteral("LANGDRIVER="),                QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
    QStringLiteral("SCHEMA CACHE TIME=-1"),       QStringLiteral("MAX ROWS=-1"),
    QStringLiteral("BATCH COUNT=200"),            QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
    QStringLiteral("SCHEMA CACHE DIR="),          QStringLiteral("ENABLE BCD=FALSE"),
    QStringLiteral("ROWSET SIZE=20"),             QStringLiteral("BLOBS TO CACHE=64"),
    QStringLiteral("PASSWORD="),
};

// Defaults of the keys read at start-up when the file exists but lacks them.
const QString kFeedHost = QStringLiteral("https://www.soccorso118.example.it");
// Already carries a first query parameter, because the parts appended to it begin with "&". With
// the default MappaIndividua, the street VIA ROMA and the town LORMEZZO, the address ends in
// "?f=q&q=VIA%20ROMA+LORMEZZO".
const QString kDefaultMapUrl = QStringLiteral("https://maps.google.it/maps?f=q");
const QString kDefaultBaseIndirizzo = QStringLiteral("PIAZZA DEL MUNICIPIO 1");

} // namespace

QString TModServ::defaultOrariDispoSql() { return QStringLiteral("select * from oraridispo;"); }

// The module is the parent and owns the new object, so the constructor can ignore the returned
// pointer.
DataSource *TModServ::source(const char *name, Dataset *ds) { return new DataSource(QString::fromLatin1(name), ds, this); }

// The order of creation matters where one dataset refers to another: TblServizi comes before its
// detail TblTrasport, and qryVolActive before the follower that is given it.
TModServ::TModServ(const QString &appPath, QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ModServ"));
    db_ = std::make_unique<Connection>(QStringLiteral("SERV"));
    Database = db_.get();
    // Holds unless servizi.ini gives a non-empty ALIASNAME, which replaces it in ModServCreate.
    Database->setAliasName(QStringLiteral("tarvena_servizi"));
    Database->setParams(kBuiltInParams);
    AppPath = appPath;

    // The first argument is the name of the dataset object, the second selects the table's
    // definition in the schema.
    auto table = [this](const char *name, const char *table) {
        auto *t = new Table(Database, QString::fromLatin1(name), schema::table(QString::fromLatin1(table)), this);
        return t;
    };
    // The text may be left out: QryAvailable and QryFind start empty and receive their SQL when
    // they are used.
    auto query = [this](const char *name, const QString &sql = QString()) {
        auto *q = new Query(Database, QString::fromLatin1(name), this);
        q->setSql(sql);
        return q;
    };

    TblServizi = table("TblServizi", "servizi");
    TblServizi->setCachedUpdates(true);
    TblServizi->setUpdateMode(UpdateMode::WhereChanged);
    TblServizi->setWindow(100); // the register grows every day: never read it whole
    source("DsrServizi", TblServizi);

    TblTrasport = table("TblTrasport", "trasport");
    TblTrasport->setCachedUpdates(true);
    TblTrasport->setUpdateMode(UpdateMode::WhereChanged);
    TblTrasport->setOrderBy({QStringLiteral("num")});
    // Master and detail are matched on num: while service 120 is current, the transports offered
    // are those whose num is 120.
    TblTrasport->setMaster(TblServizi, QStringLiteral("num"), QStringLiteral("num"));
    source("DsrTrasport", TblTrasport);

    // The photo is carried by the table and never shown or written: the registry's windows are
    // read without it (20 photos made each window of people many times heavier to read).
    TableDef staff = schema::table(QStringLiteral("gestvol"));
    // Only this local copy loses the column, and it must do so before the table below is built
    // from it. The schema's own definition keeps the photo.
    staff.fields.removeIf([](const FieldDef &f) { return f.name == QLatin1String("foto"); });
    TblGestVol = new Table(Database, QStringLiteral("TblGestVol"), staff, this);
    TblGestVol->setCachedUpdates(true);
    TblGestVol->setUpdateMode(UpdateMode::WhereKey);
    TblGestVol->setOrderBy({QStringLiteral("id")});
    TblGestVol->setWindow(20); // the staff registry may hold many thousands of people
    // Lets DatasetBeforeClose veto a close, so closing this table can end in an exception.
    // CloseDatasets and ResetSingleDataset both meet this case.
    TblGestVol->beforeClose = [this](Dataset &ds) { DatasetBeforeClose(ds); };
    source("DsrGestVol", TblGestVol);

    // The staff list: id, tessera, cognome, grado of every person, shown by name and read in
    // windows (its grid orders it by cognome; the cursor itself moves by key).
    TableDef staffList{QStringLiteral("gestvol"), {}};
    // The result of find is dereferenced at once, so each of these names must be a column of
    // gestvol in the schema.
    for (const char *col : {"id", "tessera", "cognome", "grado"})
        staffList.fields << *schema::table(QStringLiteral("gestvol")).find(QString::fromLatin1(col));
    qryVolunteerList = new Table(Database, QStringLiteral("qryVolunteerList"), staffList, this);
    qryVolunteerList->setReadOnly(true);
    qryVolunteerList->setWindow(50);
    qryVolunteerList->setFetchOnOpen(false); // its grid reads the rows; the cursor reads where it moves
    source("dtsVolunteerList", qryVolunteerList);

    QryAvailable = query("QryAvailable");
    source("DsrQryAvaible", QryAvailable);

    TblSq_feriale = table("TblSq_feriale", "sq_feriale");
    source("DsrSq_feriale", TblSq_feriale);
    TblSq_festivi = table("TblSq_festivi", "sq_festivi");
    source("dsrSq_festivi", TblSq_festivi);
    TblPosizione = table("TblPosizione", "posizione");
    TblPosizione->setOrderBy({QStringLiteral("ID_POSIZIONE")});
    source("DsrPosizione", TblPosizione);
    TblStudio = table("TblStudio", "studio");
    TblStudio->setOrderBy({QStringLiteral("studio")});
    source("DsrStudio", TblStudio);
    TblGrado = table("TblGrado", "grado");
    TblGrado->setOrderBy({QStringLiteral("ID_GRADO")});
    source("DsrGrado", TblGrado);
    TblPassword = table("TblPassword", "password");
    TblPassword->setReadOnly(true);
    source("dsrPassword", TblPassword);

    QryFind = query("QryFind");
    source("DsrQryFind", QryFind);

    // A second dataset over the table that qryOrariDispo reads. The source DsrOrariDispo is
    // attached to the query, not to this one.
    TblOrariDispo = table("TblOrariDispo", "oraridispo");
    TblOrariDispo->setCachedUpdates(true);
    TblOrariDispo->setUpdateMode(UpdateMode::WhereChanged);
    TblOrariDispo->setOrderBy({QStringLiteral("id")});
    TblOrariDispo->setWindow(200);

    qryOrariDispo = query("qryOrariDispo", defaultOrariDispoSql());
    qryOrariDispo->setParamCheck(false);
    qryOrariDispo->setCachedUpdates(true);
    qryOrariDispo->setFieldInfo(schema::table(QStringLiteral("oraridispo")).fields);
    // The three statements are the update, the insert and the delete. OLD_id is the id the row had
    // when it was read, so the row is found by its stored key. The insert names no id and leaves
    // it to the server. The update does not write giorno: a stored row keeps the day it was
    // inserted with.
    qryOrariDispo->setUpdateSql(
        {QStringLiteral("update oraridispo set mezzo = :mezzo, ora_inizio = :ora_inizio, ora_fine = :ora_fine, "
                        "convenzione = :convenzione, operativa = :operativa, posizione = :posizione where id = :OLD_id"),
         QStringLiteral("insert into oraridispo (giorno, mezzo, convenzione, operativa, posizione, ora_inizio, ora_fine) "
                        "values (:giorno, :mezzo, :convenzione, :operativa, :posizione, :ora_inizio, :ora_fine)"),
         QStringLiteral("delete from oraridispo where id = :OLD_id")});
    source("DsrOrariDispo", qryOrariDispo);

    TblPark = table("TblPark", "park");
    TblPark->setCachedUpdates(true);
    TblPark->setUpdateMode(UpdateMode::WhereKey);
    TblPark->setOrderBy({QStringLiteral("id")});
    source("DsrPark", TblPark);

    // One row for each operative shift, not for each vehicle: a vehicle with three operative rows
    // in oraridispo appears three times, and one with none does not appear.
    qryMezziActive = query("qryMezziActive",
                           QStringLiteral("select giorno,mezzo,ora_inizio,ora_fine,operativa,convenzione,targa,posizione "
                                          "from park join oraridispo on oraridispo.mezzo = park.cod_auto where "
                                          "operativa=1 order by giorno"));
    qryMezziActive->setCachedUpdates(true);
    qryMezziActive->setReadOnly(true);
    source("dsrMezziActive", qryMezziActive);

    TblColonnine = table("TblColonnine", "colonnine");
    TblColonnine->setCachedUpdates(true);
    source("DsrColonnine", TblColonnine);

    // Services marked as deleted are not filtered out; the deleted column comes along so that the
    // reader can tell them apart.
    qryLast10Service = query("qryLast10Service",
                             QStringLiteral("select num, data_serv, ora_serv, tipo, cliente, num118, motivo, trasp_a, "
                                            "stato, trasp_r, deleted from servizi order by num desc limit 0,15"));
    qryLast10Service->setReadOnly(true);
    source("dsrLast10Service", qryLast10Service);

    TblModelli = table("TblModelli", "modelli");
    TblModelli->setCachedUpdates(true);
    TblModelli->setUpdateMode(UpdateMode::WhereChanged);
    TblModelli->setOrderBy({QStringLiteral("id")});
    source("DsrModelli", TblModelli);

    tblCliente = table("tblCliente", "cliente");
    tblCliente->setCachedUpdates(true);
    source("DsrCliente", tblCliente);

    TblOspedali = table("TblOspedali", "ospedali");
    TblOspedali->setCachedUpdates(true);
    TblOspedali->setUpdateMode(UpdateMode::WhereChanged);
    TblOspedali->setOrderBy({QStringLiteral("id")});
    source("DsrOspedali", TblOspedali);

    TblCosto = table("TblCosto", "costo");
    TblCosto->setCachedUpdates(true);
    TblCosto->setUpdateMode(UpdateMode::WhereKey);
    TblCosto->setOrderBy({QStringLiteral("id")});
    for (const char *money : {"costo_fisso", "costo_km", "secondo_trasportato", "fermo_macchina", "accompagnatore"}) {
        // Whole euros without leading zeros ("€ 1,10", "€ 1.500,00"), as the price list reads.
        TblCosto->fieldByName(QString::fromLatin1(money))->setDisplayFormat(QStringLiteral("€ #,##0.00"));
        // The text being edited carries neither the euro sign nor the thousands separators of the
        // display format.
        TblCosto->fieldByName(QString::fromLatin1(money))->setEditFormat(QStringLiteral("0.00"));
    }
    TblCosto->fieldByName(QStringLiteral("sconto_soci"))->setDisplayFormat(QStringLiteral("#0 %"));
    source("DsrCosto", TblCosto);

    TblSoci = table("TblSoci", "soci");
    TblSoci->setCachedUpdates(true);
    TblSoci->setOrderBy({QStringLiteral("ID_SOCIO")});
    TblSoci->setWindow(200);
    source("DsrSoci", TblSoci);

    // People of the same name in the order of their ids: a list followed change by change
    // (OpenActiveStaff) puts each person where the server's order has them.
    qryVolActive = query("qryVolActive",
                         QStringLiteral("SELECT id, cognome\nFROM gestvol WHERE dimiss=0 AND aspett=0\nORDER BY cognome, id"));
    qryVolActive->setReadOnly(true);
    qryVolActive->setFieldInfo(schema::table(QStringLiteral("gestvol")).fields); // the width of cognome
    new LookupModel(qryVolActive, QStringLiteral("cognome"), QStringLiteral("cognome"));
    staffFollower_ = std::make_unique<ActiveStaffFollower>(Database, qryVolActive, this);

    // The connection is opened in here. Code that runs later can still find it closed, which is
    // why ReadActiveStaffAhead asks Database->isOpen() first.
    guard([this] { ModServCreate(); });
}

TModServ::~TModServ()
{
    // Another module may have taken over the global pointer by now; it is cleared only when it
    // still points to this one.
    if (ModServ == this)
        ModServ = nullptr;
}

// Settles the program's folder, the locale and the settings, and opens the connection as the last
// step, since the alias, driver and parameters must be known by then. A failed opening therefore
// leaves the settings already read.
void TModServ::ModServCreate()
{
    Versione = QStringLiteral("4.5");
    if (AppPath.isEmpty())
        AppPath = QCoreApplication::applicationDirPath();
    // File names are appended to AppPath without a separator: "/opt/serv" becomes "/opt/serv/",
    // and the settings file "/opt/serv/servizi.ini".
    if (!AppPath.endsWith(u'/'))
        AppPath += u'/';
    IniFile = AppPath + QStringLiteral("servizi.ini");

    // Dates "dd/mm/yyyy", times "hh.mm", no currency symbol: the program formats with these.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));

    const platform::IniFile ini(IniFile);
    // Without the file the built-in alias and parameters are used. The return also skips the
    // settings below, which keep their initial values.
    if (!ini.exists()) {
        Database->open();
        return;
    }
    // An alias takes precedence: DRIVERNAME is read only when ALIASNAME is empty or absent.
    const QString alias = ini.readString(QStringLiteral("ALIAS"), QStringLiteral("ALIASNAME"));
    if (!alias.isEmpty()) {
        Database->setAliasName(alias);
    } else {
        const QString driver = ini.readString(QStringLiteral("DRIVER"), QStringLiteral("DRIVERNAME"));
        if (!driver.isEmpty())
            Database->setDriverName(driver);
    }
    if (Database->aliasName().isEmpty() && Database->driverName().isEmpty())
        throw Error(QStringLiteral("Alias o driver per il database non impostati."));
    // The section replaces the built-in list as a whole; a parameter it lacks is not filled in
    // from kBuiltInParams.
    if (ini.hasSection(QStringLiteral("DATABASE"))) {
        QStringList params = ini.readSectionValues(QStringLiteral("DATABASE"));
        for (QString &kv : params) {
            // Splits at the first "=", so a value may itself contain one: for "PASSWORD=ab=cd" eq
            // is 8, the key part kept is "PASSWORD=" and "ab=cd" goes to unprotectOrSame. The key
            // is compared without regard to case or surrounding blanks.
            const int eq = kv.indexOf(u'=');
            if (kv.left(eq).trimmed().compare(QStringLiteral("PASSWORD"), Qt::CaseInsensitive) == 0)
                kv = kv.left(eq + 1) + unprotectOrSame(kv.mid(eq + 1));
        }
        Database->setParams(params);
    }
    auto str = [&](const char *section, const char *key, const QString &def) {
        return ini.readString(QString::fromLatin1(section), QString::fromLatin1(key), def);
    };
    // The fallback is a text because it goes through the same conversion as a value from the file.
    FeedRss = strToBool(str("FEED", "FEEDRSS", QStringLiteral("True")));
    FeedUrlOspedali = str("FEED", "OSPEDALI", kFeedHost + QStringLiteral("/rss/118Ospedali.xml"));
    FeedUrlTraffico = str("FEED", "TRAFFICO", kFeedHost + QStringLiteral("/rss/118Traffico.xml"));
    FeedUrlNews = str("FEED", "NEWS", kFeedHost + QStringLiteral("/rss/118News.xml"));
    MotiviFile = str("OPTIONS", "MOTIVI", QStringLiteral("MOTIVI.TXT"));
    AutoComplete = strToBool(str("OPTIONS", "AUTOCOMPLETE", QStringLiteral("False")));
    SiglaAssociazione = str("OPTIONS", "SIGLA ASSOCIAZIONE", QString());
    BaseComune = str("MAPPE", "BASE_COMUNE", QStringLiteral("LORMEZZO"));
    BaseIndirizzo = str("MAPPE", "BASE_INDIRIZZO", kDefaultBaseIndirizzo);
    // The map window joins these parts as they stand, so each brings its own "&" and "=". A route
    // is MappaUrl, MappaPartenza, the start, MappaDestinazione and the destination, in that order.
    MappaCoor = str("MAPPE", "MAPPA_COOR", QStringLiteral("&sll="));
    MappaPartenza = str("MAPPE", "MAPPA_PARTENZA", QStringLiteral("&saddr="));
    MappaDestinazione = str("MAPPE", "MAPPA_DESTINAZIONE", QStringLiteral("&daddr="));
    MappaIndividua = str("MAPPE", "MAPPA_INDIVIDUA", QStringLiteral("&q="));
    MappaUrl = str("MAPPE", "MAPPA_URL", kDefaultMapUrl);
    Database->open();
}

// The tables that are opened and closed together, in this order, with the master TblServizi ahead
// of its detail TblTrasport. The queries are not among them.
QList<Dataset *> TModServ::sharedDatasets() const
{
    return {TblServizi, TblTrasport, TblGestVol, TblPosizione, TblSq_feriale, TblSq_festivi, TblStudio, TblPassword,
            TblOrariDispo, TblPark, TblColonnine, TblModelli, TblOspedali, TblCosto, TblSoci, TblGrado};
}

void TModServ::OpenDatasets()
{
    for (Dataset *ds : sharedDatasets())
        ds->open();
}

// TblGestVol may refuse to close while it is being edited. The exception then ends the loop, and
// the datasets after it stay open.
void TModServ::CloseDatasets()
{
    for (Dataset *ds : sharedDatasets())
        ds->close();
    qryVolActive->close();
}

// Serves both the first reading of the list and later refreshes, so it may be called whether or
// not qryVolActive is open.
void TModServ::OpenActiveStaff()
{
    staffFollower_->bringUpToDate();
}

void TModServ::ReadActiveStaffAhead()
{
    // A list already open needs no early reading, and a closed connection is not to be opened from
    // here.
    if (qryVolActive->isActive() || !Database->isOpen())
        return;
    try {
        OpenActiveStaff();
    } catch (const std::exception &) {
        // The first service form reads the list again and reports what fails.
    }
}

// A list that is not open needs no refresh: it is read when it is first asked for.
void TModServ::ActiveStaffChanged()
{
    if (qryVolActive->isActive())
        OpenActiveStaff();
}

// Reads the rows again from the server. If the close is refused, the exception comes before the
// open and the dataset stays as it was.
void TModServ::ResetSingleDataset(Dataset *ds)
{
    ds->close();
    ds->open();
}

// Only prepares the query; the caller opens it. Two of these must not overlap on the same query,
// because the second replaces the text of the first and its end empties the query for both.
ScratchQuery::ScratchQuery(const QString &sql, Query *query) : q_(query ? query : ModServ->QryFind)
{
    q_->close();
    q_->clearSql();
    q_->setSql(sql);
}

// Also runs when an exception leaves the scope, so the shared query is handed back closed and
// without text. Rows have to be read before this point.
ScratchQuery::~ScratchQuery()
{
    q_->close();
    q_->clearSql();
}

// Runs before TblGestVol closes. abortSilently leaves by an exception, and that is what stops the
// close.
void TModServ::DatasetBeforeClose(Dataset &ds)
{
    if (refuseCloseWhilePending(ds.isEditing()))
        abortSilently();
}

} // namespace frame
