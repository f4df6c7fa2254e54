/*
 * Runs the settings dialog: it loads the options from the running program's copies and from
 * servizi.ini, asks for the administrator password, and writes back the keys whose value changed.
 * The first showing fills the fields and then asks for the password; a refusal disables some pages
 * but leaves the dialog open. Ok and Apply share one save routine, which also updates the copies
 * in ModServ, so these must exist as long as the dialog does. The ways of closing meet in one
 * place, which refuses while the shared tables hold edits not yet stored and closes the tables
 * once.
 */
#include "frame/UntImpostazioni.h"

#include "ui_UntImpostazioni.h"

#include "frame/Schema.h"
#include "frame/UntCommon.h"
#include "frame/UntMain.h"
#include "frame/UntPassword.h"
#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/LookupLists.h"
#include "platform/PendingEdits.h"
#include "platform/Protect.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QTabBar>

namespace frame {

using namespace platform;

namespace {

// One key of servizi.ini as the dialog compares it: "" when the file or the key is absent.
QString fileValue(const char *section, const char *key)
{
    QString v;
    ReadIniString(QString::fromLatin1(section), QString::fromLatin1(key), v);
    return v;
}

// A password key: the file holds it protected (or, written by hand, as it is).
QString filePassword(const char *section, const char *key) { return unprotectOrSame(fileValue(section, key)); }

// A file that holds a password, or is given one, is kept readable by its owner only.
void write(const char *section, const char *key, const QString &value, bool secret = false)
{
    // The two stored passwords are looked up at each write, so the access asked for does not
    // depend on the key being saved: with a database password in the file, even a changed news
    // feed is written with OwnerOnly.
    secret = secret || !fileValue("DATABASE", "PASSWORD").isEmpty() || !fileValue("DBEXPORT", "PASSWORD").isEmpty();
    const IniFile ini(ModServ->IniFile);
    ini.writeString(QString::fromLatin1(section), QString::fromLatin1(key), value,
                    secret ? IniFile::Access::OwnerOnly : IniFile::Access::Keep);
}

} // namespace

TfrmImpostazioni::TfrmImpostazioni(QWidget *owner) : QDialog(owner), ui(new Ui::TfrmImpostazioni)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmImpostazioni"));
    PageControl1 = ui->PageControl1;
    OKBtn = ui->OKBtn;
    CancelBtn = ui->CancelBtn;
    ApplyBtn = ui->ApplyBtn;
    Label28 = ui->Label28;
    Label30 = ui->Label30;
    rssenabled = ui->rssenabled;
    chkautocomp = ui->chkautocomp;
    FeedOspedali = ui->FeedOspedali;
    Feedtraffico = ui->Feedtraffico;
    FeedNews = ui->FeedNews;
    FileCompletamento = ui->FileCompletamento;
    AssName = ui->AssName;
    AssSigla = ui->AssSigla;
    AssLogo = ui->AssLogo;
    BASE_INDIRIZZO = ui->BASE_INDIRIZZO;
    BASE_COMUNE = ui->BASE_COMUNE;
    MAPPEURL = ui->MAPPEURL;
    INDIVIDUA = ui->INDIVIDUA;
    COORD = ui->COORD;
    PARTENZA = ui->PARTENZA;
    DESTINAZIONE = ui->DESTINAZIONE;
    dbdriver = ui->dbdriver;
    dbDSN = ui->dbDSN;
    dbname = ui->dbname;
    dbusername = ui->dbusername;
    dbpassword = ui->dbpassword;
    dbexport = ui->dbexport;
    dbhost = ui->dbhost;
    userexport = ui->userexport;
    passwordexport = ui->passwordexport;
    defaultpathexport = ui->defaultpathexport;
    dbmysqldump = ui->dbmysqldump;
    TIPO = ui->TIPO;
    CostoEdit = ui->CostoEdit;
    CostoAnnulla = ui->CostoAnnulla;
    CostoSalva = ui->CostoSalva;
    // Shown again by NoAdmin when the password is not given.
    Label28->hide();
    Label30->hide();
    PageControl1->tabBar()->setExpanding(false);

    const int wide = fontMetrics().horizontalAdvance(QLatin1Char('M')) * 30;
    for (QLineEdit *e : {FeedOspedali, Feedtraffico, FeedNews, MAPPEURL, BASE_INDIRIZZO, defaultpathexport, dbmysqldump})
        e->setMinimumWidth(wide);

