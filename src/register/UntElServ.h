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
    // Sizes and centres the window within `avail` (a screen's available area); done on the
    // screen it opens on when it is first shown.
    void fitInto(const QRect &avail);

protected:
    void showEvent(QShowEvent *e) override;
    // Every way of closing ("&Uscita", the close box, Esc): refused while corrections wait.
    void done(int r) override;

private:
    // Sized to the screen it opens on, the first time it is shown.
    void fitToScreen();
    // Selects and shows the row of the shared cursor's current service; fits the columns.
    void showCurrentService();
    Ui::TFrmElServ *ui;
    bool sized_ = false;
    platform::WindowedModel *servicesModel_ = nullptr;
};

extern TFrmElServ *FrmElServ;

} // namespace reg
