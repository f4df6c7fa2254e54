/*
 * Edits the client row pending in the module's tblCliente through five bound edits, then either
 * posts or cancels it. Both buttons settle the row before calling close(), because closeEvent
 * turns away a close while that dataset is still editing.
 */
#include "register/UntCliente.h"

#include "platform/Binder.h"
#include "platform/Dialogs.h"
#include "platform/PendingEdits.h"
#include "register/dmServizi.h"
#include "ui_UntCliente.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QStyle>

namespace reg {

using namespace platform;

TFrmCliente *FrmCliente = nullptr;

TFrmCliente::TFrmCliente(QWidget *owner, TdmdServizi *dm) : QDialog(owner), ui(new Ui::TFrmCliente), dmServizio(dm)
{
    ui->setupUi(this);
    DBEdit1 = ui->DBEdit1;
    DBEdit2 = ui->DBEdit2;
    DBEdit3 = ui->DBEdit3;
    DBEdit4 = ui->DBEdit4;
    DBEdit5 = ui->DBEdit5;
    SpeedButton1 = ui->SpeedButton1;
    SpeedButton2 = ui->SpeedButton2;
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_DirHomeIcon).pixmap(48, 48));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    SpeedButton2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));

    onClicked(SpeedButton1, [this] { SpeedButton1Click(); });
    onClicked(SpeedButton2, [this] { SpeedButton2Click(); });
    // The five edits follow the module's client cursor, which writes a posted row at once.
    Binder::bind(this, dmServizio);
}

TFrmCliente::~TFrmCliente() { delete ui; }

void TFrmCliente::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Spontaneous shows come from the window system, such as a restore after minimising; they must
    // not recentre the window or move the focus.
    if (e->spontaneous())
        return;
    centreOnScreen(this);
    DBEdit1->setFocus();
}

void TFrmCliente::SpeedButton1Click()
{
    // An edit that loses the focus here emits editingFinished before post() runs.
    DBEdit3->setFocus();
    // If post() throws, close() is not reached and the dialog stays open on the row.
    dmServizio->tblCliente->post();
    close();
}

void TFrmCliente::SpeedButton2Click()
{
    dmServizio->tblCliente->cancel();
    close();
}

void TFrmCliente::keyPressEvent(QKeyEvent *e)
{
    // QDialog's own Esc handling calls reject(), which would not cancel the pending row.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        guard([this] { SpeedButton2Click(); });
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFrmCliente::closeEvent(QCloseEvent *e)
{
    if (refuseCloseWhilePending(dmServizio->tblCliente->isEditing())) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

} // namespace reg
