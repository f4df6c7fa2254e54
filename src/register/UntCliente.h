#pragma once

#include <QDialog>

namespace Ui {
class TFrmCliente;
}
class QLineEdit;
class QToolButton;

namespace reg {

class TdmdServizi;

// A new client or contract, entered while a service is being registered. The caller appends the
// row to the module's tblCliente before showing the dialog; "Registra" writes it to cliente at
// once, outside the service's transaction.
class TFrmCliente : public QDialog {
    Q_OBJECT
public:
    TFrmCliente(QWidget *owner, TdmdServizi *dm);
    ~TFrmCliente() override;

    QLineEdit *DBEdit1; // ragsoc
    QLineEdit *DBEdit2; // indirizzo
    QLineEdit *DBEdit3; // telefono
    QLineEdit *DBEdit4; // fax
    QLineEdit *DBEdit5; // part_iva
    QToolButton *SpeedButton1; // "&Registra"
    QToolButton *SpeedButton2; // "&Annulla"

    void SpeedButton1Click();
    void SpeedButton2Click();

protected:
    void keyPressEvent(QKeyEvent *e) override; // Esc: as "Annulla"
    void closeEvent(QCloseEvent *e) override;  // refused while the row is pending
    void showEvent(QShowEvent *e) override;

private:
    Ui::TFrmCliente *ui;
    TdmdServizi *dmServizio;
};

extern TFrmCliente *FrmCliente;

} // namespace reg
