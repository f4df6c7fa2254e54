#include "frame/UntFind.h"

#include "ui_UntFind.h"

#include "frame/dmMod.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "platform/Connection.h"
#include "platform/Errors.h"
#include "platform/LimitedPlainTextEdit.h"
#include "platform/ResultSetModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>

namespace frame {

TFrmFind *FrmFind = nullptr;

using namespace platform;

namespace {
// The server's own default, taken while its setting cannot be read.
constexpr qint64 kDefaultPacket = 16 * 1024 * 1024;

QString bytesText(qint64 n) { return QLocale().toString(n) + QStringLiteral(" byte"); }

// Whether the data source names the search's own account (when the settings cannot be read at
// all, the run says what is wrong with them).
bool searchAccountNamed()
{
    try {
        return !ModServ->Database->searchTarget().user.isEmpty();
    } catch (const std::exception &) {
        return true;
    }
}
} // namespace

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
    // Columns are sized on the rows in sight: a result may hold a million rows.
    grdResult->horizontalHeader()->setResizeContentsPrecision(0);
    newRowHeader();
    ui->Splitter1->setSizes({140, 380});

    ui->SQL->setByteLimit([this] { return statementLimit(); });
    connect(ui->SQL, &LimitedPlainTextEdit::refused, this, [](qint64 bytes, qint64 limit) {
        guard([&] {
            messageDlg(QStringLiteral("Testo troppo lungo: con il testo incollato l'istruzione sarebbe di %1, "
                                      "il server del database ne accetta al massimo %2. Il testo non è stato incollato.")
                           .arg(bytesText(bytes), bytesText(limit)),
                       MsgKind::Warning, mbOK);
        });
    });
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
    clearResult();
    centreOnScreen(this);
}

void TFrmFind::done(int r)
{
    clearResult();
    tot->clear(); // the next opening shows an empty grid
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

qint64 TFrmFind::statementLimit()
{
    if (statementLimit_ <= 0) {
        try {
            QSqlQuery q(ModServ->Database->db());
            // The packet holds one byte of command and the statement, and must stay below the
            // setting (as measured: one byte more and the server drops the link).
            if (q.exec(QStringLiteral("SELECT @@max_allowed_packet")) && q.next())
                statementLimit_ = q.value(0).toLongLong() - 2;
            else
                ModServ->Database->noteFailure(q.lastError());
        } catch (const std::exception &) {
            // Read again at the next use.
        }
    }
    return statementLimit_ > 0 ? statementLimit_ : kDefaultPacket - 2;
}

void TFrmFind::btnExecuteClick()
{
    // The count goes with the rows it counts.
    clearResult();
    tot->clear();
    if (!searchAccountNamed()) {
        messageDlg(QStringLiteral("Ricerche SQL non disponibili: l'origine dati del database non indica l'utente "
                                  "per le ricerche (chiavi SEARCH_USER e SEARCH_PASSWORD). Chiedere a chi "
                                  "gestisce il database di aggiungerlo."),
                   MsgKind::Warning, mbOK);
        return;
    }
    const qint64 bytes = LimitedPlainTextEdit::utf8Length(SQL->toPlainText());
    if (const qint64 limit = statementLimit(); bytes > limit) {
        messageDlg(QStringLiteral("Istruzione SQL troppo lunga: %1, il server del database ne accetta al massimo %2. "
                                  "L'istruzione non è stata inviata: accorciarla e riprovare.")
                       .arg(bytesText(bytes), bytesText(limit)),
                   MsgKind::Error, mbOK);
        return;
    }
    runStatement();
}

void TFrmFind::runStatement()
{
    // The statement stands in the scratch query as typed; the rows stay in the client library's
    // result set (a large result is not copied a second time).
    Query *q = ModServ->QryFind;
    bool ran = false;
    try {
        q->close();
        q->setSql(SQL->toPlainText());
        BusyCursor busy;
        // The window repaints while the statement runs; Esc stops it.
        busy.holdInput([this] { result_->stop(); });
        ran = result_->run(q->connection(), q->sql());
        if (ran) {
            // The rows still reaching the grid are counted too.
            tot->setText(QString::number(result_->totalRows()));
            if (result_->rowCount() > 0)
                grdResult->selectRow(0);
            grdResult->resizeColumnsToContents();
        }
    } catch (const std::exception &e) {
        clearResult();
        messageDlg(QStringLiteral("Codice SQL non corretto: ") + messageOf(e), MsgKind::Error, mbOK);
        return;
    }
    if (!ran)
        messageDlg(QStringLiteral("Ricerca interrotta: l'istruzione SQL è stata fermata."), MsgKind::Information, mbOK);
}

void TFrmFind::clearResult()
{
    const bool held = result_->rowCount() > 0;
    result_->clear();
    if (held)
        newRowHeader();
}

void TFrmFind::newRowHeader()
{
    auto *header = new QHeaderView(Qt::Vertical, grdResult);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setDefaultSectionSize(fontMetrics().height() + 6);
    header->setFixedWidth(14); // the row indicator
    grdResult->setVerticalHeader(header); // the one before is deleted
}

void TFrmFind::btnClearClick()
{
    SQL->clear();
    ModServ->QryFind->close();
    clearResult();
}

void TFrmFind::btnExitClick() { close(); }

} // namespace frame
