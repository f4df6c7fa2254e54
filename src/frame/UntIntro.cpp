/*
 * Paints the start-up picture and runs the splash window that shows it with the version and a
 * progress bar. The window starts a one-shot timer when it is built; the timer and a click on the
 * picture both end in close(), and closeEvent then sets closed_, which turns later progress calls
 * into no-ops. Since the window deletes itself after closing, its destructor clears FrmIntro so
 * that the global pointer does not outlive it.
 */
#include "frame/UntIntro.h"

#include "frame/dmMod.h"
#include "frame/Startup.h"
#include "ui_UntIntro.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QScreen>
#include <QTimer>

namespace frame {

TFrmIntro *FrmIntro = nullptr;

QPixmap startupPicture(const QSize &size)
{
    // Drawn once for each size: the splash and the about box are both made at start-up.
    const QString key = QStringLiteral("sirpalo-startup-picture-%1x%2").arg(size.width()).arg(size.height());
    // The cache may drop a picture to make room for others; it is then drawn again by the code
    // below.
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    QPixmap pix(size);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 500 by 300 plan, scaled as drawn: no picture is resampled.
    p.scale(size.width() / 500.0, size.height() / 300.0);
    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0, QColor(0x10, 0x3a, 0x7a));
    sky.setColorAt(1, QColor(0x3c, 0x8d, 0xd8));
    p.fillRect(QRect(0, 0, 500, 300), sky);
    // The association's emblem: a white disc with a red cross.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Disc and cross share the centre (110, 140): the arms reach 55 from it and the disc 80, which
    // leaves a white rim of 25 beyond each arm.
    p.drawEllipse(QPoint(110, 140), 80, 80);
    p.setBrush(QColor(0xd0, 0x10, 0x10));
    p.drawRect(95, 85, 30, 110);
    p.drawRect(55, 125, 110, 30);
    p.setPen(Qt::white);
    QFont title(QStringLiteral("Arial"), 40, QFont::Bold);
    p.setFont(title);
    p.drawText(QRect(210, 90, 280, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("SIRPALO"));
    QFont sub(QStringLiteral("Arial"), 12);
    p.setFont(sub);
    p.drawText(QRect(212, 150, 280, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Registro servizi"));
    // The painter must let go of the pixmap before it is copied into the cache and returned.
    p.end();
    QPixmapCache::insert(key, pix);
    return pix;
}

void setBackground(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    // A child widget fills itself with its palette's Window colour only when this is on.
    w->setAutoFillBackground(true);
}

void setTextColour(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    w->setPalette(p);
}

TFrmIntro::TFrmIntro(QWidget *parent) : QWidget(parent), ui(new Ui::TFrmIntro)
{
    ui->setupUi(this);
    startupTrace("intro: setupUi");
    Panel1 = ui->Panel1;
    Image1 = ui->Image1;
    Label1 = ui->Label1;
    ProgressBar1 = ui->ProgressBar1;
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose); // released once its close has finished
    setFixedSize(500, 302);
    // Colours by palette: a style sheet would put every widget of the splash through the slower
    // style sheet style.
    setBackground(this, Qt::black);
    setBackground(Panel1, Qt::white);
    setTextColour(Label1, Qt::white);
    Image1->setPixmap(startupPicture(Image1->size()));
    startupTrace("intro: picture");
    // A QLabel has no clicked signal, so the click is caught as a mouse release in eventFilter.
    Image1->installEventFilter(this);
    Label1->setText(QStringLiteral("Version ") + (ModServ ? ModServ->Versione : QString()));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(5000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();
}

TFrmIntro::~TFrmIntro()
{
    // Another instance may have taken the pointer meanwhile; it is then left alone.
    if (FrmIntro == this)
        FrmIntro = nullptr;
    delete ui;
}

void TFrmIntro::SplashUpdate(unsigned char percent)
{
    if (closed_)
        return;
    ProgressBar1->setValue(percent);
    ProgressBar1->repaint(); // the only part that changed
}

void TFrmIntro::Timer1Timer() { close(); }

void TFrmIntro::Image1Click() { close(); }

void TFrmIntro::closeEvent(QCloseEvent *e)
{
    closed_ = true;
    Timer1->stop();
    QWidget::closeEvent(e);
}

bool TFrmIntro::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == Image1 && e->type() == QEvent::MouseButtonRelease) {
        Image1Click();
        // close() only schedules the deletion, so the window still exists here; the label does not
        // get the release.
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace frame
