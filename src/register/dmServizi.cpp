/*
 * Builds the datasets one service form works on and controls when they are opened and closed. The
 * constructor creates the tables and queries on the main module's connection, gives each a
 * DataSource child that dataSource() can find by name, and registers the lookup lists with
 * `lists`. OpenDatasets then opens the working sets and has the lists read; CloseDatasets closes
 * what belongs to this module. The active staff query may be shared with other forms, so reading
 * and closing it follow rules of their own.
 */
#include "register/dmServizi.h"

#include "frame/Schema.h"
#include "frame/dmMod.h"
#include "platform/LookupLists.h"

namespace reg {

using namespace platform;

TdmdServizi::TdmdServizi(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("dmdServizi"));
    Connection *db = frame::ModServ ? frame::ModServ->Database : nullptr;
    // The first name becomes the dataset's own, the second picks the column description from the
    // schema. `db` is null when there is no main module, yet the datasets are still created, so
    // the pointers are set either way.
    auto table = [&](const char *name, const char *tableName) {
        return new Table(db, QString::fromLatin1(name), schema::table(QString::fromLatin1(tableName)), this);
    };
    auto query = [&](const char *name, const QString &sql = QString()) {
        auto *q = new Query(db, QString::fromLatin1(name), this);
        q->setSql(sql);
        return q;
    };
    // No pointer is kept here: the object lives as a child of the module and is reached again only
    // by its name.
    auto source = [this](const char *name, Dataset *ds) { new DataSource(QString::fromLatin1(name), ds, this); };

    TblServizi = table("TblServizi", "servizi");
    TblServizi->setCachedUpdates(true);
    TblServizi->setUpdateMode(UpdateMode::WhereChanged);
    TblServizi->setFetchOnOpen(false); // the form only inserts its new service: read nothing
    source("DsrServizi", TblServizi);

    TblTrasport = table("TblTrasport", "trasport");
    TblTrasport->setCachedUpdates(true);
    TblTrasport->setUpdateMode(UpdateMode::WhereChanged);
    TblTrasport->setOrderBy({QStringLiteral("num")});
    // Ties the persons to the service row through `num` on both sides, so TblServizi has to be
    // created before this line.
    TblTrasport->setMaster(TblServizi, QStringLiteral("num"), QStringLiteral("num"));
    source("DsrTrasport", TblTrasport);

    TblTipo_serv = table("TblTipo_serv", "tipo_serv");
    TblTipo_serv->setOrderBy({QStringLiteral("tiposerv")});
    TblTipo_serv->setReadOnly(true);
    source("DsrTipo_serv", TblTipo_serv);

    TblStato = table("TblStato", "stato");
    TblStato->setOrderBy({QStringLiteral("statobolla")});
    TblStato->setReadOnly(true);
    source("dsrStato", TblStato);

    TblPark = table("TblPark", "park");
    TblPark->setOrderBy({QStringLiteral("cod_auto")});
    TblPark->setReadOnly(true);
    source("DsrPark", TblPark);

    TblModoPart = table("TblModoPart", "modpart");
    TblModoPart->setCachedUpdates(true);
    source("DsrModoPart", TblModoPart);

    // The active staff list is the main module's, shared by every service form (without a main
    // module there is no connection: a stand-in that cannot open).
    qryVolActive = frame::ModServ ? frame::ModServ->qryVolActive : query("qryVolActive");
    source("DsrVolActive", qryVolActive);

    TblMod_error = table("TblMod_error", "mod_error");
    TblMod_error->setReadOnly(true);
    source("DsrMod_error", TblMod_error);

    // This query and QryFind start with empty SQL; their text must be set before they are opened.
    qrySequence = query("qrySequence");
    source("DsrSequence", qrySequence);
    QryFind = query("QryFind");
    source("DsrQryFind", QryFind);

    tblCliente = table("tblCliente", "cliente"); // not cached: a new client is written at once
    source("DsrCliente", tblCliente);

    // The pattern finds 118 anywhere in the name: "Centrale 118 Nord" is listed, "Centrale 11" is
    // not.
    QrySelectConv = query("QrySelectConv", QStringLiteral("select cod, ragsoc from cliente where ragsoc like '%118%'"));
    QrySelectConv->setParamCheck(false);
    QrySelectConv->setReadOnly(true);
    source("DsrConvenzioni", QrySelectConv);