    // The service types are read through a table of the dialog's own, freed with it; the other
    // lists below belong to ModServ and are shared with the rest of the program.
    TipoServ = new Table(ModServ->Database, QStringLiteral("TipoServ"), schema::table(QStringLiteral("tipo_serv")), this);
    TipoServ->setOrderBy({QStringLiteral("cod")});
    dsrTipServ = new DataSource(QStringLiteral("dsrTipServ"), TipoServ, this);
    lists_ = new LookupLists(this);
    // The casts give the braced list a single element type, without which it could not be deduced.
    // These are the tables that FormShow reads again.
    for (Dataset *list : {static_cast<Dataset *>(TipoServ), static_cast<Dataset *>(ModServ->tblCliente),
                          static_cast<Dataset *>(ModServ->TblOspedali), static_cast<Dataset *>(ModServ->TblColonnine),
                          static_cast<Dataset *>(ModServ->TblPark), static_cast<Dataset *>(ModServ->TblCosto)})
        lists_->addList(list);

    onClicked(OKBtn, [this] { OKBtnClick(); });
    // reject() ends in done(), so Cancel is refused too while edits are pending.
    onClicked(CancelBtn, [this] { reject(); });
    onClicked(ApplyBtn, [this] { ApplyBtnClick(); });
    onClicked(chkautocomp, [this] { chkautocompClick(); });
    // A cancelled chooser returns an empty string, and the field then keeps its path.
    onClicked(ui->defaultpathBrowse, [this] {
        const QString d = QFileDialog::getExistingDirectory(this, QString(), defaultpathexport->text());
        if (!d.isEmpty())
            defaultpathexport->setText(d);
    });
    onClicked(ui->dbmysqldumpBrowse, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QString(), dbmysqldump->text());
        if (!f.isEmpty())
            dbmysqldump->setText(f);
    });
    // Both set-ups run before the resize, so that what they add counts in minimumSizeHint(). The
    // larger value wins in each direction: a 600 x 400 dialog with a hint of 700 x 350 becomes 700
    // x 400.
    setupTablePages();
    setupPricePage();
    // Made at once at a size that holds every tab caption and page: a window system may keep
    // the size a window had when it was made.
    resize(size().expandedTo(minimumSizeHint()));
}

TfrmImpostazioni::~TfrmImpostazioni()
{
    // For a dialog destroyed without having passed through done(). It runs before the members go,
    // and ModServ must still exist, since FormClose uses one of its tables.
    if (!closed_)
        guard([this] { FormClose(); });
    delete ui;
}

void TfrmImpostazioni::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!shown_) {
        // Raised before the call: FormShow opens the modal password dialog, and a show event
        // arriving meanwhile would start it a second time. A later show event, as after a hide,
        // neither asks again nor overwrites what was typed.
        shown_ = true;
        guard([this] { FormShow(); });
    }
}

// The base class turns the close into reject(), and so into done(). If done() refuses, the dialog
// is still visible and the base class ignores the event.
void TfrmImpostazioni::closeEvent(QCloseEvent *e) { QDialog::closeEvent(e); }

// Covers the tables shared through ModServ; TipoServ, the dialog's own, is not among them. Without
// ModServ there is nothing pending.
bool TfrmImpostazioni::holdsPendingEdits() const
{
    const TModServ *m = ModServ;
    return m && editsPending({m->TblOspedali, m->TblColonnine, m->TblPark, m->tblCliente, m->TblCosto});
}

void TfrmImpostazioni::done(int r)
{
    // Every way of closing, Esc and the close box too: what a page edits in the shared tables is
    // stored or discarded first, or a later save of that page would write it with another change.
    bool refused = false;
    guard([&] { refused = refuseCloseWhilePending(holdsPendingEdits()); });
    if (refused)
        return;
    // Set before FormClose runs, so the destructor does not close the tables a second time, even
    // if this attempt fails.
    if (!closed_) {
        closed_ = true;
        guard([this] { FormClose(); });
    }
    QDialog::done(r);
}

