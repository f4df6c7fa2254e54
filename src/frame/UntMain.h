#pragma once

#include <QWidget>

namespace Ui {
class TFrmMain;
}
namespace platform {
class UrlListDownloader;
}
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTableView;
class QTimer;
class QTreeWidget;

namespace frame {

// The home page ("Principale" tab): street search, last 15 services, vehicles in service and
// the notices panel, refreshed every five minutes.
class TFrmMain : public QWidget {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget *parent = nullptr);
    ~TFrmMain() override;

    // Closes and re-opens the vehicles in service, then the last services of ModServ.
    void RefreshQuery();

    // Notices: a fresh download of the three feeds (a refresh that finds downloads still
    // running drops them and starts again).
    void RefreshRss();
    void GetFile();
    void JvUrlListGrabber1DoneFile(const QString &fileName, qint64 size, const QString &url);
    void JvUrlListGrabber1Error(const QString &text);
    // Opens a notice's address in the system's browser; only http and https addresses are opened.
    static bool openNoticeLink(const QString &url);

    void Timer1Timer();
    void Button1Click();
    void Button2Click();
    void rdiPercorsoClick();
    void rdiPuntoClick();
    void chksedeClick();
    void last10servDblClick();
    void TreeSegnalazioniChange();
    void FormResize();

    QTableView *last10serv;
    QTableView *gridMezziAttivi;
    QTreeWidget *TreeSegnalazioni;
    QLabel *lblTitle;
    QLabel *lblLink;
    QPlainTextEdit *lblDescription;
    QMenu *PopupMezzi;
    QMenu *PopupRSS;
    QTimer *Timer1;
    platform::UrlListDownloader *JvUrlListGrabber1;

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void FormShow();
    void setStartPlaceVisible(bool visible);
    void setupGrids();
    // The vehicles' columns as wide as their titles and values need (never narrower than designed);
    // the recent services fit themselves to the page's width.
    void fitColumns();
    int mezziNeededWidth() const;
    void fitPositionColumn();
    QList<int> mezziWidths_; // the designed widths: the least each column gets
    Ui::TFrmMain *ui;
};

extern TFrmMain *FrmMain;

} // namespace frame
