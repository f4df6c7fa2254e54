#pragma once

#include "registries/RegistryForm.h"

class QRadioButton;
class QGroupBox;

namespace Ui {
class TFrmModelli;
}

namespace registries {

// The templates of recurring transports (`modelli`), which the transport frames copy into a new
// service; kept through the main data module's `TblModelli`, whose rows are also the list.
class TFrmModelli : public RegistryForm {
    Q_OBJECT
public:
    explicit TFrmModelli(QWidget *parent = nullptr);
    ~TFrmModelli() override;

    void acnSearchExecute() { search(); }
    void dtsVolunteerStateChange() { stateChange(); }
    // Shows the leg of the template shown; while a row is edited the radio buttons keep their setting.
    void dtsVolunteerDataChange();
    void btnOspedaliFromClick() { pickHospital(QStringLiteral("luogo"), QStringLiteral("luogo_citta")); }
    void btnOspedaliToClick() { pickHospital(QStringLiteral("destinaz"), QStringLiteral("destinaz_citta")); }

    QGroupBox *grpModifica;
    QRadioButton *rdiAndata, *rdiRitorno;

protected:
    void fillDefaults() override;
    void beforePostRow() override;
    void afterWrite() override {}
    void afterDeleteWrite() override {}
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void pickHospital(const QString &placeColumn, const QString &townColumn);
    Ui::TFrmModelli *ui;
};

extern TFrmModelli *FrmModelli;

} // namespace registries
