/*
 * Tells the operator about writes that failed or were dropped. The report functions roll back an
 * open transaction, show a plain warning or the modal error dialog, and end in a silent abort, so
 * control does not come back to their caller. The dialog opens collapsed, with the failure's own
 * message out of sight, and one button switches between its two remembered heights. Changes lost
 * to another workstation are gathered into a single warning, after which the caller goes on.
 */
#include "frame/UntException.h"

#include "frame/dmMod.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "ui_UntException.h"

#include <QApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>

namespace frame {

TFrmException *FrmException = nullptr;

TFrmException::TFrmException(QWidget *owner) : QDialog(owner), ui(new Ui::TFrmException)
{
    ui->setupUi(this);
    TextLabel = ui->TextLabel;
    DetailsMemo = ui->DetailsMemo;
    OkBtn = ui->OkBtn;
    DetailsBtn = ui->DetailsBtn;
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    TextLabel->viewport()->setAutoFillBackground(false);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(DetailsBtn, &QPushButton::clicked, this, [this] { DetailsBtnClick(); });
    // Comes last: it collapses the dialog, which needs the member pointers and the sizes set by
    // setupUi.
    FormCreate();
}

TFrmException::~TFrmException() { delete ui; }

void TFrmException::FormCreate()
{
    ExpandedHeight = height();
    SetDetailsVisible(false);
    setWindowTitle(QStringLiteral("%1 - application error").arg(platform::applicationTitle()));
}

// CollapsedHeight is measured once, while ExpandedHeight is taken again at each collapse, so a
// height chosen by the operator comes back. With a 300 pixel form and the bevel at 120, the first
// collapse stores 300 and 120; opening then allows no less than 220 and resizes to 300.
void TFrmException::SetDetailsVisible(bool show)
{
    DetailsVisible = show;
    QString base = DetailsBtn->text();
    // The arrows are stripped first, or they would pile up with each switch: "Details >>" becomes
    // "Details", then "<< Details".
    base.remove(u'<').remove(u'>');
    base = base.trimmed();
    if (show) {
        const QScreen *screen = QApplication::primaryScreen();
        // The limits are widened before the resize, because the collapsed state pins the height
        // and would clamp it.
        setMinimumHeight(CollapsedHeight + 100);
        setMaximumHeight(screen ? screen->availableGeometry().height() : QWIDGETSIZE_MAX);
        DetailsBtn->setText(QStringLiteral("<< ") + base);
        resize(width(), ExpandedHeight);
        DetailsMemo->resize(DetailsMemo->width(), ExpandedHeight - DetailsMemo->y() - 3);
    } else {
        ExpandedHeight = height();
        DetailsBtn->setText(base + QStringLiteral(" >>"));
        if (CollapsedHeight == 0) {
            setMinimumHeight(0);
            resize(width(), ui->BevelDetails->y());
            CollapsedHeight = height();
        } else {
            setMinimumHeight(0);
            resize(width(), CollapsedHeight);
        }
        setMinimumHeight(CollapsedHeight);
        setMaximumHeight(CollapsedHeight);
    }
    DetailsMemo->setEnabled(show);
    // Collapsed, the details lie below the window's edge: hidden, so that nothing reaches them.
    ui->BevelDetails->setVisible(show);
    DetailsMemo->setVisible(show);
}

void TFrmException::DetailsBtnClick() { SetDetailsVisible(!DetailsVisible); }

// Collapsed, the memo starts below the window's edge and the height computed for it is negative,
// hence the floor of 0.
void TFrmException::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    // The memo is anchored on all sides.
    DetailsMemo->resize(width() - 2 * DetailsMemo->x(), std::max(0, height() - DetailsMemo->y() - 3));
    TextLabel->resize(OkBtn->x() - TextLabel->x() - 10, TextLabel->height());
}

QString dbWriteFailureText(bool crlf)
{
    return QStringLiteral("Registrazioni non avvenute per problemi nei database.") + (crlf ? "\r\n" : "\r")
           + QStringLiteral("Rivolgersi all' assistenza tecnica.");
}

void showErrorDialog(QWidget *owner, const QString &text, const QString &details)
{
    auto *dlg = new TFrmException(owner);
    FrmException = dlg;
    dlg->TextLabel->setPlainText(text);
    dlg->DetailsMemo->setPlainText(details);
    dlg->exec();
    // Cleared before the delete, so that the global pointer is not left on a freed dialog.
    FrmException = nullptr;
    delete dlg;
}

void reportWriteFailure(QWidget *owner, const std::exception &e, const QString &text)
{
    // Rolled back before any window opens, so the transaction does not stay open while the
    // operator reads.
    if (ModServ && ModServ->Database->inTransaction())
        ModServ->Database->rollback();
    // Not a failure: the data may well be stored, and the next save finds out.
    if (dynamic_cast<const platform::CommitUnknownError *>(&e)) {
        platform::messageDlg(platform::messageOf(e), platform::MsgKind::Warning, platform::mbOK);
        // Does not return, so an unknown outcome never reaches the error dialog below.
        platform::abortSilently();
    }
    showErrorDialog(owner, text, platform::messageOf(e));
    platform::abortSilently();
}

void reportKeptWriteFailure(QWidget *owner, const std::exception &e)
{
    reportWriteFailure(owner, e,
                       QStringLiteral("Salvataggio non riuscito: le modifiche non sono ancora registrate nel database, ma "
                                      "sono conservate.\nPremere Salva per riprovare, oppure Annulla per scartarle."));
}

void tellRefusedChanges(const QList<platform::RefusedChange> &refused,
                        const std::function<QString(const platform::RefusedChange &)> &name, bool othersWritten)
{
    if (refused.isEmpty())
        return;
    QStringList lines;
    // One paragraph for each change. A row deleted on both sides is only reported, as the result
    // is the wanted one; an edit of a deleted row is lost; a row changed elsewhere keeps the other
    // workstation's data. Two refused changes with othersWritten set give three paragraphs.
    for (const platform::RefusedChange &c : refused) {
        const QString row = name(c);
        if (c.goneElsewhere && c.deletion)
            lines << QStringLiteral("Un'altra postazione aveva già eliminato %1.").arg(row);
        else if (c.goneElsewhere)
            lines << QStringLiteral("Un'altra postazione ha eliminato %1: la modifica fatta qui non è stata "
                                    "registrata.")
                         .arg(row);
        else
            lines << QStringLiteral("Un'altra postazione ha modificato %1 mentre era in modifica qui: %2 non è "
                                    "stata registrata. Ora sono mostrati i dati registrati dall'altra postazione: "
                                    "ripetere la modifica se serve ancora.")
                         .arg(row, c.deletion ? QStringLiteral("l'eliminazione") : QStringLiteral("la modifica fatta qui"));
    }
    if (othersWritten)
        lines << QStringLiteral("Le altre modifiche sono state registrate.");
    platform::messageDlg(lines.join(QStringLiteral("\n\n")), platform::MsgKind::Warning, platform::mbOK);
}

} // namespace frame
