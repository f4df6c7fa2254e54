#pragma once

#include <QDialog>

namespace Ui {
class TfrmImpostazioni;
}
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTabWidget;
class QToolButton;

namespace platform {
class DataSource;
class Dataset;
class LookupLists;
class Table;
}

namespace frame {

// The settings dialog: the notices, autocomplete, association, web map, connection and export
// settings of servizi.ini and of the main data module, and the pages that keep the lookup tables
// (hospitals, posts, vehicles, clients) and the prices. A fresh instance for every opening.
class TfrmImpostazioni : public QDialog {
    Q_OBJECT
public:
    explicit TfrmImpostazioni(QWidget *owner = nullptr);
    ~TfrmImpostazioni() override;

    QTabWidget *PageControl1;
    QPushButton *OKBtn, *CancelBtn, *ApplyBtn;
    QLabel *Label28, *Label30;
    // Generale
    QCheckBox *rssenabled, *chkautocomp;
    QLineEdit *FeedOspedali, *Feedtraffico, *FeedNews, *FileCompletamento, *AssName, *AssSigla, *AssLogo;
    // Mappe
    QLineEdit *BASE_INDIRIZZO, *BASE_COMUNE, *MAPPEURL, *INDIVIDUA, *COORD, *PARTENZA, *DESTINAZIONE;
    // Database
    QLineEdit *dbdriver, *dbDSN, *dbname, *dbusername, *dbpassword;
    QLabel *dbexport;
    QLineEdit *dbhost, *userexport, *passwordexport, *defaultpathexport, *dbmysqldump;
    // Prezzi Servizi
    QComboBox *TIPO;
    QToolButton *CostoEdit, *CostoAnnulla, *CostoSalva;
    platform::Table *TipoServ;
    platform::DataSource *dsrTipServ;

    void SaveSettings();
    void NoAdmin();
    void EnableDialogButtons(bool enabled);
    static void AttivaGriglia(QTableView *grid);
    static void DisattivaGriglia(QTableView *grid);

    // The lookup-table pages.
    void DeleteRecord(platform::Dataset *table);
    void SaveTable(platform::Dataset *table);
    void CancelTable(platform::Dataset *table);
    static void EnsureEditState(platform::Dataset *table);
    static void ReopenTable(platform::Dataset *table);

    // The price page.
    void synclist();
    void CostoEditClick();
    void CostoAnnullaClick();
    void CostoSalvaClick();
    void EnableCostEditing();
    void DisableCostEditing();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void done(int r) override;

private:
    void FormShow();
    void FormClose();
    void OKBtnClick();
    void ApplyBtnClick();
    void chkautocompClick();
    void setupTablePages();
    void setupPricePage();
    void fitGridColumns();
    // A page's table being edited, or holding changes not yet stored: the dialog does not close.
    bool holdsPendingEdits() const;

    Ui::TfrmImpostazioni *ui;
    platform::LookupLists *lists_; // the tables of the pages, read again as stored at each opening
    bool shown_ = false;
    bool closed_ = false;
};

} // namespace frame
