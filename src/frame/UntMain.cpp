/*
 * Runs the main page: the last services, the active vehicles, a street search and a tree of
 * notices read from feeds. Showing the page and a repeating timer take the same path: RefreshRss
 * starts the downloads or reports them as off, then RefreshQuery reopens both queries and refits
 * the columns. Finished downloads come back through the downloader's signals and fill the tree.
 * FormResize places the boxes by hand from the vehicle column widths that fitColumns sets, so it
 * runs after each requery as well as on each resize.
 */
#include "frame/UntMain.h"

#include "ui_UntMain.h"

#include "frame/UntCommon.h"
#include "frame/UntRss.h"
#include "frame/UntStrade.h"
#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "platform/Binder.h"
#include "platform/ColumnFitter.h"
#include "platform/DatasetModel.h"
#include "platform/Dialogs.h"
#include "platform/Downloader.h"
#include "platform/Errors.h"
#include "register/UntReport.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include "frame/Startup.h"
#include <QUrl>

namespace frame {

TFrmMain *FrmMain = nullptr;

using namespace platform;

namespace {

const QString kUpdateError = QStringLiteral("Errore durante l'aggiornamento delle segnalazioni");
const int kTopBoxHeight = 224; // the street search and the vehicles, as designed

// One grid column; its place in the list is its column number in the model, and width is the
// designed width in pixels.
struct Column {
    const char *title;
    Qt::Alignment align;
    int width;
};

// The grid needs its model before this call: a header ignores widths for columns it does not have,
// and the titles are set through the model.
void setupGrid(QTableView *grid, const QList<Column> &cols)
{
    QFont small = grid->font();
    small.setPixelSize(11);
    grid->setFont(small);
    grid->horizontalHeader()->setFont(small);
    auto *model = qobject_cast<DatasetModel *>(grid->model());
    QStringList titles;
    for (const Column &c : cols)
        titles << QString::fromUtf8(c.title);
    if (model) {
        model->setTitles(titles);
        model->setReadOnly(true);
    }
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    for (int i = 0; i < cols.size(); ++i)
        grid->setColumnWidth(i, cols[i].width);
}

// What a column needs for its title and values, and never less than the width it was designed with.
int neededWidth(const QTableView *grid, int column, int designed)
{
    return std::max(designed, ColumnFitter::neededWidth(grid, column, 0, grid->model()->rowCount() - 1));
}

// The widest single word of a column's values, so that wrapped text breaks between words only.
int widestWord(const QTableView *grid, int column)
{
    const QFontMetrics fm(grid->font());
    // Room around the text on both sides plus 5 spare pixels: a style margin of 2 gives 2 * (2 +
    // 1) + 5 = 11.
    const int margin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1) + 5;
    int w = 0;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        for (const QString &word : grid->model()->index(r, column).data().toString().split(u' ', Qt::SkipEmptyParts))
            w = std::max(w, fm.horizontalAdvance(word) + margin);
    return w;
}

} // namespace

