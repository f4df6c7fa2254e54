/*
 * Fills a read-only card with one service and one of its transported persons, taken from the main
 * data module's shared cursors. When the card is shown, FormShow() reads the service number from
 * the row selected in the home page's grid, moves the service cursor to it and copies the fields
 * into the widgets by name. The two navigation buttons then step the persons cursor, and its
 * change signal redraws the person part. The data module must exist before the card is shown.
 */
#include "register/UntReport.h"

#include "ui_UntReport.h"

#include "frame/UntException.h"
#include "frame/UntMain.h"
#include "frame/dmMod.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QTableView>

namespace reg {

TFrmReport *FrmReport = nullptr;

using namespace platform;

namespace {

// The names serve both as dataset fields and as object names of the labels that show them; a name
// without a label is passed over.
const char *const kServiceFields[] = {"num",   "tipo",     "cliente", "data_serv", "num118",   "luogo_citta",
                                      "motivo", "trasp_a", "riferimenti", "luogo", "mezzo",    "ora_serv",
                                      "autista", "milite", "centralino", "cs",     "milite2",  "ora_posto",
                                      "stato", "ora_caric", "destinaz_citta", "trasp_r", "km", "destinaz",
                                      "ora_dest", "ora_lib", "ora_fine"};
const char *const kServiceFlags[] = {"ELI", "MSA", "POLIZ", "MSB", "VVF", "VNOTE", "MSAonB"};
const char *const kPersonFields[] = {"nominativo", "paese", "cap", "indirizzo"};

// Gives an empty string for a null or closed dataset, no current row or an unknown field, so
// callers can write the result straight into a label and clear its old text.
QString text(const Dataset *ds, const char *field)
{
    const Field *f = ds && ds->isActive() && ds->currentIndex() >= 0 ? ds->findField(QString::fromLatin1(field)) : nullptr;
    return f ? f->displayText() : QString();
}

} // namespace

TFrmReport::TFrmReport(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmReport)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmReport"));
    ui->lblAnnullato->hide();
    // Compact lines: the whole card fits the height of the smallest screen the program supports.
    layout()->setSpacing(4);
    for (QGridLayout *g : findChildren<QGridLayout *>()) {
        g->setVerticalSpacing(1);
        g->setContentsMargins(9, 4, 9, 4);
    }
    // The tick boxes show the service's flags: read-only, but drawn as plainly as the values
    // (a disabled box is grey and hard to read).
    for (QCheckBox *c : findChildren<QCheckBox *>()) {
        // Mouse clicks pass through and the keyboard cannot reach the box, while setChecked()
        // still works from code.
        c->setAttribute(Qt::WA_TransparentForMouseEvents);
        c->setFocusPolicy(Qt::NoFocus);
    }
    onClicked(ui->Button1, [this] { Button1Click(); });
    // The button only moves the cursor; the redraw comes from the currentChanged connection below.
    onClicked(ui->btnPrior, [] {
        frame::ModServ->TblTrasport->prior();
    });
    onClicked(ui->btnNext, [] {
        frame::ModServ->TblTrasport->next();
    });
    if (frame::ModServ) {
        // The card follows the shared cursors while it is open (the navigation buttons).
        connect(frame::ModServ->TblTrasport, &Dataset::currentChanged, this, [this] {
            // The shared cursor can also move while the card is hidden; FormShow() fills it anew
            // at the next show.
            if (isVisible())
                showTrasportato();
        });
    }
}

TFrmReport::~TFrmReport()
{
    if (FrmReport == this)
        FrmReport = nullptr;
    delete ui;
}

void TFrmReport::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (e->spontaneous())
        return; // restored from minimised: the card already shows its service
    // On an available area of 1920x1040 at the origin, an 800x600 card goes to 959-399=560,
    // 519-299=220.
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    FormShow();
}

void TFrmReport::FormShow()
{
    Table *servizi = frame::ModServ->TblServizi;
    try {
        QTableView *grid = frame::FrmMain ? frame::FrmMain->last10serv : nullptr;
        // Without a selected row the error is reported below, and the card is still filled from
        // the row where the cursor stands.
        if (!grid || !grid->model() || !grid->currentIndex().isValid())
            throw Error(QStringLiteral("Nessun servizio selezionato"));
        const QVariant num = grid->model()->index(grid->currentIndex().row(), 0).data(Qt::EditRole);
        if (!num.isValid())
            throw Error(QStringLiteral("Nessun servizio selezionato"));
        // The shared cursor was opened at start-up: a service stored since then is searched on
        // the server after reading the cursor's window again.
        if (!servizi->locate(QStringLiteral("num"), num)) {
            servizi->refresh();
            servizi->locate(QStringLiteral("num"), num);
        }
        frame::ModServ->TblTrasport->first();
        ui->lblAnnullato->setVisible(servizi->fieldByName(QStringLiteral("deleted"))->asInteger() == 1);
    } catch (const std::exception &e) {
        frame::showErrorDialog(this,
                               QStringLiteral("Impossibile visualizzare questa scheda a causa di un errore "
                                              "sconosciuto.\r\n\r\nSarà visualizzata la scheda precedente a "
                                              "quella selezionata"),
                               messageOf(e));
    } catch (const SilentAbort &) {
    }
    for (const char *f : kServiceFields)
        if (auto *l = findChild<QLabel *>(QString::fromLatin1(f)))
            l->setText(text(servizi, f));
    const QString bolla2 = text(servizi, "bolla2");
    ui->bolla->setText(text(servizi, "bolla") + QStringLiteral(" - ") + bolla2);
    // The flags are compared as text: exactly "True" ticks the box, while "False" or an empty
    // value clears it.
    for (const char *f : kServiceFlags)
        if (auto *c = findChild<QCheckBox *>(QString::fromLatin1(f)))
            c->setChecked(text(servizi, f) == QLatin1String("True"));
    const Field *note = servizi->isActive() && servizi->currentIndex() >= 0 ? servizi->findField(QStringLiteral("note")) : nullptr;
    ui->NOTE->setPlainText(note ? note->asString() : QString());
    // Called outright, so the person part is filled even if first() above signalled no change.
    showTrasportato();
}

// With no current person text() gives empty strings, so the labels of the previous one are
// cleared.
void TFrmReport::showTrasportato()
{
    const Dataset *t = frame::ModServ->TblTrasport;
    for (const char *f : kPersonFields)
        if (auto *l = findChild<QLabel *>(QString::fromLatin1(f)))
            l->setText(text(t, f));
}

void TFrmReport::Button1Click() { close(); }

void TFrmReport::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace reg
