/*
 * Builds the about box in one pass: the constructor fixes its size, loads the large picture,
 * centres it and ends with FormCreate, which writes the version texts. The small icons wait for
 * the first showEvent, where a flag keeps them from being read again. The global frmAbout is only
 * cleared here, never set.
 */
#include "frame/UntAbout.h"

#include "frame/UntIntro.h"
#include "frame/dmMod.h"
#include "ui_UntAbout.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QSysInfo>

namespace frame {

TfrmAbout *frmAbout = nullptr;

TfrmAbout::TfrmAbout(QWidget *parent) : QDialog(parent), ui(new Ui::TfrmAbout)
{
    ui->setupUi(this);
    lblVersion = ui->lblVersion;
    Memo1 = ui->Memo1;
    Button1 = ui->Button1;
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(502, 509);
    setBackground(this, Qt::white);
    setTextColour(lblVersion, Qt::white);
    ui->Image1->setPixmap(startupPicture());
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    // Must follow setFixedSize, as rect() supplies half the size: for 502 x 509 the offset taken
    // from the screen's centre is (250, 254).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
}

void TfrmAbout::showEvent(QShowEvent *e)
{
    // The small pictures are read when the box is first shown, not while the program starts.
    if (!picturesRead_) {
        picturesRead_ = true;
        const QStyle::StandardPixmap smalls[] = {QStyle::SP_ComputerIcon, QStyle::SP_DriveNetIcon,
                                                 QStyle::SP_FileDialogInfoView};
        QLabel *images[] = {ui->Image2, ui->Image3, ui->Image4};
        for (int i = 0; i < 3; ++i)
            images[i]->setPixmap(style()->standardIcon(smalls[i]).pixmap(48, 48));
    }
    QDialog::showEvent(e);
}

TfrmAbout::~TfrmAbout()
{
    // Destroying another instance leaves the global alone.
    if (frmAbout == this)
        frmAbout = nullptr;
    delete ui;
}

void TfrmAbout::FormCreate()
{
    // Read once, at construction: without a data module by then, both texts keep an empty version.
    const QString version = ModServ ? ModServ->Versione : QString();
    // The system the program actually runs on.
    lblVersion->setText(QStringLiteral("\"Sirpalo\" Version ") + version + QStringLiteral(" for ")
                        + QSysInfo::prettyProductName() + u'.');
    Memo1->appendPlainText(QStringLiteral("\tSirpalo - Version ") + version);
}

void TfrmAbout::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace frame