// Wires up the controls, menus, grids, downloader and timer. It starts no download and opens no
// query itself: FormShow does both when the page is shown.
TFrmMain::TFrmMain(QWidget *parent) : QWidget(parent), ui(new Ui::TFrmMain)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmMain"));
    last10serv = ui->last10serv;
    gridMezziAttivi = ui->gridMezziAttivi;
    TreeSegnalazioni = ui->TreeSegnalazioni;
    lblTitle = ui->lblTitle;
    lblLink = ui->lblLink;
    lblDescription = ui->lblDescription;

    // Qt must not open the link by itself: the address has to pass the checks of openNoticeLink
    // first.
    lblLink->setOpenExternalLinks(false);
    lblLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(lblLink, &QLabel::linkActivated, this, [](const QString &link) { openNoticeLink(link); });
    lblDescription->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lblDescription, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu;
        QAction *copy = menu.addAction(QStringLiteral("Copia"));
        // The state is taken at each opening, as the menu is built anew every time.
        copy->setEnabled(lblDescription->textCursor().hasSelection());
        connect(copy, &QAction::triggered, lblDescription, &QPlainTextEdit::copy);
        menu.exec(lblDescription->mapToGlobal(pos));
    });

    // The vehicles' popup menu.
    PopupMezzi = new QMenu(this);
    PopupMezzi->setObjectName(QStringLiteral("PopupMezzi"));
    auto item = [this](QMenu *menu, const char *name, const QString &caption) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    // The caption follows the action of FrmAuto if that exists by now; otherwise the fixed text is
    // used for the life of the menu.
    QAction *dispo = item(PopupMezzi, "DisponibiltMezzi1",
                          FrmAuto && FrmAuto->acnDispoMezzi ? FrmAuto->acnDispoMezzi->text()
                                                           : QStringLiteral("Disponibiltà Mezzi"));
    QAction *fine = item(PopupMezzi, "FineDisponibilitMezzo1", QStringLiteral("Fine disponibilità mezzo"));
    PopupMezzi->addSeparator();
    QAction *nuova = item(PopupMezzi, "NuovaMissione1181", QStringLiteral("Nuova missione 118"));
    PopupMezzi->addSeparator();
    QAction *equip = item(PopupMezzi, "ModificaEquipaggio1", QStringLiteral("Modifica Equipaggio"));
    item(PopupMezzi, "Cambia1", QStringLiteral("Cambia Colonnina/Sosta")); // no action is bound to it
    QAction *stacco = item(PopupMezzi, "StaccoMacchina1", QStringLiteral("Stacco macchina"));
    onTriggered(dispo, [] {
        // Looked up again at each click, because FrmAuto may have been created or destroyed since
        // the menu was built.
        if (FrmAuto && FrmAuto->acnDispoMezzi)
            FrmAuto->acnDispoMezzi->trigger(); // the main window refreshes this page afterwards
    });
    for (QAction *a : {fine, nuova, equip, stacco})
        onTriggered(a, [] { ShowNotImplemented(); });
    gridMezziAttivi->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports the position in its viewport's coordinates, so the viewport does the
    // mapping; the grid itself would be off by its header and frame.
    connect(gridMezziAttivi, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMezzi->popup(gridMezziAttivi->viewport()->mapToGlobal(pos)); });
    for (QTableView *grid : {gridMezziAttivi, last10serv})
        grid->horizontalHeader()->setTextElideMode(Qt::ElideNone);

    // The notices tree's popup menu.
    PopupRSS = new QMenu(this);
    PopupRSS->setObjectName(QStringLiteral("PopupRSS"));
    for (QAction *a : {item(PopupRSS, "Visualizzaingriglia1", QStringLiteral("Visualizza in griglia")),
                       item(PopupRSS, "Stampa1", QStringLiteral("Stampa"))})
        onTriggered(a, [] { ShowNotImplemented(); });
    TreeSegnalazioni->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TreeSegnalazioni, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupRSS->popup(TreeSegnalazioni->viewport()->mapToGlobal(pos)); });
    connect(TreeSegnalazioni, &QTreeWidget::currentItemChanged, this, [this] { TreeSegnalazioniChange(); });

    // Street search.
    onClicked(ui->Button1, [this] { Button1Click(); });
    onClicked(ui->Button2, [this] { Button2Click(); });
    onClicked(ui->rdiPercorso, [this] { rdiPercorsoClick(); });
    onClicked(ui->rdiPunto, [this] { rdiPuntoClick(); });
    onClicked(ui->chksede, [this] { chksedeClick(); });
    for (QLineEdit *e : {ui->to_via, ui->to_comune, ui->da_via, ui->da_comune}) {
        // Typed text is turned to capitals. textEdited is not emitted by setText, so the handler
        // does not call itself, and text set by the program, such as the base address, stays as it
        // is.
        connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
            if (t != t.toUpper()) {
                // setText moves the cursor to the end; without putting it back, a letter typed in
                // the middle of a word would send the next one to the end.
                const int pos = e->cursorPosition();
                e->setText(t.toUpper());
                e->setCursorPosition(pos);
            }
        });
    }
    for (QLineEdit *e : {ui->to_comune, ui->da_comune})
        connect(e, &QLineEdit::returnPressed, this, [this] { guard([this] { Button1Click(); }); });
    setStartPlaceVisible(false);
    // The large bold font is the box title's only.
    for (QWidget *c : ui->grpStradario->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        QFont f = font();
        f.setBold(c == ui->Label3 || c == ui->Label6 || c == ui->Label_dest);
        c->setFont(f);
    }

    // Grids of the two queries of the main data module.
    if (ModServ)
        Binder::bind(this, ModServ);
    // Comes after the binding, because it looks up the grids' models: without them the titles and
    // row styles are left out.
    setupGrids();
    connect(last10serv, &QAbstractItemView::doubleClicked, this, [this] { guard([this] { last10servDblClick(); }); });

    JvUrlListGrabber1 = new UrlListDownloader(this);
    JvUrlListGrabber1->setObjectName(QStringLiteral("JvUrlListGrabber1"));
    connect(JvUrlListGrabber1, &UrlListDownloader::doneFile, this,
            [this](const QString &f, qint64 size, const QString &url) {
                guard([&] { JvUrlListGrabber1DoneFile(f, size, url); });
            });
    connect(JvUrlListGrabber1, &UrlListDownloader::error, this,
            [this](const QString &text) { guard([&] { JvUrlListGrabber1Error(text); }); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // 300000 ms are five minutes. The timer starts with the page's creation and goes on while the
    // page is hidden.
    Timer1->setInterval(300000);
    connect(Timer1, &QTimer::timeout, this, [this] { guard([this] { Timer1Timer(); }); });
    Timer1->start();
}

TFrmMain::~TFrmMain()
{
    // Done while the tree and ui still exist: clearing can change the current item, which calls
    // TreeSegnalazioniChange.
    ClearRssTree(TreeSegnalazioni);
    if (FrmMain == this)
        FrmMain = nullptr;
    delete ui;
}

void TFrmMain::setupGrids()
{
    const Qt::Alignment c = Qt::AlignCenter, l = Qt::AlignLeft | Qt::AlignVCenter;
    // Titles, widths and alignments go by position, so this list has to keep the order of the
    // model's columns.
    const QList<Column> last = {{"Scheda", c, 47},      {"Data", c, 62},     {"Ora", c, 38},
                                {"Genere", l, 163},     {"Cliente", l, 144}, {"Missione", c, 57},
                                {"Motivo", l, 136},     {"Codice Invio", c, 83}, {"Esito", l, 120},
                                {"Codice Trasporto", c, 110}};
    QList<int> designed;
    for (const Column &col : last)
        designed << col.width;
    setupGrid(last10serv, last);
    last10serv->setAlternatingRowColors(true);
    QPalette pal = last10serv->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::AlternateBase, QColor(0xA6, 0xCA, 0xF0));
    last10serv->setPalette(pal);
    // FormResize counts whole rows with this height, so the rows must all keep it.
    last10serv->verticalHeader()->setDefaultSectionSize(17);
    last10serv->horizontalHeader()->setFixedHeight(17);
    // Rows one line high: the columns fit the page's width, a long value elided (whole in its
    // tooltip), so that no column is cut and every row in the grid's height shows.
    ColumnFitter::install(last10serv, designed);
    if (auto *model = qobject_cast<DatasetModel *>(last10serv->model())) {
        // Called for each cell and role; an empty QVariant leaves the grid's own look. The lambda
        // is stored in the model it points to, so that pointer stays valid as long as the lambda
        // does.
        model->rowStyle = [model, last](int row, int column, int role) -> QVariant {
            if (role == Qt::TextAlignmentRole)
                return QVariant::fromValue(last.value(column).align);
            if (role != Qt::FontRole && role != Qt::ForegroundRole)
                return {};
            Dataset *ds = model->dataset();
            const Field *f = ds ? ds->findField(QStringLiteral("deleted")) : nullptr;
            // A query without the deleted field shows its rows in the normal style.
            if (!f || ds->loadedValue(row, f->index()).toInt() != 1)
                return {};
            if (role == Qt::ForegroundRole)
                return QColor(80, 80, 80); // a cancelled service
            // Only the italic flag is set on this font; the view takes the rest, such as the 11
            // pixel size, from the grid.
            QFont font;
            font.setItalic(true);
            return font;
        };
    }

    const QList<Column> mezzi = {{"Mezzo", c, 32},    {"Targa", c, 51},       {"Giorno", l, 65},
                                 {"Ora", l, 34},      {"Convenzione", c, 77}, {"Posizione", l, 111}};
    // Kept as the least widths for fitColumns, mezziNeededWidth and fitPositionColumn. The loop
    // appends, so setupGrids may run only once for each page.
    for (const Column &col : mezzi)
        mezziWidths_ << col.width;
    setupGrid(gridMezziAttivi, mezzi);
    gridMezziAttivi->setWordWrap(true); // a long post name takes two lines, never an ellipsis
    if (auto *model = qobject_cast<DatasetModel *>(gridMezziAttivi->model())) {
        model->rowStyle = [mezzi](int, int column, int role) -> QVariant {
            if (role == Qt::TextAlignmentRole)
                return QVariant::fromValue(mezzi.value(column).align);
            return {};
        };
    }
}

