#include "frame/UntDBDump.h"

#include "ui_UntDBDump.h"

#include "frame/UntCommon.h"
#include "frame/UntMain.h"
#include "frame/dmMod.h"
#include "platform/BusyCursor.h"
#include "platform/Connection.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Launcher.h"
#include "platform/Protect.h"

#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QStyle>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace frame {

using namespace platform;

namespace {

// Rows of the numbering check read at a time: the register is never held whole.
constexpr int kCheckWindow = 50000;

QString admin() { return QStringLiteral("ADMIN"); }

// Calls `row` with (id, num) for every service in ascending order of num, a window at a time.
// A number that repeats is passed once, with the first of its rows; repeats change nothing in
// the numbering. The order follows the index on num, so no read sorts the rest of the register. Statements the operator starts on purpose and that may run
// long go through here and through the SQL search's result.
void forEachServiceNumber(Connection *conn, const std::function<void(const QVector<std::pair<int, int>> &)> &window)
{
    LongStatement guard(conn); // a check of the whole register, started on purpose
    QSqlQuery q(conn->db());
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("select id,num from servizi where num >= ? order by num asc limit %1")
                       .arg(kCheckWindow)))
        throw DbError(sqlErrorMessage(q));
    qint64 from = INT_MIN;
    QVector<std::pair<int, int>> rows;
    rows.reserve(kCheckWindow);
    for (;;) {
        q.bindValue(0, from);
        if (!q.exec())
            throw DbError(sqlErrorMessage(q));
        rows.clear();
        int lastNum = 0, read = 0;
        while (q.next()) {
            ++read;
            const int num = q.value(1).toInt();
            if (!rows.isEmpty() && num == lastNum)
                continue;
            rows.append({q.value(0).toInt(), num});
            lastNum = num;
        }
        q.finish();
        if (!rows.isEmpty())
            window(rows);
        if (read < kCheckWindow || lastNum == INT_MAX)
            return;
        from = qint64(lastNum) + 1;
    }
}

// Why a file could not be opened, in the operator's words where the cause is a common one.
QString openFailure(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("la cartella non esiste");
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("non si hanno i permessi per scrivere in quella posizione");
    case EISDIR:
        return QStringLiteral("il nome indicato è quello di una cartella");
    case ELOOP:
        return QStringLiteral("il nome indicato è un collegamento a un altro file");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

// Makes `file` ready for the dump as a file only its owner can read or write: created so, or
// narrowed to that when it was there already, before the tool writes every personal record and
// the password digests into it. The tool truncates and fills it, keeping its mode. Empty when
// done, otherwise why not; `created` tells whether the file is new.
QString prepareOwnerOnlyFile(const QString &file, bool *created)
{
    const QByteArray path = QFile::encodeName(file);
    *created = false;
    int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0)
        *created = true;
    else if (errno == EEXIST)
        fd = ::open(path.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return openFailure(errno);
    QString failure;
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
        failure = openFailure(errno);
    ::close(fd);
    return failure;
}

// The tool's own words as a box can show them: its control characters (it starts some messages
// with a bell) left out, blanks at both ends trimmed.
QString plainToolText(const QByteArray &raw)
{
    QString text = QString::fromLocal8Bit(raw);
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Control && c != u'\n'; });
    return text.trimmed();
}

} // namespace

TFrmDBDump::TFrmDBDump(QWidget *owner) : QDialog(owner), ui(new Ui::TFrmDBDump)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmDBDump"));
    pagemantdb = ui->pagemantdb;
    checkconsistenza = ui->checkconsistenza;
    Memo1 = ui->Memo1;
    correctpassword = ui->correctpassword;
    correcterror = ui->correcterror;
    chkServizi = ui->chkServizi;
    chkTraportati = ui->chkTraportati;
    chkorari = ui->chkorari;
    chkVolontari = ui->chkVolontari;
    chkSoci = ui->chkSoci;
    filesql = ui->filesql;
    passwordexport = ui->passwordexport;
    esporta = ui->esporta;
    chk1 = ui->chk1;
    chk2 = ui->chk2;
    passwordreinit = ui->passwordreinit;
    svuota = ui->svuota;
    Button1 = ui->Button1;
    QryResetDB = new Query(ModServ->Database, QStringLiteral("QryResetDB"), this);
    QryResetDB->setParamCheck(false);

    ui->layStato->setColumnStretch(1, 1);
    const int pic = fontMetrics().height() * 3;
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(pic, pic));
    ui->Image2->setPixmap(style()->standardIcon(QStyle::SP_DialogSaveButton).pixmap(pic, pic));
    ui->Image3->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(pic, pic));
    const int field = fontMetrics().horizontalAdvance(QLatin1Char('M')) * 16;
    for (QLineEdit *e : {correctpassword, passwordexport, passwordreinit})
        e->setMinimumWidth(field);
    filesql->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 28);

    onClicked(checkconsistenza, [this] { checkconsistenzaClick(); });
    onClicked(correcterror, [this] { correcterrorClick(); });
    onClicked(esporta, [this] { esportaClick(); });
    onClicked(svuota, [this] { svuotaClick(); });
    onClicked(chk1, [this] { CheckExec(); });
    onClicked(chk2, [this] { CheckExec(); });
    onClicked(ui->filesqlBrowse, [this] { chooseFile(); });
    onClicked(Button1, [this] { close(); });
    for (QLineEdit *e : {correctpassword, passwordexport, passwordreinit})
        e->installEventFilter(this);

    guard([this] { FormCreate(); });
}

