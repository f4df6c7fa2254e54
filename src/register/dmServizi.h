#pragma once

#include "platform/Dataset.h"

#include <QObject>

namespace platform {
class LookupLists;
}

namespace reg {

// The data of one open service form: its own cursors on servizi and trasport, whose changes wait
// in the cache until the form saves them, and the lookups of the form, its frame and dialogs.
// Every dataset works over the main data module's connection.
class TdmdServizi : public QObject {
    Q_OBJECT
public:
    // The owner is the service form; the module is named "dm_" + the owner's name.
    explicit TdmdServizi(QObject *owner);

    platform::Table *TblServizi;
    platform::Table *TblTrasport;
    platform::Table *TblTipo_serv;
    platform::Table *TblStato;
    platform::Table *TblPark;
    platform::Table *TblModoPart;
    platform::Query *qryVolActive; // the main module's list, shared by every service form
    platform::Table *TblMod_error;
    platform::Query *qrySequence;
    platform::Query *QryFind;
    platform::Table *tblCliente;
    platform::Query *QrySelectConv;
    platform::Query *qryMezziActive;
    platform::Query *qryCosto;
    platform::Table *TblModelli;
    platform::Table *TblOspedali;
    // The lists above that the form, its frame and dialogs offer, the main module's standby posts
    // and the active staff; read again when the form opens, the choices made from them checked
    // when it saves.
    platform::LookupLists *lists;

    void DataModuleCreate();
    // Opens the service's cursors and brings every list to the rows stored now.
    void OpenDatasets();
    // The active staff list offers the staff as stored now (read again only when they changed).
    void ReadActiveStaff();
    void CloseDatasets();

    // The data source of this module with that name (e.g. "DsrServizi"); null when none.
    platform::DataSource *dataSource(const QString &name) const;
};

} // namespace reg
