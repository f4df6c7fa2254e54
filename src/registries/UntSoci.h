#pragma once

#include "registries/RegistryForm.h"

#include <memory>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Ui {
class TFrmSoci;
}

namespace platform {
class AheadCount;
class WindowedModel;
}

namespace registries {

class TFrmSociExport;

// The members registry: each member of `soci` (through the main data module's `TblSoci`) with
// its family members and yearly renewals, the validity of the last renewal, the list by card
// number (highest first) and the export page. Made for each opening (opening()) and freed when it
// closes.
class TFrmSoci : public RegistryForm {
    Q_OBJECT
public:
    explicit TFrmSoci(QWidget *parent = nullptr);
    // A form to be shown at once, as the main window opens it. The members are counted once for
    // the data module, on a link of their own while the first such form is made and shown; later
    // showings follow the members' log of changes from that count. A form made otherwise counts
    // them when it is shown, when no count was made yet.
    static std::unique_ptr<TFrmSoci> opening(QWidget *parent = nullptr);
    ~TFrmSoci() override;

    void acnNewExecute() { newRecord(); }
    void acnModifyExecute() { modifyRecord(); }
    void acnDeleteExecute() { deleteRecord(); }
    void acnUndoExecute() { undoChanges(); }
    void acnSaveExecute() { saveChanges(); }
    void acnCloseExecute() { exitForm(); }
    void acnSearchExecute() { search(); }
    void dtsSociListStateChange() { stateChange(); }
    void btnAddFamiliareClick() { addDetailRow(qryFamiliari, FamList); }
    void btnAddRinnovoClick() { addDetailRow(qryRinnovi, RinnList); }
    void btnDelFamiliareClick() { removeDetailRow(qryFamiliari); }
    void btnDelRinnovoClick() { removeDetailRow(qryRinnovi); }

    void newRecord() override;
    void modifyRecord() override;
    void undoChanges() override;
    void saveChanges() override;
    void search() override;
    void LocateSelectedRow() override;

    // Fills the validity box and opens the two lists for the member `key` (-1: none).
    void LoadMemberDetails(int key);
    void CloseMemberQueries();
    void OpenMemberQueries();
    void RefreshMemberQueries();
    // The card number after the highest that the server holds now.
    int nextCardNumber();
    bool holdsPendingEdits() const override; // the member, its family members, its renewals

    platform::Query *qryFamiliari, *qryRinnovi;
    platform::Table *qrySoci;
    QTabWidget *PageDettagli;
    QLineEdit *VALIDITA;
    QRadioButton *rdiNome, *rdiTessera;
    QTableView *FamList, *RinnList;
    QPushButton *btnAddFamiliare, *btnDelFamiliare, *btnAddRinnovo, *btnDelRinnovo;
    TFrmSociExport *exportPage;
    platform::WindowedModel *listModel() const { return listModel_; }

protected:
    QVariant selectedKey() const override;
    void openList() override;
    void reopenList() override;
    void afterDeleteWrite() override;
    QString rowName(const platform::RefusedChange &c) const override;
    void detailsPageLeft() override;
    bool outcomeUnknown() const override;
    QList<platform::Dataset *> cachedDatasets() const override; // the member, its family, its renewals
    bool currentRowWaits() const override; // the lists are the shown member's
    void shownRowGone() override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    TFrmSoci(std::unique_ptr<platform::AheadCount> count, QWidget *parent);
    void discardEdits(); // Annulla after its Yes
    // Refuses, with a warning, a card number that another member holds; the member stays as it is.
    void checkCardNumber(bool lock);
    void addDetailRow(platform::Query *list, QTableView *grid);
    void removeDetailRow(platform::Query *list);
    void showValidity(const QVariant &year);
    void showListGrid(); // gives the list's grid its model, when "Elenco" is first shown
    Ui::TFrmSoci *ui;
    platform::WindowedModel *listModel_ = nullptr;
    platform::Query *qryCard_;
    std::unique_ptr<platform::AheadCount> aheadCount_;
};

} // namespace registries