TFrmDBDump::~TFrmDBDump() { delete ui; }

void TFrmDBDump::FormCreate()
{
    QString folder;
    ReadIniString(QStringLiteral("DBEXPORT"), QStringLiteral("DEFAULT PATH"), folder);
    // A folder that is not there (a setting from another machine) would only fail the export.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        GetSpecialFolderPath(16, folder);
    fileFolder_ = folder;
    const QString name = QStringLiteral("db_%1.sql").arg(QDate::currentDate().year() - 1);
    filesql->setText(folder.isEmpty() ? name : QDir::cleanPath(QDir(folder).filePath(name)));
}

void TFrmDBDump::chooseFile()
{
    const QString f = QFileDialog::getSaveFileName(this, QString(), filesql->text().isEmpty() ? fileFolder_ : filesql->text(),
                                                   QStringLiteral("All files (*.sql)"));
    if (!f.isEmpty())
        filesql->setText(f);
}

bool TFrmDBDump::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyRelease) {
        if (watched == correctpassword)
            guard([this] { correctpasswordKeyUp(); });
        else if (watched == passwordexport)
            guard([this] { EsportaKeyUp(); });
        else if (watched == passwordreinit)
            guard([this] { SvuotaKeyUp(); });
    }
    return QDialog::eventFilter(watched, e);
}

void TFrmDBDump::correctpasswordKeyUp()
{
    if (!SchedeMancanti.isEmpty())
        correcterror->setEnabled(CheckPassword(correctpassword->text(), admin()));
}

void TFrmDBDump::EsportaKeyUp() { esporta->setEnabled(CheckPassword(passwordexport->text(), admin())); }

void TFrmDBDump::SvuotaKeyUp() { svuota->setEnabled(CheckPassword(passwordreinit->text(), admin())); }

void TFrmDBDump::CheckExec()
{
    const bool both = chk1->isChecked() && chk2->isChecked();
    passwordreinit->setEnabled(both);
    if (both)
        passwordreinit->setFocus();
    svuota->setEnabled(false);
}

void TFrmDBDump::checkconsistenzaClick()
{
    BusyCursor busy;
    Memo1->clear();
    SchedeMancanti.clear();
    int expected = 1;
    forEachServiceNumber(ModServ->Database, [&](const QVector<std::pair<int, int>> &rows) {
        QStringList lines;
        for (const auto &[id, num] : rows) {
            if (num > expected) {
                for (int missing = expected; missing < num; ++missing) {
                    lines << QStringLiteral("Manca la scheda numero: %1 (Vicino all'id %2)").arg(missing).arg(id);
                    SchedeMancanti.append(missing);
                }
                expected = num + 1;
            } else if (num == expected) {
                expected = num + 1;
            }
        }
        if (!lines.isEmpty())
            Memo1->appendPlainText(lines.join(u'\n'));
    });
    Memo1->appendPlainText(SchedeMancanti.isEmpty()
                               ? QStringLiteral("Non sono stati rilevati problemi.")
                               : QStringLiteral("I numeri di schede non sono sequenziali, si consiglia di correggere "
                                                "l'errore"));
}

void TFrmDBDump::correcterrorClick()
{
    const QVector<int> missing = std::exchange(SchedeMancanti, {}); // emptied also when an insert fails
    if (!missing.isEmpty())
        insertPlaceholders(missing);
    if (FrmMain)
        FrmMain->RefreshQuery();
    messageDlg(QStringLiteral("Errori corretti."), MsgKind::Plain, mbOK);
}