// Closing and opening runs each query again, which brings in what has changed in the database.
// ModServ must exist by now. The columns are fitted last, as their widths depend on the new
// values.
void TFrmMain::RefreshQuery()
{
    ModServ->qryMezziActive->close();
    ModServ->qryMezziActive->open();
    ModServ->qryLast10Service->close();
    ModServ->qryLast10Service->open();
    startupTrace("main: opened");
    fitColumns();
}

void TFrmMain::fitColumns()
{
    // The vehicles: no horizontal scroll bar, so the position (the last column) wraps its words
    // and takes what the others leave.
    const int last = int(mezziWidths_.size()) - 1;
    for (int i = 0; i < last; ++i)
        gridMezziAttivi->setColumnWidth(i, neededWidth(gridMezziAttivi, i, mezziWidths_[i]));
    // The last column's width depends on the room in the vehicles' box, which FormResize shares
    // out before it calls fitPositionColumn.
    FormResize();
}

// The width at which the vehicles' grid shows everything without cutting. With the designed widths
// the first five columns take 32 + 51 + 65 + 34 + 77 = 259 and the position at least 111, so 370
// plus scroll bar and frame. FormResize uses it to divide the top boxes.
int TFrmMain::mezziNeededWidth() const
{
    const int last = int(mezziWidths_.size()) - 1;
    if (last < 0)
        return 0;
    int w = 0;
    for (int i = 0; i < last; ++i)
        w += gridMezziAttivi->columnWidth(i);
    // The position wraps, so its longest word counts and not its whole text; the title and the
    // designed width set the floor.
    const int position = std::max({mezziWidths_[last], gridMezziAttivi->horizontalHeader()->sectionSizeHint(last),
                                   widestWord(gridMezziAttivi, last)});
    const int scrollBar = gridMezziAttivi->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, gridMezziAttivi);
    return w + position + scrollBar + 2 * gridMezziAttivi->frameWidth();
}

