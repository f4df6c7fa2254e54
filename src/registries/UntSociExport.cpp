/*
 * Writes the members' register to a CSV file and runs the page where the columns, the scope and
 * the file are chosen. A click on the export button gathers the choices into a MembersExport, and
 * writeMembersCsv turns them into SQL, reads the rows in windows and reports back through a
 * callback that moves the progress bar. Refused choices stop the click before a file is begun. A
 * failure while writing leaves as an exception, so the closing message appears only after the file
 * is in place.
 */
#include "registries/UntSociExport.h"

#include "ui_UntSociExport.h"

#include "frame/UntCommon.h"
#include "frame/dmMod.h"
#include "platform/Connection.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"

#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace registries {

using namespace platform;

namespace {

// The loop in writeMembersCsv takes a window with fewer rows than this as the last one, so the
// LIMIT and that test must keep using the same value.
constexpr int kWindow = 5000; // rows read at a time

// A spreadsheet runs a cell that begins with one of these as a formula.
bool startsLikeFormula(const QString &text)
{
    static const QString kLead = QStringLiteral("=+-@\t\r");
    // Emptiness is tested first because front() needs at least one character.
    return !text.isEmpty() && kLead.contains(text.front());
}

// Digits and the signs of a telephone number or a number: no letter, so no function or
// reference a spreadsheet could run.
bool isPlainNumber(const QString &text)
{
    static const QString kSigns = QStringLiteral(" +-/.()");
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || kSigns.contains(c); });
}

// A value that a spreadsheet would run is written with a leading apostrophe, so that it shows
// as text; a plain number or telephone number stays as written.
QString asSpreadsheetText(const QString &text)
{
    // For example "=A1" becomes "'=A1" and "@x" becomes "'@x", while "+39 055" and "-12.5" stay as
    // they are.
    return startsLikeFormula(text) && !isPlainNumber(text) ? u'\'' + text : text;
}

// A null gives nothing but its comma, while an empty text gives a pair of quotes, so the two can
// be told apart in the file. With the values 12, null and an empty text the line reads "12",,"",
void appendValue(QByteArray &line, const QVariant &v)
{
    if (v.isValid() && !v.isNull()) {
        QString text;
        if (v.typeId() == QMetaType::QDate)
            text = v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        else if (v.typeId() == QMetaType::QDateTime)
            text = v.toDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
        else
            text = asSpreadsheetText(v.toString());
        // Quotes are doubled before the outer pair is added, or the outer pair would be doubled
        // too. The text a"b is written as "a""b".
        text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        line += '"';
        line += text.toUtf8();
        line += '"';
    }
    line += ',';
}

// Runs one statement with its values bound by position, so `values` must follow the order of the
// question marks in `sql`. The query comes back before its first row: the caller has to call
// next(). A failed prepare skips the binding and the execution and is thrown as DbError, like a
// failed execution.
QSqlQuery run(Connection *db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db->db());
    // Has to be set before the statement is prepared. The rows are read once from first to last,
    // so nothing needs to be kept for going back.
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    for (int i = 0; ok && i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!(ok && q.exec()))
        throw DbError(sqlErrorMessage(q));
    return q;
}

} // namespace

