#include "frame/UntPassword.h"

#include "frame/UntCommon.h"
#include "frame/dmMod.h"
#include "platform/Dialogs.h"
#include "ui_UntPassword.h"

#include <QStyle>

namespace frame {

TFrmPassword *FrmPassword = nullptr;

TFrmPassword::TFrmPassword(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmPassword)
{
    ui->setupUi(this);
    edPassword = ui->edPassword;
    btnOk = ui->btnOk;
    btnCancel = ui->btnCancel;
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(48, 48));
    // A titled dialog frame without title-bar buttons: it closes only through its own buttons or Esc.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(size());
    platform::onClicked(btnOk, [this] { accept(); });
    platform::onClicked(btnCancel, [this] { reject(); });
}

TFrmPassword::~TFrmPassword() { delete ui; }

void TFrmPassword::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TFrmPassword::FormShow()
{
    ModServ->PasswordOk = false;
    edPassword->clear();
    edPassword->setFocus();
}

bool TFrmPassword::FormCloseQuery()
{
    ModServ->PasswordOk = CheckPassword(edPassword->text(), ModServ->PasswordSection);
    return ModServ->PasswordOk;
}

void TFrmPassword::accept()
{
    // The default button and Enter come here too; a database failure shows the standard error box.
    platform::guard([this] {
        if (FormCloseQuery())
            QDialog::accept();
    });
}

} // namespace frame