void TFrmDBDump::insertPlaceholders(const QVector<int> &missing)
{
    // Each placeholder stands alone: one that cannot be written ends the repair with its reason
    // and undoes none of those before it. They are committed together, once, as one commit per
    // row would cost a disk flush each.
    BusyCursor busy;
    // The bar counts the rows written; the dialog repaints between them and takes no input.
    busy.holdInput();
    QProgressBar *bar = ui->progress;
    bar->setRange(0, int(missing.size()));
    bar->setValue(0);
    bar->show();
    const auto hideBar = qScopeGuard([bar] { bar->hide(); });
    // About a hundred steps, never more than 500 rows apart.
    const int step = std::clamp(int(missing.size()) / 100, 1, 500);

    Connection *conn = ModServ->Database;
    QSqlQuery q(conn->db());
    if (!q.prepare(QStringLiteral("insert into servizi (num, centralino, note, tipo,bolla,deleted) \n"
                                  "value (?,'SYSTEM','RIALLINEAMENTO NUMERO SERVIZI', 'RIALLINEAMENTO',0,1)")))
        throw DbError(sqlErrorMessage(q));
    conn->startTransaction();
    QString failure;
    for (int i = 0; i < missing.size(); ++i) {
        q.bindValue(0, missing[i]);
        if (!q.exec()) {
            failure = QStringLiteral("Scheda numero %1 non inserita: %2").arg(missing[i]).arg(sqlErrorMessage(q));
            break;
        }
        if ((i + 1) % step == 0) {
            bar->setValue(i + 1);
            QCoreApplication::processEvents();
        }
    }
    q.finish();
    try {
        conn->commit();
    } catch (...) {
        conn->rollback();
        throw;
    }
    if (!failure.isEmpty())
        throw DbError(failure);
}

TFrmDBDump::DumpCommand TFrmDBDump::dumpCommand() const
{
    QString program, user, password, host, database;
    ReadIniString(QStringLiteral("DBEXPORT"), QStringLiteral("MYSQLDUMP"), program);
    ReadIniString(QStringLiteral("DBEXPORT"), QStringLiteral("USERNAME"), user);
    ReadIniString(QStringLiteral("DBEXPORT"), QStringLiteral("PASSWORD"), password);
    ReadIniString(QStringLiteral("DBEXPORT"), QStringLiteral("DB HOST"), host);
    ReadIniString(QStringLiteral("DATABASE"), QStringLiteral("DATABASE NAME"), database);
    password = unprotectOrSame(password);

    // What the settings leave out is the program's own server, database and login.
    const Connection::Target target = ModServ->Database->resolve();
    if (database.isEmpty())
        database = target.database;
    if (user.isEmpty()) {
        user = target.user;
        password = target.password;
    }

    DumpCommand c;
    c.program = program.isEmpty() ? findProgram({QStringLiteral("mariadb-dump"), QStringLiteral("mysqldump")}) : program;
    c.workingDir = c.program.isEmpty() ? QString() : QFileInfo(c.program).absolutePath();
    c.args << QStringLiteral("--result-file=") + filesql->text();
    if (!user.isEmpty())
        c.args << QStringLiteral("--user=") + user;
    if (!host.isEmpty()) {
        c.args << QStringLiteral("--host=") + host;
    } else if (!target.socket.isEmpty()) {
        c.args << QStringLiteral("--socket=") + target.socket;
    } else if (!target.host.isEmpty()) {
        c.args << QStringLiteral("--host=") + target.host;
    }
    if (target.port > 0 && (host.isEmpty() ? target.socket.isEmpty() : true))
        c.args << QStringLiteral("--port=") + QString::number(target.port);
    // The register's triggers keep a table of counts that a dump of chosen tables does not
    // hold: restored without that table they would refuse every new service. The server
    // script puts table and triggers back on a restored database.
    c.args << QStringLiteral("--skip-triggers");
    // Names after "--" are never taken for options.
    c.args << QStringLiteral("--") << database;
    const std::pair<QCheckBox *, Dataset *> tables[] = {{chkServizi, ModServ->TblServizi},
                                                        {chkTraportati, ModServ->TblTrasport},
                                                        {chkorari, ModServ->TblOrariDispo},
                                                        {chkVolontari, ModServ->TblGestVol},
                                                        {chkSoci, ModServ->TblSoci}};
    for (const auto &[box, ds] : tables)
        if (box->isChecked())
            c.args << static_cast<Table *>(ds)->tableDef().name;
    // The password travels in the tool's environment, never on its command line.
    c.env = QProcessEnvironment::systemEnvironment();
    c.env.insert(QStringLiteral("MYSQL_PWD"), password);
    return c;
}