// Gives the last column what the others leave. A grid 450 wide with a frame of 1, a scroll bar of
// 17 and 259 for the others has room for 172; at 350 only 72 would be left, so the designed 111
// holds.
void TFrmMain::fitPositionColumn()
{
    const int last = int(mezziWidths_.size()) - 1;
    if (last < 0)
        return;
    int others = 0;
    for (int i = 0; i < last; ++i)
        others += gridMezziAttivi->columnWidth(i);
    const int scrollBar = gridMezziAttivi->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, gridMezziAttivi);
    const int room = gridMezziAttivi->width() - 2 * gridMezziAttivi->frameWidth() - scrollBar - others;
    gridMezziAttivi->setColumnWidth(last, std::max(mezziWidths_[last], room));
    // Row heights follow the wrapped text, so they are computed after the column has its final
    // width.
    gridMezziAttivi->resizeRowsToContents();
}

void TFrmMain::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored; it reloads nothing.
    if (!e->spontaneous())
        guard([this] { FormShow(); });
}

void TFrmMain::FormShow()
{
    // The placeholders go in before RefreshRss, which may replace them at once with its own
    // message.
    lblTitle->setText(QStringLiteral("n/a"));
    lblDescription->setPlainText(QStringLiteral("n/a"));
    gridMezziAttivi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridMezziAttivi->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn); // its room is kept in the widths
    startupTrace("main: show");
    RefreshRss();
    startupTrace("main: feeds");
    RefreshQuery();
    startupTrace("main: queries");
}

