#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace Ui {
class TfrmServizi;
}
class QAction;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QMenuBar;
class QToolButton;

namespace reg {

class TdmdServizi;

// The record of one service while the operator registers it, shown in a tab of the main window.
// It owns its data module: the new servizi row stays in the module's cache (in insert) until a
// save writes it, its transported persons and the 118 vehicle state in one transaction.
// When it cannot start, the constructor reports the reason itself and throws SilentAbort.
class TfrmServizi : public QWidget {
    Q_OBJECT
public:
    explicit TfrmServizi(QWidget *owner);
    ~TfrmServizi() override;

    // The service number (NUM of the service row), as decimal text for the tab caption.
    QString getNumeroScheda() const;

    TdmdServizi *dmServizio() const { return dmServizio_; }
    QWidget *FrameServizio() const { return FrameServizio_; }

    // Controls of the form, named as in its layout.
    QGroupBox *grpNserviz;
    QComboBox *TIPO;
    QDateEdit *data_serv;
    QLabel *Img118;
    QToolButton *BtnCanc;
    QToolButton *BtnSave;
    QWidget *CONTENITORE;
    QMenuBar *MainMenu1;
    QAction *Chiusura1181;
    QAction *Registra1;
    QAction *Registra2;
    QAction *Partenzadallasede1;
    QAction *Oraposto1;
    QAction *OraCaricato1;
    QAction *OraDestinazione1;
    QAction *OraLibero1;
    QAction *FineMissione1;

    // Handlers (connected through platform::onClicked/onTriggered; they may throw SilentAbort).
    void FormShow();
    void TIPOClick();
    void sbpartenzaClick();
    void sbpostoClick();
    void sbcaricatoClick();
    void sbdestinazioneClick();
    void sbliberoClick();
    void sbfineClick();
    void Partenzadallasede1Click() { sbpartenzaClick(); }
    void FineMissione1Click() { sbfineClick(); }
    void Registra2Click();
    // Writes the service in one transaction; true when stored. On failure it warns and aborts silently,
    // keeping everything typed. A link lost during the save is reported in plain words; after a
    // commit whose answer was lost, the next save first asks the server whether the service's
    // number was stored and, if so, counts the save as done.
    bool Save();
    void BtnCancClick();
    void Btn118Click();
    // Removes the form's tab and releases the form; refused while the service is not saved.
    void FormClose();

    // The forms open at this moment, in their order of creation.
    static QList<TfrmServizi *> openForms();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void FormCreate();
    void FormDestroy();
    int typeCode() const;
    void stamp(const char *column, bool applies);
    bool serviceSaved() const;
    // The link broke during a save: `outcomeUnknown` when it broke as the commit was answered.
    [[noreturn]] void warnLinkLost(bool outcomeUnknown);
    [[noreturn]] void vehiclePeriodChanged();
    void refreshHomePage();

    Ui::TfrmServizi *ui;
    TdmdServizi *dmServizio_ = nullptr;
    QPointer<QWidget> FrameServizio_;
    bool typeChosen_ = false; // a type was chosen before: a new choice resets the type columns
    QVariant shownType_;      // the type whose frame is shown (null before the first choice)
    // Puts `type` back in "Tipologia" and the type list (after a change of type that failed).
    void showType(const QVariant &type);
};

// The form being created by the main window's "Nuova Missione".
extern TfrmServizi *frmServizi;

} // namespace reg
