#pragma once

#include <QDialog>

namespace Ui {
class TFrmAnnulla;
}
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace reg {

class TdmdServizi;

// Confirms the cancellation of the service being registered: the operator, the reason (which
// replaces the type in `tipo`) and notes. "Si" marks the row deleted and fills its empty required
// columns; the dialog writes nothing to the database.
class TFrmAnnulla : public QDialog {
    Q_OBJECT
public:
    enum Result { mrYes = 6, mrNo = 7 };

    TFrmAnnulla(QWidget *owner, TdmdServizi *dm);
    ~TFrmAnnulla() override;

    QLabel *Label39;
    QLabel *nserviz;
    QComboBox *CENTRALINO;
    QComboBox *ERRORE;
    QPlainTextEdit *Note;
    QPushButton *btnSi;
    QPushButton *btnNo;

    void FormShow();
    void btnSiClick();
    void btnNoClick();

    void reject() override; // Esc: as "No"

protected:
    void showEvent(QShowEvent *e) override;

private:
    Ui::TFrmAnnulla *ui;
    TdmdServizi *dmServizio;
    QString TipoPrecedente;
};

extern TFrmAnnulla *FrmAnnulla;

} // namespace reg
