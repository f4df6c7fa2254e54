#pragma once

#include "registries/RegistryForm.h"

class QRadioButton;

namespace Ui {
class TFrmInsertVol;
}

namespace platform {
class WindowedModel;
}

namespace registries {

class LoggedCount;

// The staff registry: the volunteers of `gestvol` through the main data module's `TblGestVol`,
// with the list of every person by name (`qryVolunteerList`, read in windows).
class TFrmInsertVol : public RegistryForm {
    Q_OBJECT
public:
    explicit TFrmInsertVol(QWidget *parent = nullptr);
    ~TFrmInsertVol() override;

    void acnSearchExecute() { search(); }
    void dtsVolunteerStateChange() { stateChange(); }
    // Shows the sex of the person shown; while a row is edited the radio buttons keep their setting.
    void dtsVolunteerDataChange();

    QTabWidget *PageVol;
    QRadioButton *M, *F;
    platform::WindowedModel *listModel() const { return listModel_; }

protected:
    QVariant selectedKey() const override;
    void openList() override;
    void reopenList() override;
    void fillDefaults() override;
    void beforePostRow() override;
    void showEvent(QShowEvent *e) override;

private:
    Ui::TFrmInsertVol *ui;
    bool sized_ = false;
    platform::WindowedModel *listModel_ = nullptr;
    LoggedCount *count_ = nullptr; // the staff stored, kept by the log of staff changes
};

extern TFrmInsertVol *FrmInsertVol;

} // namespace registries
