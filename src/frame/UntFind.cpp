#include "frame/UntFind.h"

#include "ui_UntFind.h"

#include "frame/dmMod.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/ResultSetModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

namespace frame {

TFrmFind *FrmFind = nullptr;

using namespace platform;

TFrmFind::TFrmFind(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ui(new Ui::TFrmFind)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmFind"));
    tot = ui->tot;
    SQL = ui->SQL;
    grdResult = ui->grdResult;
    btnExit = ui->btnExit;
    Pulisci = ui->Pulisci;
    SpeedButton1 = ui->SpeedButton1;
    btnExit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    Pulisci->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    for (QToolButton *b : {btnExit, Pulisci, SpeedButton1})
        b->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Ricerca")) + 24);

    result_ = new ResultSetModel(this);
    grdResult->setModel(result_);
    grdResult->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grdResult->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdResult->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    grdResult->verticalHeader()->setFixedWidth(14); // the row indicator
    ui->Splitter1->setSizes({140, 380});

    onClicked(SpeedButton1, [this] { btnExecuteClick(); });
    onClicked(Pulisci, [this] { btnClearClick(); });
    onClicked(btnExit, [this] { btnExitClick(); });
    setFixedSize(size());
}

TFrmFind::~TFrmFind()
{
    if (FrmFind == this)
        FrmFind = nullptr;
    delete ui;
}

void TFrmFind::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The last result was closed with the query by the opening: the grid starts empty.
    result_->clear();
    centreOnScreen(this);
}

void TFrmFind::done(int r)
{
    result_->clear(); // the count stays
    QDialog::done(r);
}

void TFrmFind::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        btnExitClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFrmFind::btnExecuteClick()
{
    // The statement stands in the scratch query as typed; the rows stay in the client library's
    // result set (a large result is not copied a second time).
    Query *q = ModServ->QryFind;
    bool ran = false;
    try {
        result_->clear();
        q->close();
        q->setSql(SQL->toPlainText());
        BusyCursor busy;
        // The window repaints while the statement runs; Esc stops it.
        busy.holdInput([this] { result_->stop(); });
        ran = result_->run(q->connection(), q->sql());
        if (ran) {
            tot->setText(QString::number(result_->rowCount()));
            if (result_->rowCount() > 0)
                grdResult->selectRow(0);
            grdResult->resizeColumnsToContents();
        }
    } catch (const std::exception &e) {
        result_->clear();
        messageDlg(QStringLiteral("Codice SQL non corretto: ") + messageOf(e), MsgKind::Error, mbOK);
        return;
    }
    if (!ran)
        messageDlg(QStringLiteral("Ricerca interrotta: l'istruzione SQL è stata fermata."), MsgKind::Information, mbOK);
}

void TFrmFind::btnClearClick()
{
    SQL->clear();
    ModServ->QryFind->close();
    result_->clear();
}

void TFrmFind::btnExitClick() { close(); }

} // namespace frame