int writeMembersCsv(Connection *db, const MembersExport &what, const QString &fileName,
                    const std::function<void(int, int)> &progress)
{
    // Fixed pieces: the column names come from the program's own list, the year is bound.
    static const QStringList known{"Nominativo", "Tessera", "Indirizzo", "Citta", "CAP", "Prov", "luogo_di_nascita",
                                   "data_di_nascita", "cf", "data_tesseramento", "Telefono", "Professione",
                                   "Trattamento_dati", "Zona"};
    QStringList select;
    for (const QString &c : what.columns) {
        // Column names cannot be bound and go into the SQL as text, so only names from the list
        // above get through. The check comes before the file is opened.
        if (!known.contains(c))
            throw Error(QStringLiteral("Colonna sconosciuta: %1").arg(c));
        select << QStringLiteral("soci.") + c;
    }
    const bool byYear = what.year.isValid() && !what.year.isNull();
    // Paging needs a key that differs from row to row. The join gives one row per renewal, so a
    // member with two renewals in the year comes out twice; paging by the member's key could then
    // skip the second row at the edge of a window.
    const QString key = byYear ? QStringLiteral("soci_rinnovi.ID_RINNOVO") : QStringLiteral("soci.ID_SOCIO");
    QString from = QStringLiteral(" FROM soci");
    QVariantList scope;
    if (byYear) {
        from += QStringLiteral(" JOIN soci_rinnovi ON soci.id_socio = soci_rinnovi.id_socio WHERE soci_rinnovi.anno = ?");
        scope << what.year;
    }

    // Until commit() the text goes to a temporary file. Each throw below destroys this object
    // without a commit, which discards that file and leaves the target alone.
    QSaveFile file(fileName);
    // Members' personal data: readable by the owner alone, whatever the umask or the mode of a
    // file it replaces.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw Error(QStringLiteral("Impossibile creare il file %1: %2").arg(QDir::toNativeSeparators(fileName),
                                                                          file.errorString()));
    QByteArray out = what.columns.join(u',').toUtf8() + "\r\n";

    QSqlQuery counted = run(db, QStringLiteral("SELECT COUNT(*)") + from, scope);
    const int total = counted.next() ? counted.value(0).toInt() : 0;
    // Frees the result before the windows are read on the same connection.
    counted.finish();
    if (progress)
        progress(0, total);

    const int n = int(what.columns.size());
    int done = 0;
    QVariant last;
    // Each turn reads the rows after the last key seen, up to kWindow. With 12000 rows the turns
    // get 5000, 5000 and 2000, and the short one ends the loop; with exactly 5000 a second turn
    // gets none and ends it.
    for (;;) {
        QVariantList values = scope;
        QString sql = QStringLiteral("SELECT ") + select.join(u',') + (select.isEmpty() ? QString() : QStringLiteral(","))
                      + key + from;
        if (last.isValid()) {
            // The year scope already has its WHERE, so the key condition joins it with AND;
            // without a year it opens the WHERE itself. Its value is added after the year, in the
            // order of the question marks.
            sql += (byYear ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) + key + QStringLiteral(" > ?");
            values << last;
        }
        sql += QStringLiteral(" ORDER BY ") + key + QStringLiteral(" LIMIT ") + QString::number(kWindow);
        QSqlQuery q = run(db, sql, values);
        int got = 0;
        while (q.next()) {
            for (int i = 0; i < n; ++i)
                appendValue(out, q.value(i));
            out += "\r\n";
            // The key is selected after the n chosen columns, so it stands at index n. It is kept
            // for the next window and not written to the file.
            last = q.value(n);
            ++got;
            ++done;
            // The count was made before the reading, so rows added meanwhile can take `done` past
            // it; the larger of the two keeps the bar within its range.
            if (progress && (done % 1000 == 0))
                progress(done, std::max(total, done));
        }
        // next() gives false at the end and on an error alike. Without this test a broken read
        // would pass for a short last window, and a cut file would be committed.
        if (q.lastError().isValid())
            throw DbError(sqlErrorMessage(q));
        // Text is gathered to about 1 MiB between writes, and the last window writes whatever
        // remains, the header line included when there are no rows.
        if (out.size() > (1 << 20) || got < kWindow) {
            if (file.write(out) != out.size())
                throw Error(QStringLiteral("Impossibile scrivere il file %1: %2").arg(QDir::toNativeSeparators(fileName),
                                                                                    file.errorString()));
            out.clear();
        }
        if (got < kWindow)
            break;
    }
    if (!file.commit())
        throw Error(QStringLiteral("Impossibile scrivere il file %1: %2").arg(QDir::toNativeSeparators(fileName),
                                                                            file.errorString()));
    if (progress)
        progress(done, std::max(total, done));
    return done;
}

TFrmSociExport::TFrmSociExport(QWidget *parent) : QWidget(parent), ui(new Ui::TFrmSociExport)
{
    ui->setupUi(this);
    elCompleto = ui->elCompleto;
    elinregola = ui->elinregola;
    elanno = ui->elanno;
    anno = ui->anno;
    JvFilenameEdit1 = ui->JvFilenameEdit1;
    password = ui->password;
    btnExport = ui->btnExport;
    ProgressBar1 = ui->ProgressBar1;
    // The order here is the order of the columns in the file. Each name must also stand in the
    // list of writeMembersCsv, or ticking its box makes the export fail.
    columnBoxes = {{ui->chknominativo, "Nominativo"},
                   {ui->chktessera, "Tessera"},
                   {ui->chkindirizzo, "Indirizzo"},
                   {ui->chkcomune, "Citta"},
                   {ui->chkcap, "CAP"},
                   {ui->chkprovincia, "Prov"},
                   {ui->chkluogodinascita, "luogo_di_nascita"},
                   {ui->chkdatadinascita, "data_di_nascita"},
                   {ui->chkcf, "cf"},
                   {ui->chktesseramento, "data_tesseramento"},
                   {ui->chktelefono, "Telefono"},
                   {ui->chkprofessione, "Professione"},
                   {ui->chkprivacy, "Trattamento_dati"},
                   {ui->chkZona, "Zona"}};

    const QFontMetrics fm = fontMetrics();
    anno->setMaximumWidth(fm.horizontalAdvance(QStringLiteral("00000")) + 14);
    anno->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("00000")) + 14);
    JvFilenameEdit1->setMinimumWidth(fm.horizontalAdvance(QString(50, QLatin1Char('n'))));
    password->setMinimumWidth(fm.horizontalAdvance(QString(20, QLatin1Char('n'))));

    onClicked(elCompleto, [this] { elCompletoClick(); });
    onClicked(elinregola, [this] { elinregolaClick(); });
    onClicked(elanno, [this] { elannoClick(); });
    onClicked(btnExport, [this] { btnExportClick(); });
    onClicked(ui->btnBrowse, [this] { browse(); });
    // Follows the text and not the keys, so a pasted password counts too, and one altered after it
    // was accepted disables the button again.
    connect(password, &QLineEdit::textChanged, this, [this] { guard([this] { passwordKeyUp(); }); });
}

