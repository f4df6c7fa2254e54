#pragma once

#include <QMainWindow>

namespace Ui {
class TFrmStrade;
}
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QWebEngineView;

namespace frame {

// The map window: places, routes and coordinate points on the web map service named by the MAPPE
// settings of servizi.ini. A top-level window of its own (no owner, own taskbar entry); closing it
// only hides it and resets it to point mode with empty edits and a blank page.
//
// Callers create it on first use (FrmStrade empty) with CreateFrmStrade, send their request, then
// show it.
//
// The window and the web engine live in the map library, loaded only when the map is first opened,
// so the program starts without the web engine. The rest of the program reaches the window through
// this declaration alone: its virtual operations, its public widgets and what QMainWindow offers
// (a call to a non-virtual member from outside the library does not link).
class TFrmStrade : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmStrade(QWidget *parent = nullptr);
    ~TFrmStrade() override;

    // One address: town and street.
    virtual void IndividuaSuMappa(const QString &comune, const QString &via);
    // A route from one address to another; switches to route mode.
    virtual void CalcolaPercorso(const QString &daComune, const QString &daVia, const QString &aComune,
                                 const QString &aVia);
    // A point given by latitude and longitude (texts as stored).
    virtual void IndividuaCoordinate(const QString &latitudine, const QString &longitudine);
    // Navigates to MappaUrl followed by `query`, whose values are already percent-encoded.
    virtual void SendToNavigate(const QString &query);

    // A value of a request percent-encoded as a query component (UTF-8 bytes for non-ASCII).
    static QString encodeValue(const QString &value);

    QWebEngineView *WebBrowser1;
    QLineEdit *to_via;
    QLineEdit *to_comune;
    QLineEdit *da_via;
    QLineEdit *da_comune;
    QRadioButton *rdiPunto;
    QRadioButton *rdiPercorso;
    QCheckBox *chksede;
    QGroupBox *grpDestinaz;
    QGroupBox *grpPartenza;
    QGroupBox *grpOrtelio;
    QLabel *Latitudine;
    QLabel *Longitudine;
    QPushButton *btncerca;
    QProgressBar *ProgressBar1;
    QLabel *StatusPanel0;
    QLabel *StatusPanel1; // the browser's status texts
    QAction *StopNavigate;
    QAction *RefreshNavigate;
    QAction *CloseWin;
    QAction *acnTrovaSede;
    QMenu *TrovaColonnina1;
    QMenu *TrovaOspedale1;

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void BuildMapMenus();
    void PostMenuClick(QAction *item);
    void HospitalMenuClick(QAction *item);
    void showPoint(const QString &table, const QString &keyColumn, QAction *item);
    void btncercaClick();
    void acnTrovaSedeExecute();
    void chksedeClick();
    void rdiPercorsoClick();
    void rdiPuntoClick();
    void resetOnClose();
    void keepContextMenuFromPage(QObject *child);

    Ui::TFrmStrade *ui;
};

extern TFrmStrade *FrmStrade;

// A new map window, the map library loaded on first use (the web engine then starts with it). A
// library that cannot be loaded is a platform::Error whose message says why; the program goes on.
TFrmStrade *CreateFrmStrade();

// The map library's file (without the system's prefix and suffix); empty: "sirpalo_map" next to
// the program. For tests.
void setMapLibraryFile(const QString &file);

} // namespace frame
