#include "frame/UntStrade.h"

#include "frame/UntCommon.h"
#include "frame/dmMod.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "ui_UntStrade.h"

#include <QCloseEvent>
#include <QProgressBar>
#include <QStatusBar>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

namespace frame {

TFrmStrade *FrmStrade = nullptr;

using namespace platform;

namespace {

// Tells the window of every navigation of the page before it starts.
class MapPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    std::function<void(const QUrl &)> beforeNavigate;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (isMainFrame && beforeNavigate)
            beforeNavigate(url);
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
};

// Typed letters become upper case, keeping the cursor where it was.
void upperCaseEdit(QLineEdit *e)
{
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        const int pos = e->cursorPosition();
        e->setText(upper);
        e->setCursorPosition(pos);
    });
}

const QString kInvalidCoordinates = QStringLiteral("coordinate non valide, impossibile continuare");

} // namespace

TFrmStrade::TFrmStrade(QWidget *parent) : QMainWindow(parent, Qt::Window), ui(new Ui::TFrmStrade)
{
    ui->setupUi(this);
    WebBrowser1 = ui->WebBrowser1;
    to_via = ui->to_via;
    to_comune = ui->to_comune;
    da_via = ui->da_via;
    da_comune = ui->da_comune;
    rdiPunto = ui->rdiPunto;
    rdiPercorso = ui->rdiPercorso;
    chksede = ui->chksede;
    grpDestinaz = ui->grpDestinaz;
    grpPartenza = ui->grpPartenza;
    grpOrtelio = ui->grpOrtelio;
    Latitudine = ui->Latitudine;
    Longitudine = ui->Longitudine;
    btncerca = ui->btncerca;
    StopNavigate = ui->StopNavigate;
    RefreshNavigate = ui->RefreshNavigate;
    CloseWin = ui->CloseWin;
    acnTrovaSede = ui->acnTrovaSede;
    TrovaColonnina1 = ui->TrovaColonnina1;
    TrovaOspedale1 = ui->TrovaOspedale1;
    btncerca->raise();

    // Status bar: the progress bar over the first panel (200 pixels), the browser's texts in the second.
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFixedWidth(200);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setValue(0);
    StatusPanel0 = new QLabel(this);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel1 = new QLabel(this);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setMinimumWidth(50);
    ui->StatusBar1->addWidget(ProgressBar1);
    ui->StatusBar1->addWidget(StatusPanel1, 1);
    StatusPanel0->hide(); // covered by the progress bar

    auto *page = new MapPage(WebBrowser1);
    page->beforeNavigate = [this](const QUrl &url) {
        ProgressBar1->setValue(0);
        StatusPanel1->setText(url.toString(QUrl::FullyEncoded));
    };
    WebBrowser1->setPage(page);
    // The page's own context menu is never offered.
    WebBrowser1->setContextMenuPolicy(Qt::NoContextMenu);
    connect(WebBrowser1, &QWebEngineView::loadProgress, this, [this](int progress) {
        if (progress >= 1) {
            ProgressBar1->setMaximum(100);
            ProgressBar1->setValue(progress);
        } else {
            ProgressBar1->setMinimum(0);
        }
    });
    connect(WebBrowser1, &QWebEngineView::loadFinished, this,
            [this](bool) { StatusPanel1->setText(QStringLiteral("Pagina caricata")); });

    for (QLineEdit *e : {to_via, to_comune, da_via, da_comune})
        upperCaseEdit(e);
    grpPartenza->hide();

    onTriggered(StopNavigate, [this] { WebBrowser1->stop(); });
    onTriggered(RefreshNavigate, [this] { WebBrowser1->reload(); });
    onTriggered(CloseWin, [this] { close(); });
    onTriggered(acnTrovaSede, [this] { acnTrovaSedeExecute(); });
    onClicked(btncerca, [this] { btncercaClick(); });
    // Enter runs the search from the town edits only.
    connect(to_comune, &QLineEdit::returnPressed, this, [this] { guard([this] { btncercaClick(); }); });
    connect(da_comune, &QLineEdit::returnPressed, this, [this] { guard([this] { btncercaClick(); }); });
    connect(chksede, &QCheckBox::toggled, this, [this] { guard([this] { chksedeClick(); }); });
    connect(rdiPercorso, &QRadioButton::toggled, this, [this](bool on) {
        guard([this, on] { on ? rdiPercorsoClick() : rdiPuntoClick(); });
    });

    try {
        BuildMapMenus();
    } catch (...) {
        delete ui;
        ui = nullptr;
        throw;
    }
    FormResize();
}