void TFrmDBDump::esportaClick()
{
    const DumpCommand c = dumpCommand();
    const QString file = filesql->text();
    QString failure;
    bool created = false;
    if (c.program.isEmpty()) {
        failure = QStringLiteral("programma di esportazione non trovato");
    } else if (const QString why = prepareOwnerOnlyFile(file, &created); !why.isEmpty()) {
        failure = QStringLiteral("Impossibile scrivere il file %1: %2").arg(QDir::toNativeSeparators(file), why);
    } else {
        QProcess tool;
        tool.setProgram(c.program);
        tool.setArguments(c.args);
        tool.setWorkingDirectory(c.workingDir);
        tool.setProcessEnvironment(c.env);
        tool.setStandardInputFile(QProcess::nullDevice());
        tool.setStandardOutputFile(QProcess::nullDevice());

        QProgressDialog progress(QStringLiteral("Esportazione in corso..."), QString(), 0, 0, this);
        progress.setWindowTitle(windowTitle());
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        progress.setCancelButton(nullptr);
        QEventLoop wait;
        bool ended = false;
        connect(&tool, &QProcess::finished, &wait, [&] {
            ended = true;
            wait.quit();
        });
        connect(&tool, &QProcess::errorOccurred, &wait, [&](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart) {
                ended = true;
                wait.quit();
            }
        });
        tool.start();
        progress.show();
        if (!ended)
            wait.exec(QEventLoop::ExcludeUserInputEvents);
        progress.close();
        const bool ok = tool.error() != QProcess::FailedToStart && tool.exitStatus() == QProcess::NormalExit
                        && tool.exitCode() == 0 && QFileInfo::exists(file);
        if (!ok) {
            failure = plainToolText(tool.readAllStandardError());
            if (failure.isEmpty())
                failure = tool.errorString();
            // A file the tool began and did not finish is no export; one it never began is kept
            // as it was, unless it was made here for the tool.
            if ((tool.error() != QProcess::FailedToStart || created) && QFileInfo::exists(file))
                QFile::remove(file);
        }
    }
    if (failure.isEmpty())
        messageDlg(QStringLiteral("Tabelle esportate."), MsgKind::Plain, mbOK);
    else
        messageDlg(QStringLiteral("Errore nell'esportazione, verificare i parametri\n\n") + failure
                       + QStringLiteral("\n\nControllare la cartella e il nome del file in \"Salva il file in:\" e le "
                                        "impostazioni di esportazione, poi premere di nuovo \"Esporta il database\"."),
                   MsgKind::Warning, mbOK);
}

void TFrmDBDump::ExecResetSql(const QString &statement)
{
    QryResetDB->clearSql();
    QryResetDB->setSql(statement);
    QryResetDB->execSql();
}

void TFrmDBDump::svuotaClick()
{
    const QString servizi = ModServ->TblServizi->tableDef().name;
    const QString trasport = ModServ->TblTrasport->tableDef().name;
    {
        // The register and its numbering are emptied together: a workstation that saves a
        // service or asks for a number meanwhile waits, and then finds the numbering at its start.
        ExecResetSql(QStringLiteral("LOCK TABLES %1 WRITE, %2 WRITE, sequence WRITE").arg(servizi, trasport));
        struct Unlock {
            TFrmDBDump *self;
            ~Unlock()
            {
                try {
                    self->ExecResetSql(QStringLiteral("UNLOCK TABLES"));
                } catch (...) {
                }
            }
        } unlock{this};
        ExecResetSql(QStringLiteral("TRUNCATE ") + servizi);
        ExecResetSql(QStringLiteral("TRUNCATE ") + trasport);
        ExecResetSql(QStringLiteral("DELETE FROM sequence"));
        ExecResetSql(QStringLiteral("INSERT INTO sequence (id) VALUES (0)"));
    }
    ModServ->ResetSingleDataset(ModServ->TblServizi);
    ModServ->ResetSingleDataset(ModServ->TblTrasport);
    if (FrmMain)
        FrmMain->RefreshQuery();
    messageDlg(QStringLiteral("Database reinizializzato."), MsgKind::Plain, mbOK);
}

} // namespace frame
