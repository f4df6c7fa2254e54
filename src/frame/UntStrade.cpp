#include "frame/UntStrade.h"

#include "frame/UntCommon.h"
#include "frame/dmMod.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "ui_UntStrade.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

namespace frame {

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

// An address edit holds at least `chars` average characters of its font.
void minimumChars(QLineEdit *e, int chars)
{
    e->setMinimumWidth(e->fontMetrics().averageCharWidth() * chars + 8);
}

// In the centre of the screen, its top left corner kept on the screen when it is larger.
void centreWindow(QWidget *w)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    QRect r(QPoint(0, 0), w->size());
    r.moveCenter(avail.center());
    w->move(std::max(r.left(), avail.left()), std::max(r.top(), avail.top()));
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
    for (QLineEdit *e : {to_via, to_comune, da_via, da_comune})
        minimumChars(e, 16);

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
    // The page's own context menu is never offered: right clicks never reach the page (the
    // widgets that carry the page's input come and go with it).
    WebBrowser1->setContextMenuPolicy(Qt::NoContextMenu);
    WebBrowser1->installEventFilter(this);
    for (QObject *child : WebBrowser1->children())
        keepContextMenuFromPage(child);
    // A page whose process ends (a crash, out of memory) leaves the window usable: the next request
    // starts a new one.
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status == QWebEnginePage::NormalTerminationStatus)
                    return;
                ProgressBar1->setValue(0);
                StatusPanel1->setText(QStringLiteral("Pagina interrotta"));
            });
    connect(WebBrowser1, &QWebEngineView::loadProgress, this, [this](int progress) {
        if (progress >= 1) {
            ProgressBar1->setMaximum(100);
            ProgressBar1->setValue(progress);
        } else {
            ProgressBar1->setMinimum(0);
        }
    });
    // A map that cannot be loaded (no network, the service down) is said in words over the page,
    // which otherwise stays white; the next load that starts takes the words away.
    QLabel *noMap = ui->lblMappaNonCaricata;
    connect(page, &QWebEnginePage::loadingChanged, this, [this, noMap](const QWebEngineLoadingInfo &info) {
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
            ProgressBar1->setValue(0);
            noMap->show();
            StatusPanel1->setText(QStringLiteral("Mappa non caricata"));
        } else if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus && !info.isErrorPage()) {
            // (the engine's own error page, which follows a failure, keeps the words)
            noMap->hide();
        }
    });
    connect(WebBrowser1, &QWebEngineView::loadFinished, this, [this, noMap](bool) {
        if (noMap->isHidden())
            StatusPanel1->setText(QStringLiteral("Pagina caricata"));
    });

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
    centreWindow(this);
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

// The start group and the coordinate group share the right half of the bottom panel.
void TFrmStrade::rdiPercorsoClick()
{
    grpPartenza->show();
    grpOrtelio->hide();
}

void TFrmStrade::rdiPuntoClick()
{
    grpPartenza->hide();
    grpOrtelio->show();
}

void TFrmStrade::keepContextMenuFromPage(QObject *child)
{
    if (child->isWidgetType()) {
        child->installEventFilter(this);
        for (QObject *c : child->children())
            keepContextMenuFromPage(c);
    }
}

bool TFrmStrade::eventFilter(QObject *watched, QEvent *e)
{
    switch (e->type()) {
    case QEvent::ChildAdded:
        keepContextMenuFromPage(static_cast<QChildEvent *>(e)->child());
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // The right button going down or up; a double click passes.
        if (watched != WebBrowser1 && static_cast<QMouseEvent *>(e)->button() == Qt::RightButton)
            return true;
        break;
    case QEvent::ContextMenu:
        return watched != WebBrowser1;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, e);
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

// The engine's own start-up step (exported by the engine, not in its public headers), which it runs
// itself when it is linked into a program from the start: makes the OpenGL context its pages
// share. This library is loaded when the map is first opened, so the step runs then (a program
// sharing contexts from its start pays for an OpenGL context on every start).
namespace QtWebEngineCore {
void initialize();
}

namespace {

// The web engine ends the whole process when its helper program is missing (it comes in a package
// of its own): look for it where the engine does before the engine starts.
void checkEngineHelper()
{
    static bool found = false;
    if (found)
        return;
    const QString name = QStringLiteral("QtWebEngineProcess");
    const QString fromEnv = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    const QStringList candidates = !fromEnv.isEmpty()
        ? QStringList{fromEnv}
        : QStringList{QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + u'/' + name,
                      QCoreApplication::applicationDirPath() + u'/' + name};
    for (const QString &path : candidates)
        if (QFileInfo(path).isExecutable())
            found = true;
    if (!found)
        throw platform::Error(QStringLiteral("Impossibile aprire la mappa stradale: manca il programma del browser (")
                              + candidates.join(QStringLiteral(", ")) + u')');
}

} // namespace

// The map library's one entry point, found by name when the library is loaded.
extern "C" Q_DECL_EXPORT frame::TFrmStrade *sirpaloCreateMapWindow()
{
    static bool engineReady = false;
    if (!engineReady) {
        checkEngineHelper();
        QtWebEngineCore::initialize();
        engineReady = true;
    }
    return new frame::TFrmStrade();
}
