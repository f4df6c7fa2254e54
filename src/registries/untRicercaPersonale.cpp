/*
 * Turns the filter controls of a dialog into one SELECT on gestvol and shows the rows in a
 * read-only grid. The constructor loads the lookup boxes from ModServ's tables and binds the grid
 * to QryAvailable, so opening or closing that shared query is what fills or empties it. A search
 * first settles the name filter, then builds the text with its values, gives both to the query and
 * opens it. The reset closes the query and restores the filters without searching.
 */
#include "registries/untRicercaPersonale.h"

#include "ui_untRicercaPersonale.h"

#include "frame/dmMod.h"
#include "platform/ColumnFitter.h"
#include "platform/DatasetModel.h"
#include "platform/Dialogs.h"
#include "platform/LookupKeys.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace registries {

TFrmVolontari *FrmVolontari = nullptr;

using namespace platform;

namespace {

// Fills a filter lookup with the rows of a lookup table: the shown column, the key as item data.
void fillLookup(QComboBox *box, Table *t, const QString &key, const QString &shown)
{
    // Cleared first, so a null or closed table leaves an empty list instead of old entries.
    box->clear();
    if (t && t->isActive()) {
        const int k = t->fieldByName(key)->index();
        const int s = t->fieldByName(shown)->index();
        for (int r = 0; r < t->loadedCount(); ++r)
            box->addItem(t->loadedValue(r, s).toString().trimmed(), t->loadedValue(r, k));
    }
    // Qt makes the first item added to an empty box current; without this reset each lookup would
    // start as an active filter.
    box->setCurrentIndex(-1);
    LookupKeys::install(box);
}

// The text is tested as well as the index, so a lookup row whose shown name is blank counts as no
// choice and adds no condition.
bool hasChoice(const QComboBox *box) { return box->currentIndex() >= 0 && !box->currentText().isEmpty(); }

} // namespace

TFrmVolontari::TFrmVolontari(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmVolontari)
{
    ui->setupUi(this);
    nominativo = ui->nominativo;
    chkNominativo = ui->chkNominativo;
    chkturnocompleto = ui->chkturnocompleto;
    chkdae = ui->chkdae;
    chkinserv = ui->chkinserv;
    chkaspett = ui->chkaspett;
    chkdimiss = ui->chkdimiss;
    qualifica = ui->qualifica;
    T_feriale = ui->T_feriale;
    T_Festivo = ui->T_Festivo;
    disp_attuale = ui->disp_attuale;
    rapporto = ui->rapporto;
    grdResult = ui->grdResult;
    estratti = ui->estratti;
    btnExecute = ui->btnExecute;
    Pulisci = ui->Pulisci;
    btnExit = ui->btnExit;

    if (frame::ModServ) {
        fillLookup(qualifica, frame::ModServ->TblGrado, QStringLiteral("COD"), QStringLiteral("GRADO"));
        fillLookup(T_feriale, frame::ModServ->TblSq_feriale, QStringLiteral("cod"), QStringLiteral("squadra"));
        fillLookup(T_Festivo, frame::ModServ->TblSq_festivi, QStringLiteral("cod"), QStringLiteral("squadra"));
        fillLookup(rapporto, frame::ModServ->TblPosizione, QStringLiteral("ID_POSIZIONE"), QStringLiteral("posizione"));
        model_ = new DatasetModel(frame::ModServ->QryAvailable, this);
        model_->setReadOnly(true);
        grdResult->setModel(model_);
        ColumnFitter::install(grdResult); // the columns as wide as the values found, within the window
    }

    const QFontMetrics fm = fontMetrics();
    nominativo->setMinimumWidth(fm.horizontalAdvance(QString(40, QLatin1Char('N'))));
    for (QComboBox *c : {qualifica, T_feriale, T_Festivo, disp_attuale, rapporto})
        c->setMinimumWidth(fm.horizontalAdvance(QString(20, QLatin1Char('N'))) + 30);
    grdResult->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grdResult->verticalHeader()->setDefaultSectionSize(fm.height() + 6);
    setMinimumSize(fm.horizontalAdvance(QString(100, QLatin1Char('n'))), fm.height() * 40);
    for (QToolButton *b : {btnExecute, Pulisci, btnExit})
        b->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("Ricerca")) + 24);

    // textEdited fires for typing but not for setText, so the correction does not trigger itself.
    // setText moves the cursor to the end, hence the saved position: an "s" typed after "ROS" in
    // "ROSI" gives "ROSSI" with the cursor still at 4.
    connect(nominativo, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (t != t.toUpper()) {
            const int pos = nominativo->cursorPosition();
            nominativo->setText(t.toUpper());
            nominativo->setCursorPosition(pos);
        }
    });
    // These four controls get special keys in eventFilter; rapporto and disp_attuale keep their
    // ordinary key handling.
    nominativo->installEventFilter(this);
    for (QComboBox *c : {qualifica, T_feriale, T_Festivo})
        c->installEventFilter(this);
    onClicked(btnExecute, [this] { btnExecuteClick(); });
    onClicked(Pulisci, [this] { PulisciClick(); });
    onClicked(btnExit, [this] { btnExitClick(); });
    onClicked(chkNominativo, [this] { chkNominativoClick(); });
    centreOnScreen(this);
}

TFrmVolontari::~TFrmVolontari()
{
    // The global is reset only if it points to this dialog, so destroying another instance leaves
    // it intact.
    if (FrmVolontari == this)
        FrmVolontari = nullptr;
    delete ui;
}

// Ticked means no name filter: the field is emptied and locked. Unticking unlocks it but does not
// bring the old text back.
void TFrmVolontari::chkNominativoClick()
{
    if (chkNominativo->isChecked())
        nominativo->clear();
    nominativo->setEnabled(!chkNominativo->isChecked());
}

