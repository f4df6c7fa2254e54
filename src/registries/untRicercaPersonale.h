#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;

namespace Ui {
class TFrmVolontari;
}

namespace platform {
class DatasetModel;
}

namespace registries {

// Finds staff by part of the name and by qualification, squads, relationship, availability, the
// defibrillator qualification and the service state; reads only, through ModServ's QryAvailable.
class TFrmVolontari : public QDialog {
    Q_OBJECT
public:
    explicit TFrmVolontari(QWidget *parent = nullptr);
    ~TFrmVolontari() override;

    void btnExecuteClick(); // the search
    void chkNominativoClick();
    void PulisciClick(); // the filters as they start; the count keeps the last search's number
    void btnExitClick() { close(); }

    // The statement of the search with the filters shown, and its values in the order of use.
    QString buildStatement(QVariantList *values) const;

    QLineEdit *nominativo;
    QCheckBox *chkNominativo, *chkturnocompleto, *chkdae, *chkinserv, *chkaspett, *chkdimiss;
    QComboBox *qualifica, *T_feriale, *T_Festivo, *disp_attuale, *rapporto;
    QTableView *grdResult;
    QLabel *estratti;
    QToolButton *btnExecute, *Pulisci, *btnExit;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    Ui::TFrmVolontari *ui;
    platform::DatasetModel *model_ = nullptr;
};

extern TFrmVolontari *FrmVolontari;

} // namespace registries