TFrmStrade::~TFrmStrade()
{
    if (FrmStrade == this)
        FrmStrade = nullptr;
    delete ui;
}

QString TFrmStrade::encodeValue(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

void TFrmStrade::IndividuaSuMappa(const QString &comune, const QString &via)
{
    to_comune->setText(comune);
    to_via->setText(via);
    Latitudine->clear();
    Longitudine->clear();
    SendToNavigate(ModServ->MappaIndividua + encodeValue(via) + u'+' + encodeValue(comune));
}

void TFrmStrade::CalcolaPercorso(const QString &daComune, const QString &daVia, const QString &aComune,
                                 const QString &aVia)
{
    Latitudine->clear();
    Longitudine->clear();
    da_comune->setText(daComune);
    da_via->setText(daVia);
    to_comune->setText(aComune);
    to_via->setText(aVia);
    rdiPercorso->setChecked(true); // unchecks rdiPunto and applies the route layout
    SendToNavigate(ModServ->MappaPartenza + encodeValue(daVia) + u'+' + encodeValue(daComune)
                   + ModServ->MappaDestinazione + encodeValue(aVia) + u'+' + encodeValue(aComune));
}

void TFrmStrade::IndividuaCoordinate(const QString &latitudine, const QString &longitudine)
{
    SendToNavigate(ModServ->MappaCoor + encodeValue(latitudine) + u',' + encodeValue(longitudine));
    Latitudine->setText(latitudine);
    Longitudine->setText(longitudine);
}

void TFrmStrade::SendToNavigate(const QString &query)
{
    WebBrowser1->setUrl(QUrl(ModServ->MappaUrl + query));
}

void TFrmStrade::BuildMapMenus()
{
    FillMapMenus(TrovaColonnina1, TrovaOspedale1,
                 [this](QAction *item, bool hospital) { hospital ? HospitalMenuClick(item) : PostMenuClick(item); });
}

void TFrmStrade::showPoint(const QString &table, const QString &keyColumn, QAction *item)
{
    const Coordinates c = GetCoordinates(table, keyColumn, item->data().toString());
    if (c.latitude.isEmpty() || c.longitude.isEmpty()) {
        messageDlg(kInvalidCoordinates, MsgKind::Warning, mbOK);
        return;
    }
    IndividuaCoordinate(c.latitude, c.longitude);
}

void TFrmStrade::PostMenuClick(QAction *item)
{
    showPoint(QStringLiteral("colonnine"), QStringLiteral("colonnina"), item);
}

void TFrmStrade::HospitalMenuClick(QAction *item)
{
    showPoint(QStringLiteral("ospedali"), QStringLiteral("ospedale"), item);
}

void TFrmStrade::btncercaClick()
{
    if (rdiPercorso->isChecked()) {
        if (da_comune->text().isEmpty() || da_via->text().isEmpty()) {
            messageDlg(QStringLiteral("Inserire un luogo di partenza valido."), MsgKind::Warning, mbOK);
            abortSilently();
        }
        CalcolaPercorso(da_comune->text(), da_via->text(), to_comune->text(), to_via->text());
    } else {
        if (to_comune->text().isEmpty() || to_via->text().isEmpty()) {
            messageDlg(QStringLiteral("Inserire una destinazione valida."), MsgKind::Warning, mbOK);
            abortSilently();
        }
        IndividuaSuMappa(to_comune->text(), to_via->text());
    }
}

void TFrmStrade::acnTrovaSedeExecute() { IndividuaSuMappa(ModServ->BaseComune, ModServ->BaseIndirizzo); }

void TFrmStrade::chksedeClick()
{
    const bool sede = chksede->isChecked();
    da_via->setText(sede ? ModServ->BaseIndirizzo : QString());
    da_comune->setText(sede ? ModServ->BaseComune : QString());
    da_via->setEnabled(!sede);
    da_comune->setEnabled(!sede);
}

void TFrmStrade::rdiPercorsoClick()
{
    grpPartenza->show();
    grpOrtelio->hide();
    FormResize();
}

void TFrmStrade::rdiPuntoClick()
{
    grpPartenza->hide();
    grpOrtelio->show();
    FormResize();
}

void TFrmStrade::FormResize()
{
    if (!ui)
        return;
    const int half = WebBrowser1->width() / 2;
    const int panelH = ui->info->height();
    grpDestinaz->setGeometry(0, 0, half - 5, panelH);

    const int q = grpDestinaz->width() / 2;
    QLabel *lblComune = ui->LblComune;
    lblComune->move(q + 10, lblComune->y());
    rdiPercorso->move(q + 10, rdiPercorso->y());
    to_comune->move(lblComune->x() + lblComune->width() + 10, to_comune->y());
    to_via->resize(std::max(20, lblComune->x() - 10 - to_via->x()), to_via->height());
    to_comune->resize(std::max(20, grpDestinaz->width() - to_comune->x() - 10), to_comune->height());

    for (QGroupBox *g : {grpPartenza, grpOrtelio})
        g->setGeometry(half, 0, half, panelH);

    const int h = grpPartenza->width() / 2;
    QLabel *lblVia = ui->LblPartenzaVia, *lblDaComune = ui->LblPartenzaComune;
    lblVia->move(10, lblVia->y());
    da_via->move(lblVia->width() + 20, da_via->y());
    chksede->move(da_via->x(), chksede->y());
    lblDaComune->move(h, lblDaComune->y());
    da_comune->move(lblDaComune->width() + h + 10, da_comune->y());
    da_via->resize(std::max(20, h - da_via->x() - 10), da_via->height());
    da_comune->resize(std::max(20, grpPartenza->width() - da_comune->x() - 10), da_comune->height());

    ui->lblTavOrtelio->move(10, ui->lblTavOrtelio->y());
    ui->LblLatitudine->move(10, ui->LblLatitudine->y());
    ui->lblcoordinate->move(h, ui->lblcoordinate->y());
    ui->LBLLongitudine->move(h, ui->LBLLongitudine->y());
    Latitudine->move(ui->LblLatitudine->x() + ui->LblLatitudine->width() + 5, Latitudine->y());
    Longitudine->move(ui->LBLLongitudine->x() + ui->LBLLongitudine->width() + 5, Longitudine->y());

    // "Cerca" keeps to the bottom right corner of the panel.
    btncerca->move(ui->info->width() - btncerca->width() - 10, panelH - btncerca->height() - 4);
}

void TFrmStrade::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    FormResize();
}

void TFrmStrade::resetOnClose()
{
    WebBrowser1->setUrl(QUrl(QStringLiteral("about:blank")));
    rdiPuntoClick();
    chksede->setChecked(false); // re-enables and empties the start edits
    rdiPunto->setChecked(true);
    for (QLineEdit *e : {da_via, da_comune, to_via, to_comune})
        e->clear();
    Latitudine->clear();
    Longitudine->clear();
}

void TFrmStrade::closeEvent(QCloseEvent *e)
{
    // Closing only hides the window; the next request finds it in point mode and empty.
    guard([this] { resetOnClose(); });
    QMainWindow::closeEvent(e);
}

} // namespace frame