void TFrmMain::Timer1Timer()
{
    RefreshRss();
    RefreshQuery();
}

void TFrmMain::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    FormResize();
}

// Goes from the bottom up and then sideways: first the heights, then the shares of the width, and
// the position column last because it reads the grid's final width.
void TFrmMain::FormResize()
{
    // Vertical placement: the two top boxes keep their height, the notices group stays at the
    // bottom and the grid of the last services takes what is left.
    const int w = width(), h = height();
    QWidget *segn = ui->SegnReale;
    const int segnH = segn->height();
    segn->setGeometry(3, h - segnH - 3, w - 6, segnH);
    // The two top boxes as tall as the street search needs in route mode (at least as designed).
    const bool route = ui->rdiPercorso->isChecked();
    // Hidden controls do not count in a layout's size hint. The start place is shown just for the
    // measuring, so the boxes keep one height in both modes and do not jump when the mode changes.
    if (!route)
        setStartPlaceVisible(true); // measured with the start place shown
    const int boxHeight = std::max(kTopBoxHeight, ui->grpStradario->minimumSizeHint().height());
    if (!route)
        setStartPlaceVisible(false);
    ui->grpStradario->resize(ui->grpStradario->width(), boxHeight);
    ui->grpMezzi->resize(ui->grpMezzi->width(), boxHeight);
    gridMezziAttivi->resize(gridMezziAttivi->width(), boxHeight - gridMezziAttivi->y() - 8);
    ui->Label1->move(ui->Label1->x(), ui->grpStradario->y() + boxHeight + 5);
    const int gridTop = ui->Label1->geometry().bottom() + 2;
    // The grid as tall as the room left, but no taller than its whole rows where fewer than all
    // fit: no row shows cut at its foot.
    int gridHeight = std::max(40, segn->y() - gridTop - 6);
    const int chrome = 2 * last10serv->frameWidth() + last10serv->horizontalHeader()->height();
    const int rowHeight = last10serv->verticalHeader()->defaultSectionSize();
    const int rows = last10serv->model() ? last10serv->model()->rowCount() : 0;
    // With a height of 200, a header of 17 and a frame of 1, chrome is 19 and (200 - 19) / 17
    // gives 10 whole rows. If there are more rows than that, the grid shrinks to 19 + 170 = 189;
    // if all fit, it keeps the 200.
    if ((gridHeight - chrome) / rowHeight < rows)
        gridHeight = std::max(40, chrome + (gridHeight - chrome) / rowHeight * rowHeight);
    last10serv->setGeometry(3, gridTop, w - 6, gridHeight);

    // The halves, as the notices group divides them (integer division truncates toward zero).
    const int half = segn->width() / 2;
    TreeSegnalazioni->resize(half - 3, TreeSegnalazioni->height());
    lblDescription->setGeometry(half + 3, lblDescription->y(), half - 3, lblDescription->height());
    lblTitle->move(lblDescription->x() + 3, lblTitle->y());
    lblTitle->resize(std::max(10, segn->width() - lblTitle->x() - 6), lblTitle->height());
    lblLink->move(lblDescription->x() + 3, lblLink->y());
    // The two top boxes share the width in halves; where the vehicles need more to show every
    // value, the street search gives it up as far as its own controls allow.
    const int boxMargins = 16;
    // For a group 994 wide, half is 497: the vehicles get 494, the gap 9 and the street search
    // 491.
    int mezziWidth = half - 3;
    const int needed = mezziNeededWidth() + boxMargins;
    // In the same 994, vehicles needing 560 get all of it if the street search can shrink to 400,
    // which leaves it 425. If its minimum is 450, the vehicles stop at 994 - 9 - 450 = 535. They
    // never get less than their half.
    if (needed > mezziWidth)
        mezziWidth = std::max(mezziWidth, std::min(needed, 2 * half - 9 - ui->grpStradario->minimumSizeHint().width()));
    const int stradarioWidth = 2 * half - 9 - mezziWidth; // halves: half - 6
    ui->grpStradario->resize(stradarioWidth, ui->grpStradario->height());
    ui->grpMezzi->setGeometry(stradarioWidth + 9, ui->grpMezzi->y(), mezziWidth, ui->grpMezzi->height());
    // Must precede fitPositionColumn, which works out the free room from the grid's width.
    gridMezziAttivi->resize(ui->grpMezzi->width() - boxMargins, gridMezziAttivi->height());
    fitPositionColumn();
}

