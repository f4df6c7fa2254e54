#pragma once

#include <QDialog>

namespace Ui {
class TFrmChangePassword;
}
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace frame {

// Changes the password of a section. The new-password edits open only while the current password
// of the chosen section has been verified; "Cambia" only while the two new entries also agree.
class TFrmChangePassword : public QDialog {
    Q_OBJECT
public:
    explicit TFrmChangePassword(QWidget *parent = nullptr);
    ~TFrmChangePassword() override;

    QLabel *lblError;
    QComboBox *Sezione;
    QLineEdit *password_orig;
    QLineEdit *password_new;
    QLineEdit *password_check;
    QPushButton *btnPulisci;
    QPushButton *btnCambia;
    QPushButton *OKBtn;

    bool verified() const { return verified_; }

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void FormShow();
    void btnPulisciClick();
    void SezioneClick();
    void password_origKeyUp();
    void password_checkKeyUp();
    void btnCambiaClick();
    void setVerified(bool on);
    bool newEntriesAgree() const;

    Ui::TFrmChangePassword *ui;
    bool verified_ = false;
    // Empties the three password edits (and the section when asked) and withdraws the check.
    void clearEntries(bool section);
    int resetting_ = 0;
};

extern TFrmChangePassword *FrmChangePassword;

} // namespace frame
