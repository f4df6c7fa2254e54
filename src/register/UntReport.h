#pragma once

#include <QDialog>

namespace Ui {
class TFrmReport;
}

namespace reg {

// The read-only card of the service selected in the home page's list of recent services.
class TFrmReport : public QDialog {
    Q_OBJECT
public:
    explicit TFrmReport(QWidget *parent = nullptr);
    ~TFrmReport() override;

    void FormShow();
    void Button1Click();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void showTrasportato();
    Ui::TFrmReport *ui;
};

extern TFrmReport *FrmReport;

} // namespace reg
