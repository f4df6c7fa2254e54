#pragma once

#include <QDate>
#include <QDialog>

namespace Ui {
class TfrmDispoMezzi;
}
class QAction;
class QRadioButton;

namespace platform {
class LookupLists;
class Query;
}

namespace registries {

// The vehicles' availability, one week at a time (Monday to Sunday): the periods in which each
// vehicle is in service, under which contract, and where it waits. Works on the main data
// module's qryOrariDispo; a new period is written by its own insert statement, a change or a
// deletion through the query's update statements, each at once. Created at start-up and shown
// modally as often as the operator asks.
class TfrmDispoMezzi : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDispoMezzi(QWidget *parent = nullptr);
    ~TfrmDispoMezzi() override;

    Ui::TfrmDispoMezzi *ui;
    // The action list aclDispo.
    QAction *acnClose;
    QAction *acnNew;
    QAction *acnModify;
    QAction *acnDelete;
    QAction *acnUndo;
    QAction *acnSave;

    void FormShow();
    void SetWeek(const QDate &day);
    void acnNewExecute();
    void acnModifyExecute();
    void acnDeleteExecute();
    void acnUndoExecute();
    void btnChiudiClick();
    void acnCloseExecute();
    // Stores a pending period; false when storing it failed (the dialog then stays open).
    bool FormCloseQuery();
    void rdiFineClick();
    void rdiSedeClick();
    void rdiColonninaClick();

    QDate monday() const { return monday_; }
    QDate sunday() const { return monday_.addDays(6); }
    static QDate mondayOf(const QDate &day);
    // A period being entered or changed.
    bool pending() const;
    // The contract chosen in grpConvenzione ("EST", "H16", "H24", "AGG"; empty when none).
    QString convenzione() const;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    platform::Query *query() const;
    void setEditing(bool editing);
    // The bound controls show the period the grid highlights; with no period, today and no end.
    void showPeriodOrToday();
    bool isNewPeriod() const; // inserted, or inserted and kept by a save that failed
    // Refuses a pending period without a vehicle or, when new, without a day.
    void checkPeriod() const;
    void showConvenzione();
    void decorateLists();
    void setColumn(const QString &column, const QVariant &value);
    QList<std::pair<QRadioButton *, QString>> contracts() const;

    QDate monday_;
    bool closing_ = false;
    platform::LookupLists *lists_; // vehicles and posts: read again at each opening, checked at each save
};

extern TfrmDispoMezzi *frmDispoMezzi;

} // namespace registries
