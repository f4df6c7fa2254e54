/*
 * Lets the operator replace a section's password in guarded steps. Choosing or typing a section
 * empties the entries and withdraws the check; a key released in the current-password edit tests
 * its text against that section's code and opens the two new edits; a key released in those
 * compares them and switches btnCambia. verified_ carries the outcome of the test between these
 * steps, and resetting_ keeps the form's own clearing of the section from being taken for the
 * operator's.
 */
#include "frame/untChangePassword.h"

#include "frame/UntCommon.h"
#include "platform/Dialogs.h"
#include "ui_untChangePassword.h"

#include <QEvent>
#include <QStyle>

namespace frame {

TFrmChangePassword *FrmChangePassword = nullptr;

using namespace platform;

namespace {
const QString kInvalid = QStringLiteral("ATTENZIONE: La password inserita non è valida");
const QString kMismatch = QStringLiteral("ATTENZIONE: Le password devono essere uguali");
} // namespace

TFrmChangePassword::TFrmChangePassword(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmChangePassword)
{
    ui->setupUi(this);
    lblError = ui->lblError;
    Sezione = ui->Sezione;
    password_orig = ui->password_orig;
    password_new = ui->password_new;
    password_check = ui->password_check;
    btnPulisci = ui->btnPulisci;
    btnCambia = ui->btnCambia;
    OKBtn = ui->OKBtn;
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(48, 48));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The section lookup shows its longest name whole under the font in use: the column of the
    // lookup and the edits, their panel and the window grow by what it lacks.
    if (const int grow = Sezione->sizeHint().width() - Sezione->width(); grow > 0) {
        for (QWidget *w : std::initializer_list<QWidget *>{Sezione, password_orig, password_new, password_check, ui->Panel1,
                                                            ui->Label1, ui->Label2, lblError})
            w->resize(w->width() + grow, w->height());
        // The buttons keep their size and only move: a hint of 260 against a width of 200 shifts
        // them by 60.
        for (QWidget *w : {btnPulisci, btnCambia, OKBtn})
            w->move(w->x() + grow, w->y());
        resize(width() + grow, height());
    }
    // Comes after the growth above, because a size fixed earlier would hold the window back from
    // resizing.
    setFixedSize(size());

    for (QLineEdit *e : {password_orig, password_new, password_check})
        e->installEventFilter(this);
    onClicked(btnPulisci, [this] { btnPulisciClick(); });
    onClicked(btnCambia, [this] { btnCambiaClick(); });
    onClicked(OKBtn, [this] { close(); });
    connect(Sezione, &QComboBox::activated, this, [this] { guard([this] { SezioneClick(); }); });
    // A section typed over the chosen one is another section too: the password verified for the
    // first must not open the change of the second.
    connect(Sezione, &QComboBox::editTextChanged, this, [this] {
        if (!resetting_)
            guard([this] { SezioneClick(); });
    });
}

TFrmChangePassword::~TFrmChangePassword() { delete ui; }

// Runs at each showing, so a dialog kept and shown again starts empty and unverified.
void TFrmChangePassword::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    guard([this] { FormShow(); });
}

bool TFrmChangePassword::eventFilter(QObject *watched, QEvent *e)
{
    // By the release the edit has already handled the press, so its text includes the typed
    // character.
    if (e->type() == QEvent::KeyRelease) {
        if (watched == password_orig)
            guard([this] { password_origKeyUp(); });
        else if (watched == password_new || watched == password_check)
            guard([this] { password_checkKeyUp(); });
    }
    return QDialog::eventFilter(watched, e);
}

// The one place that changes verified_, so the flag and the enabled state of the edits move
// together.
void TFrmChangePassword::setVerified(bool on)
{
    verified_ = on;
    password_new->setEnabled(on);
    password_check->setEnabled(on);
    btnCambia->setEnabled(on && newEntriesAgree());
}

// Two empty entries are equal but do not count as agreeing; the comparison is case-sensitive, so
// "abc" and "Abc" differ.
bool TFrmChangePassword::newEntriesAgree() const
{
    return !password_new->text().isEmpty() && password_new->text() == password_check->text();
}

void TFrmChangePassword::FormShow() { btnPulisciClick(); }

void TFrmChangePassword::clearEntries(bool section)
{
    // Clearing the section emits editTextChanged, whose handler would otherwise call SezioneClick
    // in the middle of the reset.
    ++resetting_;
    password_orig->clear();
    password_new->clear();
    password_check->clear();
    if (section) {
        Sezione->setCurrentIndex(-1);
        Sezione->clearEditText();
    }
    --resetting_;
    setVerified(false);
}

void TFrmChangePassword::btnPulisciClick()
{
    clearEntries(true);
    lblError->clear();
}

// Keeps the section just chosen. One choice may arrive through both signals; the second pass
// merely empties the entries again.
void TFrmChangePassword::SezioneClick()
{
    clearEntries(false);
    lblError->clear();
}

void TFrmChangePassword::password_origKeyUp()
{
    const QString text = password_orig->text();
    if (text.isEmpty())
        return;
    QString code;
    SectionToPasswordCode(Sezione->currentText(), code);
    if (CheckPassword(text, code)) {
        setVerified(true);
        lblError->clear();
    } else {
        setVerified(false);
        lblError->setText(kInvalid);
    }
}

void TFrmChangePassword::password_checkKeyUp()
{
    if (newEntriesAgree()) {
        btnCambia->setEnabled(verified_);
        lblError->clear();
    } else {
        btnCambia->setEnabled(false);
        lblError->setText(kMismatch);
    }
}

void TFrmChangePassword::btnCambiaClick()
{
    QString code;
    SectionToPasswordCode(Sezione->currentText(), code);
    if (ChangePassword(password_new->text(), code)) {
        messageDlg(QStringLiteral("Password cambiata"), MsgKind::Plain, mbOK);
        // Success also clears the section, so another change needs a new check; after a failure
        // the entries stay for another try.
        clearEntries(true);
    } else {
        messageDlg(QStringLiteral("Errore durante il cambio della password"), MsgKind::Plain, mbOK);
    }
}

} // namespace frame