// The order matters: the lists are read first, because the type box is filled from TipoServ, and
// the password is asked last, over fields already filled.
void TfrmImpostazioni::FormShow()
{
    // Every page shows its table as stored now, whatever other workstations changed since the
    // program started (a table still holding edits of a page is left as it is).
    lists_->readAgain();
    TIPO->clear();
    const Field *text = TipoServ->fieldByName(QStringLiteral("tiposerv"));
    const Field *code = TipoServ->fieldByName(QStringLiteral("cod"));
    // Each entry carries its cod as item data, so the box can be searched by code whatever the
    // position of the row.
    for (int r = 0; r < TipoServ->loadedCount(); ++r)
        TIPO->addItem(TipoServ->loadedValue(r, text->index()).toString().trimmed(), TipoServ->loadedValue(r, code->index()));
    // Looks for code 1, not position 1: with codes 1, 2 and 5 the index is 0. If no row has that
    // code, findData gives -1 and nothing is selected.
    TIPO->setCurrentIndex(TIPO->findData(1));
    fitGridColumns();
    fitOnScreen(this);

    // These fields start from the running program's copies, the same values SaveSettings compares
    // them with.
    const TModServ *m = ModServ;
    rssenabled->setChecked(m->FeedRss);
    FeedOspedali->setText(m->FeedUrlOspedali);
    Feedtraffico->setText(m->FeedUrlTraffico);
    FeedNews->setText(m->FeedUrlNews);
    FileCompletamento->setText(m->MotiviFile);
    chkautocomp->setChecked(m->AutoComplete);
    AssSigla->setText(m->SiglaAssociazione);
    BASE_INDIRIZZO->setText(m->BaseIndirizzo);
    BASE_COMUNE->setText(m->BaseComune);
    MAPPEURL->setText(m->MappaUrl);
    INDIVIDUA->setText(m->MappaIndividua);
    COORD->setText(m->MappaCoor);
    PARTENZA->setText(m->MappaPartenza);
    DESTINAZIONE->setText(m->MappaDestinazione);
    dbdriver->setText(m->Database->driverName());
    // From here on the values come from the file itself, and SaveSettings compares them with the
    // file again.
    dbDSN->setText(fileValue("DATABASE", "ODBC DSN"));
    dbname->setText(fileValue("DATABASE", "DATABASE NAME"));
    dbusername->setText(fileValue("DATABASE", "USER NAME"));
    dbpassword->setText(filePassword("DATABASE", "PASSWORD"));
    dbmysqldump->setText(fileValue("DBEXPORT", "MYSQLDUMP"));
    userexport->setText(fileValue("DBEXPORT", "USERNAME"));
    passwordexport->setText(filePassword("DBEXPORT", "PASSWORD"));
    dbhost->setText(fileValue("DBEXPORT", "DB HOST"));
    defaultpathexport->setText(fileValue("DBEXPORT", "DEFAULT PATH"));
    AssName->setText(fileValue("OPTIONS", "NOME ASSOCIAZIONE"));
    AssLogo->setText(fileValue("OPTIONS", "LOGO ASSOCIAZIONE"));
    // A copy of the database name for display; SaveSettings does not write it.
    dbexport->setText(dbname->text());
    FileCompletamento->setEnabled(chkautocomp->isChecked());

    ModServ->PasswordSection = QStringLiteral("ADMIN");
    // Clears the section on every way out of the function, an exception included, so that it does
    // not stay set for a later use of the password dialog.
    struct Reset {
        ~Reset() { ModServ->PasswordSection.clear(); }
    } reset;
    // Both the dialog's result and PasswordOk are required; a password dialog that does not exist
    // counts as a refusal.
    const bool accepted = FrmPassword && FrmPassword->exec() == QDialog::Accepted && ModServ->PasswordOk;
    if (!accepted) {
        NoAdmin();
        messageDlg(QStringLiteral("\rPassword non inserita!\rNon sarà possibile modificare alcune opzioni.\r"),
                   MsgKind::Information, mbOK);
    }
}

// Of the shared tables only tblCliente is closed; the others are left as they are.
void TfrmImpostazioni::FormClose()
{
    TipoServ->close();
    ModServ->tblCliente->close();
}

// The disabled pages keep the values FormShow loaded. SaveSettings still goes through them, and
// finds nothing to write as long as the stored values stay the same.
void TfrmImpostazioni::NoAdmin()
{
    for (QWidget *page : {ui->Prezzi, ui->Mappe, ui->databasetab})
        page->setEnabled(false);
    Label28->show();
    Label30->show();
    layout()->activate(); // room for the two labels before anything is painted
}

void TfrmImpostazioni::chkautocompClick() { FileCompletamento->setEnabled(chkautocomp->isChecked()); }

// Apply is not switched, and Esc and the close box are not blocked here: done() still decides
// about those.
void TfrmImpostazioni::EnableDialogButtons(bool enabled)
{
    OKBtn->setEnabled(enabled);
    CancelBtn->setEnabled(enabled);
}

void TfrmImpostazioni::OKBtnClick()
{
    // accept() leads to the same check in done(), but by then the settings would already be
    // written; asking first keeps a refused Ok from storing half of the work.
    if (refuseCloseWhilePending(holdsPendingEdits()))
        return; // nothing stored: "&Ok" stores and closes, or does neither
    SaveSettings();
    accept();
}

// Saves without looking at pending table edits, which stay as they are because the dialog does not
// close.
void TfrmImpostazioni::ApplyBtnClick() { SaveSettings(); }