void TFrmMain::setStartPlaceVisible(bool visible)
{
    for (QWidget *w : std::initializer_list<QWidget *>{ui->da_via, ui->da_comune, ui->label_tocomune, ui->Label_tovia,
                                                       ui->Label_dest, ui->chksede})
        w->setVisible(visible);
}

// Runs from the button and from Return in either town field. The window FrmStrade is created at
// the first search and used again afterwards.
void TFrmMain::Button1Click()
{
    if (!FrmStrade)
        FrmStrade = CreateFrmStrade();
    if (ui->rdiPercorso->isChecked()) {
        if (ui->da_comune->text().isEmpty() || ui->da_via->text().isEmpty()) {
            messageDlg(QStringLiteral("Inserire un luogo di partenza valido."), MsgKind::Warning, mbOK);
            // Ends the click here, so FrmStrade is neither given an incomplete place nor shown.
            abortSilently();
        }
        FrmStrade->CalcolaPercorso(ui->da_comune->text(), ui->da_via->text(), ui->to_comune->text(),
                                   ui->to_via->text());
    } else {
        if (ui->to_comune->text().isEmpty() || ui->to_via->text().isEmpty()) {
            messageDlg(QStringLiteral("Inserire una destinazione valida."), MsgKind::Warning, mbOK);
            abortSilently();
        }
        FrmStrade->IndividuaSuMappa(ui->to_comune->text(), ui->to_via->text());
    }
    FrmStrade->show();
}

// Puts the search back to a single point with empty fields.
void TFrmMain::Button2Click()
{
    for (QLineEdit *e : {ui->to_via, ui->to_comune, ui->da_via, ui->da_comune}) {
        e->clear();
        // The start fields may have been locked by chksede, whose handler does not run when the
        // box is cleared from code.
        e->setEnabled(true);
    }
    ui->rdiPunto->setChecked(true);
    ui->rdiPercorso->setChecked(false);
    ui->chksede->setChecked(false);
    // setChecked does not emit clicked, so rdiPuntoClick is not called and the start place has to
    // be hidden here.
    setStartPlaceVisible(false);
}

void TFrmMain::rdiPercorsoClick() { setStartPlaceVisible(true); }

void TFrmMain::rdiPuntoClick() { setStartPlaceVisible(false); }

// Ticked, it fills the start place with the base address and locks it; unticked, it empties and
// unlocks both fields, so a start typed before the tick is not brought back.
void TFrmMain::chksedeClick()
{
    const bool on = ui->chksede->isChecked();
    if (on) {
        ui->da_via->setText(ModServ->BaseIndirizzo);
        ui->da_comune->setText(ModServ->BaseComune);
    } else {
        ui->da_via->clear();
        ui->da_comune->clear();
    }
    ui->da_via->setEnabled(!on);
    ui->da_comune->setEnabled(!on);
}

void TFrmMain::last10servDblClick()
{
    // Created at the first double click and kept for the next ones, with this page as its parent.
    if (!reg::FrmReport)
        reg::FrmReport = new reg::TFrmReport(this);
    reg::FrmReport->exec();
}

