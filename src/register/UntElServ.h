#pragma once

#include <QDialog>

namespace Ui {
class TFrmElServ;
}

namespace platform {
class WindowedModel;
class DatasetModel;
}

namespace reg {

// The editable list of all stored services with their transported persons and notes, over the
// main data module's shared cursors; corrections are written in one transaction by "&Salva".
class TFrmElServ : public QDialog {
    Q_OBJECT
public:
    explicit TFrmElServ(QWidget *parent = nullptr);
    ~TFrmElServ() override;

    void btnApplyClick();
    void btnCancelClick();
    void btnExitClick();

    platform::WindowedModel *servicesModel() const { return servicesModel_; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    Ui::TFrmElServ *ui;
    platform::WindowedModel *servicesModel_ = nullptr;
};

extern TFrmElServ *FrmElServ;

} // namespace reg