    qryMezziActive = query("qryMezziActive",
                           QStringLiteral("select id, mezzo, ora_fine, operativa, posizione from oraridispo where operativa=1"));
    qryMezziActive->setCachedUpdates(true);
    // The rows come from free SQL text, so the table to write to is named here, and its column
    // descriptions are taken from the same table below.
    qryMezziActive->setUpdateTable(QStringLiteral("oraridispo"));
    qryMezziActive->setUpdateMode(UpdateMode::WhereAll); // found by the five columns as they were read
    qryMezziActive->setFieldInfo(schema::table(QStringLiteral("oraridispo")).fields);
    source("dsrMezziActive", qryMezziActive);

    // `codiceserv` needs a value before each opening, and OpenDatasets leaves this query out.
    qryCosto = query("qryCosto", QStringLiteral("select * from costo where cod=:codiceserv"));
    source("dsrCosto", qryCosto);

    TblModelli = table("TblModelli", "modelli");
    TblModelli->setCachedUpdates(true);
    TblModelli->setUpdateMode(UpdateMode::WhereChanged);
    TblModelli->setOrderBy({QStringLiteral("id")});
    source("DsrModelli", TblModelli);

    TblOspedali = table("TblOspedali", "ospedali");
    TblOspedali->setCachedUpdates(true);
    TblOspedali->setUpdateMode(UpdateMode::WhereChanged);
    TblOspedali->setOrderBy({QStringLiteral("id")});
    source("DsrOspedali", TblOspedali);

    lists = new LookupLists(this);
    // Staff get their own reader because the query may belong to the main module; the lists below
    // are added without one.
    lists->addList(qryVolActive, [this] { ReadActiveStaff(); });
    for (Dataset *list : {static_cast<Dataset *>(TblTipo_serv), static_cast<Dataset *>(tblCliente),
                          static_cast<Dataset *>(QrySelectConv), static_cast<Dataset *>(TblStato),
                          static_cast<Dataset *>(TblPark), static_cast<Dataset *>(TblOspedali),
                          static_cast<Dataset *>(TblMod_error), static_cast<Dataset *>(TblModoPart),
                          static_cast<Dataset *>(TblModelli)})
        lists->addList(list);
    if (frame::ModServ)
        lists->addList(frame::ModServ->TblColonnine); // the 118 frame's posts

    DataModuleCreate();
}

// Runs last in the constructor and reads the owner's object name once, so the owner must be named
// beforehand: an owner called "frm1" gives "dm_frm1". Without an owner the name stays
// "dmdServizi".
void TdmdServizi::DataModuleCreate()
{
    if (parent())
        setObjectName(QStringLiteral("dm_") + parent()->objectName());
}

void TdmdServizi::ReadActiveStaff()
{
    // A parent other than this module means the query came from ModServ, which is why ModServ is
    // used here without a null check.
    if (qryVolActive->parent() != this)
        frame::ModServ->OpenActiveStaff(); // the shared list, as the staff are stored now
    else if (!qryVolActive->isActive())
        qryVolActive->open();
}

void TdmdServizi::OpenDatasets()
{
    // The master TblServizi is opened before its detail TblTrasport.
    for (Dataset *ds : {static_cast<Dataset *>(qryMezziActive), static_cast<Dataset *>(TblServizi),
                        static_cast<Dataset *>(TblTrasport)})
        ds->open();
    lists->readAgain();
}

void TdmdServizi::CloseDatasets()
{
    if (qryVolActive->parent() == this) // the shared list stays open for the other forms
        qryVolActive->close();
    // The datasets are named one by one, independently of `lists`: a lookup table added in the
    // constructor needs an entry here too. The main module's TblColonnine is left out, as it is
    // not this module's to close.
    for (Dataset *ds : {static_cast<Dataset *>(qryMezziActive),
                        static_cast<Dataset *>(TblServizi), static_cast<Dataset *>(TblTipo_serv),
                        static_cast<Dataset *>(TblTrasport), static_cast<Dataset *>(tblCliente),
                        static_cast<Dataset *>(TblModelli), static_cast<Dataset *>(QrySelectConv),
                        static_cast<Dataset *>(TblStato), static_cast<Dataset *>(TblPark),
                        static_cast<Dataset *>(TblOspedali), static_cast<Dataset *>(TblMod_error),
                        static_cast<Dataset *>(TblModoPart)})
        ds->close();
}

DataSource *TdmdServizi::dataSource(const QString &name) const
{
    // The match is exact, including case: "dsrStato" is found, "DsrStato" gives null.
    return findChild<DataSource *>(name, Qt::FindDirectChildrenOnly);
}

} // namespace reg