void TfrmImpostazioni::SaveSettings()
{
    TModServ *m = ModServ;
    // Each key is written only when its value changed; the running program follows at once.
    const bool autoComplete = chkautocomp->isChecked();
    if (autoComplete != m->AutoComplete)
        write("OPTIONS", "AUTOCOMPLETE", boolToStr(autoComplete));
    // The copy follows the write: should the write throw, the old value remains and the next save
    // tries the key again.
    m->AutoComplete = autoComplete;

    if (FileCompletamento->text() != m->MotiviFile)
        write("OPTIONS", "MOTIVI", FileCompletamento->text());
    m->MotiviFile = FileCompletamento->text();

    // Compared with the file rather than with a copy in ModServ. The title and the first panel of
    // FrmAuto are changed at once, if that window exists.
    if (AssName->text() != fileValue("OPTIONS", "NOME ASSOCIAZIONE")) {
        write("OPTIONS", "NOME ASSOCIAZIONE", AssName->text());
        if (FrmAuto) {
            FrmAuto->setWindowTitle(QStringLiteral("Sirpalo - ") + AssName->text());
            FrmAuto->setPanelText(0, AssName->text());
        }
    }

    if (AssLogo->text() != fileValue("OPTIONS", "LOGO ASSOCIAZIONE"))
        write("OPTIONS", "LOGO ASSOCIAZIONE", AssLogo->text());

    if (AssSigla->text() != m->SiglaAssociazione) {
        write("OPTIONS", "SIGLA ASSOCIAZIONE", AssSigla->text());
        m->SiglaAssociazione = AssSigla->text();
    }

    if (rssenabled->isChecked() != m->FeedRss) {
        write("FEED", "FEEDRSS", boolToStr(rssenabled->isChecked()));
        m->FeedRss = rssenabled->isChecked();
        if (FrmMain)
            FrmMain->RefreshRss();
    }

    // Each row ties a field to its copy in ModServ and to its key in the file. The copy is held by
    // pointer, so the loop below can update it; a further setting of this kind needs one more row.
    const std::tuple<QLineEdit *, QString *, const char *, const char *> copies[] = {
        {FeedOspedali, &m->FeedUrlOspedali, "FEED", "OSPEDALI"},
        {Feedtraffico, &m->FeedUrlTraffico, "FEED", "TRAFFICO"},
        {FeedNews, &m->FeedUrlNews, "FEED", "NEWS"},
        {MAPPEURL, &m->MappaUrl, "MAPPE", "MAPPA_URL"},
        {COORD, &m->MappaCoor, "MAPPE", "MAPPA_COOR"},
        {DESTINAZIONE, &m->MappaDestinazione, "MAPPE", "MAPPA_DESTINAZIONE"},
        {PARTENZA, &m->MappaPartenza, "MAPPE", "MAPPA_PARTENZA"},
        {INDIVIDUA, &m->MappaIndividua, "MAPPE", "MAPPA_INDIVIDUA"},
        {BASE_INDIRIZZO, &m->BaseIndirizzo, "MAPPE", "BASE_INDIRIZZO"},
        {BASE_COMUNE, &m->BaseComune, "MAPPE", "BASE_COMUNE"},
    };
    // If the news address goes from "a" to "b", the first save writes FEED/NEWS and sets the copy
    // to "b"; a second save finds them equal and writes nothing.
    for (const auto &[edit, copy, section, key] : copies) {
        if (edit->text() != *copy)
            write(section, key, edit->text());
        *copy = edit->text();
    }

    // Read at the next start only.
    if (dbdriver->text() != m->Database->driverName())
        write("DRIVER", "DRIVERNAME", dbdriver->text());
    // The last member marks the passwords, which are protected before writing and ask for
    // owner-only access to the file.
    const std::tuple<QLineEdit *, const char *, const char *, bool> fileOnly[] = {
        {dbname, "DATABASE", "DATABASE NAME", false},  {dbDSN, "DATABASE", "ODBC DSN", false},
        {dbusername, "DATABASE", "USER NAME", false},  {dbpassword, "DATABASE", "PASSWORD", true},
        {dbmysqldump, "DBEXPORT", "MYSQLDUMP", false}, {userexport, "DBEXPORT", "USERNAME", false},
        {passwordexport, "DBEXPORT", "PASSWORD", true}, {defaultpathexport, "DBEXPORT", "DEFAULT PATH", false},
        {dbhost, "DBEXPORT", "DB HOST", false},
    };
    for (const auto &[edit, section, key, secret] : fileOnly) {
        // Passwords are compared as plain text. Set against the protected form in the file, an
        // untouched password would look changed and be written at each save.
        const QString stored = secret ? filePassword(section, key) : fileValue(section, key);
        if (edit->text() != stored)
            write(section, key, secret ? protectText(edit->text()) : edit->text(), secret);
    }
}

// Editing starts on a double click, the edit key, typing, or a click on a cell already selected.
// Merely moving to another cell opens no editor.
void TfrmImpostazioni::AttivaGriglia(QTableView *grid)
{
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
}

// Stops the operator's gestures only: a call to the grid's edit() would still open an editor.
void TfrmImpostazioni::DisattivaGriglia(QTableView *grid) { grid->setEditTriggers(QAbstractItemView::NoEditTriggers); }

} // namespace frame