// Appends to values in the same order as the question marks appear in the text; btnExecuteClick
// pairs them by position, so a new condition must add both at the same point.
QString TFrmVolontari::buildStatement(QVariantList *values) const
{
    // Fixed pieces only; every value the operator chose is bound.
    QStringList conditions;
    if (!chkNominativo->isChecked()) {
        conditions << QStringLiteral("COGNOME LIKE ? "); // the typed % and _ act as wildcards
        *values << QString(u'%' + nominativo->text() + u'%');
    }
    const std::pair<const QComboBox *, const char *> lookups[] = {
        {qualifica, "GRADO = ? "}, {T_feriale, "SQ_FER = ? "}, {T_Festivo, "SQ_FES = ? "}, {rapporto, "id_posizione = ? "}};
    for (const auto &[box, condition] : lookups) {
        if (hasChoice(box)) {
            conditions << QString::fromLatin1(condition);
            *values << box->currentData();
        }
    }
    // Only the exact text DISPONIBILE selects INDISPOSTO = 0; other text, even none, selects 1.
    conditions << (disp_attuale->currentText() == QLatin1String("DISPONIBILE") ? QStringLiteral("INDISPOSTO = 0 ")
                                                                             : QStringLiteral("INDISPOSTO = 1 "));
    // A registration is a text: "0" or nothing means none.
    if (chkdae->isChecked())
        conditions << QStringLiteral("DAE <> '0' AND DAE <> '' ");
    // The service state: in service or (ticked) not in service; a ticked box excludes its state,
    // an unticked one puts no condition on it and so admits both.
    QString state = chkinserv->isChecked() ? QStringLiteral("(SERVIZIO = 0 ") : QStringLiteral("(SERVIZIO = 1 ");
    // With chkinserv unticked and the other two ticked the group becomes (SERVIZIO = 1 AND DIMISS
    // = 0 AND ASPETT = 0 ).
    if (chkdimiss->isChecked())
        state += QStringLiteral("\nAND DIMISS = 0 ");
    if (chkaspett->isChecked())
        state += QStringLiteral("\nAND ASPETT = 0 ");
    conditions << state + u')';

    QStringList lines{QStringLiteral("SELECT TESSERA as MATRICOLA, COGNOME as NOMINATIVO, GRADO,DATA_ACC as ACCETTAZIONE, "
                                     "DAE as DAE, SQ_FER as FERIALE, SQ_FES as FESTIVO"),
                      QStringLiteral("FROM gestvol"), QStringLiteral("WHERE")};
    // Availability and service state are added unconditionally, so WHERE is never left without a
    // condition.
    for (int i = 0; i < conditions.size(); ++i)
        lines << (i == 0 ? QString() : QStringLiteral("AND ")) + conditions[i];
    lines << QStringLiteral("ORDER BY COGNOME");
    return lines.join(u'\n');
}

void TFrmVolontari::btnExecuteClick()
{
    // An empty name becomes "no name filter" before the statement is built, otherwise the pattern
    // would be %%. setChecked does not emit clicked, so the handler is called by hand; the field
    // then stays locked until the box is unticked or the filters are reset.
    if (nominativo->text().isEmpty()) {
        chkNominativo->setChecked(true);
        chkNominativoClick();
    }
    Query *q = frame::ModServ->QryAvailable;
    q->close();
    QVariantList values;
    const QString sql = buildStatement(&values);
    q->clearSql();
    q->setParamCheck(true);
    // Positional values as named parameters of the query: :P1, :P2, ...
    QString named;
    // With a name and a qualification chosen, the text gets COGNOME LIKE :P1 and GRADO = :P2.
    // Every question mark is replaced, so the fixed pieces may hold one only as a placeholder.
    int n = 0;
    for (const QChar c : sql) {
        if (c == u'?')
            named += QStringLiteral(":P%1").arg(++n);
        else
            named += c;
    }
    q->setSql(named);
    // Names count from 1 and the list from 0: values[0] goes to P1.
    for (int i = 0; i < values.size(); ++i)
        q->setParam(QStringLiteral("P%1").arg(i + 1), values[i]);
    q->open();
    estratti->setText(QString::number(q->recordCount()));
}

void TFrmVolontari::PulisciClick()
{
    frame::ModServ->QryAvailable->close();
    nominativo->clear();
    for (QComboBox *c : {qualifica, T_feriale, T_Festivo, rapporto})
        c->setCurrentIndex(-1); // the relationship's key 0 names none
    chkNominativo->setChecked(false);
    // Set directly, because setChecked above does not run chkNominativoClick.
    nominativo->setEnabled(true);
    chkdae->setChecked(false);
    chkturnocompleto->setChecked(true);
    chkdimiss->setChecked(true);
    chkaspett->setChecked(true);
    chkinserv->setChecked(false);
    disp_attuale->setCurrentIndex(0);
    // buildStatement compares the text, not the index, so an editable box is given the exact word
    // whatever its first entry says.
    disp_attuale->setEditText(QStringLiteral("DISPONIBILE"));
}

// Returning true consumes the key, so neither the control nor the dialog handles it afterwards.
bool TFrmVolontari::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (watched == nominativo && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            guard([this] { btnExecuteClick(); });
            return true;
        }
        if (key == Qt::Key_Backspace && (watched == qualifica || watched == T_feriale || watched == T_Festivo)) {
            // With no current entry hasChoice is false, so the next search drops this condition;
            // the rows already shown stay.
            static_cast<QComboBox *>(watched)->setCurrentIndex(-1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TFrmVolontari::keyPressEvent(QKeyEvent *e)
{
    // Escape takes the same close() path as the exit button instead of QDialog's own reject().
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace registries