void TFrmMain::TreeSegnalazioniChange()
{
    QTreeWidgetItem *node = TreeSegnalazioni->currentItem();
    // Emptying the tree leaves no current item; this method then leaves the labels as they are.
    if (!node)
        return;
    lblTitle->setText(node->text(0));
    TRSSFeedData rec;
    // A node without a record changes the title alone; link and description keep their former
    // content.
    if (RssRecord(node, &rec)) {
        // Escaping keeps a quote or an ampersand in the address from breaking the link's markup;
        // the label hands back the plain address on a click.
        lblLink->setText(QStringLiteral("<a href=\"%1\">Visualizza dal sito</a>").arg(rec.Link.toHtmlEscaped()));
        lblDescription->setPlainText(rec.Description);
    }
}

// Returns false, with no message, for an address that is malformed, has no host or uses another
// scheme, such as file or mailto; otherwise it returns whether the system accepted the request.
bool TFrmMain::openNoticeLink(const QString &url)
{
    // The address comes from a downloaded feed: hand the browser web addresses only.
    const QUrl u(url, QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || u.host().isEmpty())
        return false;
    return QDesktopServices::openUrl(u);
}

// ---------------------------------------------------------------- notices

void TFrmMain::RefreshRss()
{
    if (ModServ->FeedRss) {
        // An earlier error or a period with the feeds off may have hidden the link.
        lblLink->setVisible(true);
        ClearRssTree(TreeSegnalazioni);
        GetFile();
    } else {
        // Stopped first, so that a download still running does not add notices under the message.
        // That message is shown the way errors are, with its own text in the description.
        JvUrlListGrabber1->cancel();
        JvUrlListGrabber1Error(QStringLiteral("Segnalazioni in tempo reale disattivate"));
        lblLink->setVisible(false);
    }
}

void TFrmMain::GetFile()
{
    JvUrlListGrabber1->cancel(); // a refresh during downloads starts them afresh
    // The addresses are appended below, so without this each refresh would queue the earlier ones
    // again.
    JvUrlListGrabber1->urls.clear();
    QString folder;
    try {
        folder = privateTempFolder();
    } catch (const Error &e) {
        // Without a folder for the file nothing is downloaded; the reason appears in the
        // description.
        JvUrlListGrabber1Error(e.message());
        return;
    }
    JvUrlListGrabber1->setOutputFile(QDir(folder).filePath(QStringLiteral("output.xml")));
    JvUrlListGrabber1->urls << ModServ->FeedUrlOspedali << ModServ->FeedUrlTraffico << ModServ->FeedUrlNews;
    JvUrlListGrabber1->start();
    SetStatusText(1, QStringLiteral("Aggiornamento segnalazioni in corso"));
}

// Handles one finished download: picks the picture that belongs to its address and adds the feed
// to the tree.
void TFrmMain::JvUrlListGrabber1DoneFile(const QString &fileName, qint64 size, const QString &url)
{
    // An empty file counts as an error, and that path also clears the notices already loaded from
    // the other feeds.
    if (size < 1) {
        JvUrlListGrabber1Error(QStringLiteral("FileSize is zero"));
        return;
    }
    // The tests are not exclusive, so the last match wins: if the traffic and news settings hold
    // the same address, its notices get the news picture.
    int image = RssImageOther;
    if (url == ModServ->FeedUrlOspedali)
        image = RssImageOspedali;
    if (url == ModServ->FeedUrlTraffico)
        image = RssImageTraffico;
    if (url == ModServ->FeedUrlNews)
        image = RssImageNews;
    // LoadRssFeed answers with text, not a bool; with anything but "True" the status bar keeps its
    // previous text.
    if (LoadRssFeed(fileName, size, url, TreeSegnalazioni, image) == QLatin1String("True"))
        SetStatusText(1, QStringLiteral("Ultimo aggiornamento  ")
                             + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh.mm")));
}

// Serves download errors, empty files, a missing folder and switched-off feeds alike. The tree is
// cleared before the message node is added, so that node stands alone, and the link stays hidden
// until RefreshRss shows it again.
void TFrmMain::JvUrlListGrabber1Error(const QString &text)
{
    ClearRssTree(TreeSegnalazioni);
    SetStatusText(1, kUpdateError);
    lblTitle->setText(QStringLiteral("Error"));
    lblDescription->setPlainText(text);
    AddRssNode(TreeSegnalazioni, nullptr, kUpdateError, RssImageOther);
    lblLink->setVisible(false);
}

} // namespace frame
