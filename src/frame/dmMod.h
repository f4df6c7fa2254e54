#pragma once

#include "platform/Connection.h"
#include "platform/Dataset.h"

#include <QObject>

#include <memory>

namespace frame {

class ActiveStaffFollower;

// The main data module: the one connection, the datasets shared by every form, and the settings
// read from servizi.ini at start-up.
class TModServ : public QObject {
    Q_OBJECT
public:
    // `appPath` is the program's folder (ending with a separator); empty means the executable's.
    explicit TModServ(const QString &appPath = QString(), QObject *parent = nullptr);
    ~TModServ() override;

    // Settings and state, in the order the program keeps them.
    QString AppPath;
    QString IniFile;
    QString PasswordSection;
    bool PasswordOk = false;
    bool AutoComplete = false;
    bool FeedRss = false;
    QString MotiviFile;
    QString FeedUrlOspedali;
    QString FeedUrlTraffico;
    QString FeedUrlNews;
    QString MappaIndividua;
    QString MappaPartenza;
    QString MappaDestinazione;
    QString MappaUrl;
    QString MappaCoor;
    QString BaseIndirizzo;
    QString BaseComune;
    QString Versione;
    QString SiglaAssociazione;

    platform::Connection *Database;

    platform::Table *TblServizi;
    platform::Table *TblTrasport;
    platform::Table *TblGestVol;
    platform::Table *qryVolunteerList;
    platform::Query *QryAvailable;
    platform::Table *TblSq_feriale;
    platform::Table *TblSq_festivi;
    platform::Table *TblPosizione;
    platform::Table *TblStudio;
    platform::Table *TblGrado;
    platform::Table *TblPassword;
    platform::Query *QryFind;
    platform::Table *TblOrariDispo;
    platform::Query *qryOrariDispo;
    platform::Table *TblPark;
    platform::Query *qryMezziActive;
    platform::Table *TblColonnine;
    platform::Query *qryLast10Service;
    platform::Table *TblModelli;
    platform::Table *tblCliente;
    platform::Table *TblOspedali;
    platform::Table *TblCosto;
    platform::Table *TblSoci;
    // The active staff that the crew lookups of every service form offer, shown through one
    // shared model; brought up to the staff stored when a service form or its cancellation dialog
    // opens, or the staff registry writes (OpenActiveStaff).
    platform::Query *qryVolActive;

    // Reads the settings and opens the connection; run once by the constructor, which reports a
    // failure in the standard error box and carries on.
    void ModServCreate();
    void OpenDatasets();
    void CloseDatasets();
    void ResetSingleDataset(platform::Dataset *ds);
    // Opens the active staff list, or brings it up to the active staff stored now (changed by this
    // or another workstation): only the people changed since it was read are read, so that a list
    // of many thousands is not read again for a few changes (ActiveStaffFollower).
    void OpenActiveStaff();
    // The list read before any service form wants it, while the operator looks at the main
    // window just painted: the session's first form then only follows the changes since. A list
    // already open is left alone; a failure is left for the form, which reads it and says why.
    void ReadActiveStaffAhead();
    // The staff registry wrote: an open active staff list follows.
    void ActiveStaffChanged();
    void DatasetBeforeClose(platform::Dataset &ds);

    // The sixteen datasets opened at start-up, in their order.
    QList<platform::Dataset *> sharedDatasets() const;

    // The built-in statement of the availability query, restored by its users.
    static QString defaultOrariDispoSql();

private:
    platform::DataSource *source(const char *name, platform::Dataset *ds);
    std::unique_ptr<ActiveStaffFollower> staffFollower_;
    std::unique_ptr<platform::Connection> db_;
};

extern TModServ *ModServ;

// One borrowing of a scratch query (by default ModServ's QryFind), as every user of it must:
// the statement is set at the start, and the query is closed and its statement cleared again
// when the borrowing ends, whatever happened in between.
class ScratchQuery {
public:
    explicit ScratchQuery(const QString &sql, platform::Query *query = nullptr);
    ~ScratchQuery();
    ScratchQuery(const ScratchQuery &) = delete;
    ScratchQuery &operator=(const ScratchQuery &) = delete;
    platform::Query *operator->() const { return q_; }

private:
    platform::Query *q_;
};

} // namespace frame