TFrmSociExport::~TFrmSociExport() { delete ui; }

// The year is cleared as well as disabled, so no old year shows beside a scope that does not use
// it.
void TFrmSociExport::elCompletoClick()
{
    anno->clear();
    anno->setEnabled(false);
}

void TFrmSociExport::elinregolaClick() { elCompletoClick(); }

void TFrmSociExport::elannoClick()
{
    anno->setEnabled(true);
    anno->setFocus();
}

void TFrmSociExport::passwordKeyUp() { btnExport->setEnabled(frame::CheckPassword(password->text(), section())); }

void TFrmSociExport::JvDBGridExcelExport1Progress(int minimum, int maximum, int position)
{
    ProgressBar1->setMinimum(minimum);
    // A bar whose minimum and maximum are both 0 shows a busy animation, which an export without
    // rows would otherwise start.
    ProgressBar1->setMaximum(std::max(maximum, 1));
    ProgressBar1->setValue(position);
}

void TFrmSociExport::setDefaultFile()
{
    QString folder;
    frame::GetSpecialFolderPath(16, folder);
    QString name = QFileInfo(JvFilenameEdit1->text()).fileName();
    // Only the folder is replaced: a path ending in elenco.csv keeps that name in the new folder,
    // and an empty box gets soci.csv.
    if (name.isEmpty())
        name = QStringLiteral("soci.csv");
    JvFilenameEdit1->setText(QDir(folder).filePath(name));
}

void TFrmSociExport::browse()
{
    const QString chosen = QFileDialog::getSaveFileName(this, QString(), JvFilenameEdit1->text(),
                                                        QStringLiteral("All files (*.csv);;All files (*.*)"));
    // A cancelled dialog gives an empty name, and the former one stays.
    if (!chosen.isEmpty())
        JvFilenameEdit1->setText(chosen);
}

MembersExport TFrmSociExport::BuildExportQuery()
{
    MembersExport what;
    for (const auto &[box, column] : columnBoxes)
        if (box->isChecked())
            what.columns << column;
    if (elinregola->isChecked()) {
        what.year = QDate::currentDate().year();
    } else if (elanno->isChecked()) {
        if (anno->text().isEmpty()) {
            // The warning is followed by abortSilently(), which ends the click here, so no export
            // starts without a year.
            messageDlg(QStringLiteral("Devi specificare l'anno di ricerca"), MsgKind::Warning, mbOK);
            anno->setFocus();
            abortSilently();
        }
        what.year = anno->text(); // as typed: the server compares it with the year
    }
    if (what.columns.isEmpty()) {
        messageDlg(QStringLiteral("Selezionare almeno un dato da estrarre"), MsgKind::Warning, mbOK);
        abortSilently();
    }
    return what;
}

void TFrmSociExport::btnExportClick()
{
    // The choices are read before the bar is touched or a file opened. The writing runs inside the
    // click, and its (done, total) reports are turned round into the bar's minimum, maximum and
    // position.
    const MembersExport what = BuildExportQuery();
    const QString fileName = JvFilenameEdit1->text();
    ProgressBar1->setMinimum(0);
    // A file that cannot be written is the file system's message; the bar stays where it got.
    writeMembersCsv(frame::ModServ->Database, what, fileName,
                    [this](int done, int total) { JvDBGridExcelExport1Progress(0, total, done); });
    messageBox(QStringLiteral("Esportazione completata"), applicationTitle(), MsgKind::Plain, mbOK);
    ProgressBar1->setValue(0);
}

} // namespace registries
