#pragma once

#include <QDialog>
#include <QPointer>

namespace Ui {
class TFrmOspedali;
}
class QComboBox;
class QPushButton;

namespace platform {
class DataSource;
class LookupLists;
}

namespace reg {

class TdmdServizi;

// Picks a hospital: the choice moves the list's hospitals cursor, and the caller reads the
// cursor's current row when the dialog ends with mrYes.
class TFrmOspedali : public QDialog {
    Q_OBJECT
public:
    enum Result { mrOk = 1, mrCancel = 2, mrYes = 6 };

    // The list shows the module's DsrOspedali.
    TFrmOspedali(QWidget *owner, TdmdServizi *dm);
    // The list stays empty until the caller gives it a source (the templates registry gives the
    // main data module's DsrOspedali).
    explicit TFrmOspedali(QWidget *owner);
    ~TFrmOspedali() override;

    QComboBox *OspedaleList;
    QPushButton *btnSi; // "Ok"
    QPushButton *btnNo; // "Annulla"

    // Fills the list from `source` (hospital, then town, in the cursor's order), no item chosen;
    // the list is read again as stored when the dialog shows.
    void setListSource(platform::DataSource *source);
    platform::DataSource *listSource() const { return listSource_; }

    void btnSiClick();
    void btnNoClick();

protected:
    void keyPressEvent(QKeyEvent *e) override; // Esc: as "Annulla"
    void showEvent(QShowEvent *e) override;

private:
    void setup();

    Ui::TFrmOspedali *ui;
    TdmdServizi *dmServizio = nullptr;
    QPointer<platform::DataSource> listSource_;
    platform::LookupLists *lists_ = nullptr;
};

extern TFrmOspedali *FrmOspedali;

} // namespace reg
