#pragma once

#include <QDialog>

namespace Ui {
class TFrmPassword;
}
class QLineEdit;
class QPushButton;

namespace frame {

// The section password prompt. Protocol of a caller: set ModServ->PasswordSection to the section
// code, exec() the dialog, go on only when it returned Accepted (ModServ->PasswordOk is then true),
// then set PasswordSection back to "". A wrong password keeps the dialog open without a word.
class TFrmPassword : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPassword(QWidget *parent = nullptr);
    ~TFrmPassword() override;

    QLineEdit *edPassword;
    QPushButton *btnOk;
    QPushButton *btnCancel;

    // Closes with OK only when the typed password is the section's.
    void accept() override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void FormShow();
    bool FormCloseQuery();

    Ui::TFrmPassword *ui;
};

extern TFrmPassword *FrmPassword;

} // namespace frame
