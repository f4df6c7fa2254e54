// Every window of the program at the operators' smallest screen, 1024x768, with the demo
// register, opened as the operator opens it: the whole window on the screen, every caption,
// button, lookup and column title whole and inside its box, nothing that needs scrolling. Each
// window is grabbed into the build tree (readable_windows/) to be looked at.
#include "ReadableKit.h"
#include "TestDb.h"

#include "frame/Startup.h"
#include "frame/UntAbout.h"
#include "frame/UntDBDump.h"
#include "frame/UntException.h"
#include "frame/UntFind.h"
#include "frame/UntIntro.h"
#include "frame/UntMain.h"
#include "frame/UntPassword.h"
#include "frame/UntStrade.h"
#include "frame/untAuto.h"
#include "frame/untChangePassword.h"
#include "platform/Dataset.h"
#include "platform/Field.h"
#include "platform/WindowedGrid.h"
#include "register/UntAnnulla.h"
#include "register/UntCliente.h"
#include "register/UntElServ.h"
#include "register/UntOspedale.h"
#include "register/UntReport.h"
#include "register/UntServizi.h"
#include "register/UntTrasportato.h"
#include "register/dmServizi.h"
#include "register/untChiusura118.h"
#include "registries/UntGestionePersonale.h"
#include "registries/UntModelli.h"
#include "registries/UntSoci.h"
#include "registries/untRicercaPersonale.h"

#include <QAbstractSpinBox>
#include <QImage>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabBar>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>

using namespace readable;

namespace {
const QString kDb = QStringLiteral("tst_readable_windows");
const QString kPassword = QStringLiteral("segreto");

// The grids that hold more columns than a screen by their nature, each column whole (the service
// list: every column of the register; the SQL search: whatever the query gives).
bool widerThanTheScreen(const QTableView *grid)
{
    return qobject_cast<const reg::TFrmElServ *>(grid->window()) || qobject_cast<const frame::TFrmFind *>(grid->window());
}

// No scroll area of `w` in sight (a grid's or text box's aside) needs scrolling, and every tab of
// every tab bar is in sight with its caption whole.
void checkNoScrolling(QWidget *w)
{
    for (const QScrollArea *a : w->findChildren<QScrollArea *>()) {
        if (!a->isVisibleTo(w))
            continue;
        QVERIFY2(a->horizontalScrollBar()->maximum() == 0 && a->verticalScrollBar()->maximum() == 0,
                 qPrintable(a->objectName() + " scrolls"));
    }
    // A text box without a scroll bar shows all its text.
    for (const QAbstractScrollArea *a : w->findChildren<QAbstractScrollArea *>()) {
        if (!a->isVisibleTo(w) || qobject_cast<const QAbstractItemView *>(a))
            continue;
        if (a->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            QVERIFY2(a->verticalScrollBar()->maximum() == 0, qPrintable(a->objectName() + " cut at the bottom"));
        if (a->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            QVERIFY2(a->horizontalScrollBar()->maximum() == 0, qPrintable(a->objectName() + " cut at the right"));
    }
    for (const QTabBar *bar : w->findChildren<QTabBar *>()) {
        if (!bar->isVisibleTo(w))
            continue;
        for (int i = 0; i < bar->count(); ++i) {
            const QRect r = bar->tabRect(i);
            QVERIFY2(bar->rect().contains(r), qPrintable("tab " + bar->tabText(i) + " out of sight"));
            QVERIFY2(r.width() > bar->fontMetrics().horizontalAdvance(bar->tabText(i)), qPrintable("tab " + bar->tabText(i)));
        }
    }
}

// Every control of `w` in sight lies inside its parent (the parts of grids and scroll areas
// aside), and every edit shows its value whole.
void checkInside(QWidget *w)
{
    for (const QWidget *c : w->findChildren<QWidget *>()) {
        if (!c->isVisibleTo(w) || c->isWindow())
            continue;
        bool part = false; // inside a grid, a text box or a scroll area: placed by it
        for (const QWidget *p = c->parentWidget(); p && p != w && !part; p = p->parentWidget())
            part = qobject_cast<const QAbstractScrollArea *>(p) || qobject_cast<const QAbstractSpinBox *>(p)
                || qobject_cast<const QComboBox *>(p);
        if (part)
            continue;
        QVERIFY2(c->parentWidget()->rect().contains(c->geometry()),
                 qPrintable(QString("%1 (%2) clipped by %3").arg(c->objectName(), c->metaObject()->className(),
                                                                 c->parentWidget()->objectName())));
        if (auto *e = qobject_cast<const QLineEdit *>(c); e && !e->text().isEmpty() && e->echoMode() == QLineEdit::Normal) {
            const int room = e->width() - 2 * e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) - 4;
            QVERIFY2(e->fontMetrics().horizontalAdvance(e->text()) <= room,
                     qPrintable(QString("%1: '%2' in %3 px").arg(e->objectName(), e->text()).arg(room)));
        }
    }
}

// Every grid of `w` in sight: its columns within its width, titles whole, the values of the rows
// in sight whole or elided with the whole value in their tooltip; a grid wider than the screen by
// its nature scrolls sideways, with every title whole.
void checkGrids(QWidget *w)
{
    for (QTableView *grid : w->findChildren<QTableView *>()) {
        if (!grid->isVisibleTo(w) || !grid->model() || grid->model()->columnCount() == 0)
            continue;
        if (widerThanTheScreen(grid)) {
            checkColumns(grid, 0, grid->model()->columnCount() - 1, 0, -1);
            continue;
        }
        const int rows = grid->model()->rowCount();
        const int lastInSight = grid->rowAt(grid->viewport()->height() - 1);
        checkColumnsFit(grid, std::max(0, grid->rowAt(0)), lastInSight < 0 ? rows - 1 : lastInSight);
        if (QTest::currentTestFailed())
            return;
    }
}

// The widest real text of `n` characters: the capitals of long names of people and places, as
// the operators type them, running to the column's end.
QString widest(int n)
{
    static const QString words = QStringLiteral("MONTEMAGGIORE WALTER MAMMUCARI DI SAN MARTINO IN PENSILIS ");
    QString s;
    while (s.size() < n)
        s += words;
    s.truncate(n);
    if (s.endsWith(u' '))
        s[n - 1] = u'M';
    return s;
}

// The widest staff and members the columns hold, first in their lists (the staff by name, the
// members by card number, highest first), with every detail at its widest.
void addWidestRegistryRows(const QString &db)
{
    QStringList people;
    for (const char *name : {"ABBRACCIAVENTO MONTEMAGGIORE W", "ABBRACCIAVENTO MAMMUCARI WALTE", "ABBRACCIAVENTO WALTER MAMMUCAR"})
        people << QString("(1, 8888888, '%1', 'SO', 1, 0, '%2', 0, 1, 0, '%3', '1988-08-28', '%4', '%4', 'MMMWWW88M28H501W', '%5', "
                          "'1', '%6', '2008-08-28', '2018-08-28', 'M', 'DIPLOMA DI SCUOLA SUPERIORE', 'ME', 'D1')")
                      .arg(QString::fromLatin1(name), QString(20, u'8'), widest(50), widest(50), QString(20, u'M'), widest(20));
    testdb::adminSql(db, "INSERT INTO gestvol (id_posizione, tessera, cognome, grado, servizio, aspett, dae, dimiss, "
                         "serv_int, indisposto, nato_a, nato_il, residenza, abitazione, cf, ci, patente, "
                         "profession, data_pres, data_acc, sesso, studio, sq_fer, sq_fes) VALUES "
                         + people.join(", ") + ";");
    for (int card : {8888888, 8888887})
        testdb::adminSql(db, QString("INSERT INTO soci (TESSERA, NOMINATIVO, INDIRIZZO, CAP, CITTA, PROV, LUOGO_DI_NASCITA, "
                                     "DATA_DI_NASCITA, CF, DATA_TESSERAMENTO, TRATTAMENTO_DATI, TELEFONO, PROFESSIONE, "
                                     "ZONA) VALUES (%1, '%2', '%3', 88888, '%4', 'MM', '%4', '1988-08-28', '%5', "
                                     "'2008-08-28', 1, '%6', '%7', 88888888);"
                                     "INSERT INTO soci_familiari (ID_SOCIO, FAMILIARE) VALUES (LAST_INSERT_ID(), '%8');"
                                     "INSERT INTO soci_rinnovi (ID_SOCIO, ANNO, QUOTA, DATA_RINNOVO) "
                                     "SELECT ID_SOCIO, 2028, 8888.88, '2028-08-28 18:58:58' FROM soci WHERE TESSERA = %1;")
                                 .arg(card)
                                 .arg(widest(40), widest(50), widest(40), QStringLiteral("MMMWWW88M28H501W"), QString(40, u'8'),
                                      widest(20), widest(60)));
}

// Every value in sight of the registry list `grid` whole, none elided: the list's columns fit
// its width, so the widest name has room.
void checkListWhole(QTableView *grid)
{
    QTRY_VERIFY(grid->model() && grid->model()->rowCount() > 0);
    QCoreApplication::processEvents();
    const int last = grid->rowAt(grid->viewport()->height() - 1);
    checkColumns(grid, 0, grid->model()->columnCount() - 1, std::max(0, grid->rowAt(0)),
                 last < 0 ? grid->model()->rowCount() - 1 : last);
    QTRY_COMPARE(grid->horizontalScrollBar()->maximum(), 0);
}

// The required marks (red, bold "*") and function-key labels (grey) of a service frame show
// their colour as drawn, in the state the frame is in: enabled or disabled.
void checkMarks(QWidget *frame, const QString &state)
{
    int marks = 0;
    for (QLabel *l : frame->findChildren<QLabel *>()) {
        const QString name = l->objectName();
        const bool required = name.startsWith("req");
        const bool key = QRegularExpression("^lblF\\d+$").match(name).hasMatch();
        if ((!required && !key) || !l->isVisibleTo(frame))
            continue;
        ++marks;
        const QString what = QString("%1 %2 (%3)").arg(name, state, l->isEnabled() ? "enabled" : "disabled");
        const QColor want = required ? QColor(208, 0, 0) : QColor(128, 128, 128);
        const QPalette::ColorGroup group = l->isEnabled() ? QPalette::Active : QPalette::Disabled;
        QVERIFY2(l->palette().color(group, l->foregroundRole()) == want, qPrintable(what));
        // Also while another window is active.
        QVERIFY2(!l->isEnabled() || l->palette().color(QPalette::Inactive, l->foregroundRole()) == want, qPrintable(what));
        QVERIFY2(!required || l->font().bold(), qPrintable(what));
        const QImage drawn = l->grab().toImage();
        bool red = false;
        int darkest = 255;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                red = red || (c.red() >= 150 && c.green() <= 80 && c.blue() <= 80);
                darkest = std::min(darkest, std::min({c.red(), c.green(), c.blue()}));
            }
        if (required)
            QVERIFY2(red, qPrintable(what + ": no red drawn"));
        else
            QVERIFY2(darkest >= 100 && darkest <= 170, qPrintable(what + QString(": darkest %1, not grey").arg(darkest)));
    }
    QVERIFY2(marks > 5, qPrintable(state));
}
} // namespace

class TstReadableWindows : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages{testdb::cancelIfOffered};
    QTemporaryDir settings;
    QDir pictures;
    frame::TFrmAuto *main = nullptr;

    // `w` as the operator sees it, grabbed as `name`.png.
    void checkWindow(QWidget *w, const QString &name)
    {
        QCoreApplication::processEvents();
        QVERIFY2(w->isVisible(), qPrintable(name));
        QVERIFY(w->grab().save(pictures.filePath(name + ".png")));
        checkOnScreen(w);
        checkControlsWhole(w);
        checkInside(w);
        checkNoScrolling(w);
        checkGrids(w);
    }
    // Each page of `tabs` in turn, checked as a part of window `w`.
    void checkPages(QWidget *w, QTabWidget *tabs, const QString &name)
    {
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabEnabled(i))
                continue;
            tabs->setCurrentIndex(i);
            QTRY_VERIFY(tabs->widget(i)->isVisible());
            checkWindow(w, QString("%1_%2").arg(name).arg(i));
            if (QTest::currentTestFailed())
                return;
        }
    }
    // Opens the modal window D with `open`, has `check` look at it, then closes it. The password
    // prompt of a window behind a password is checked and answered first.
    template <class D>
    void checkModal(const std::function<void()> &open, const std::function<void(D *)> &check, bool password = false)
    {
        bool seen = false;
        if (password)
            testdb::whenModal<frame::TFrmPassword>([this](frame::TFrmPassword *p) {
                checkWindow(p, "password");
                p->edPassword->setText(kPassword);
                p->btnOk->click();
            });
        testdb::whenModal<D>(
            [&](D *d) {
                seen = true;
                check(d);
                if (d->isVisible())
                    QTest::keyClick(d, Qt::Key_Escape); // as the operator leaves it
                if (d->isVisible())
                    d->close();
            },
            10000);
        open();
        QVERIFY(seen);
    }
    // A new service form of `type`, shown in its tab.
    reg::TfrmServizi *newService(const QString &type)
    {
        main->acnNewMission->trigger();
        auto *form = qobject_cast<reg::TfrmServizi *>(main->tabForm(main->TabControl1->count() - 1));
        if (form)
            testdb::choose(form->TIPO, type);
        QCoreApplication::processEvents();
        return form;
    }
    void closeServices()
    {
        for (int i = main->TabControl1->count() - 1; i >= 1; --i) {
            QWidget *form = main->tabForm(i);
            main->TabControl1->setCurrentIndex(i);
            main->closeCurrentFormTab();
            delete form;
        }
    }
    template <class B> B *in(QWidget *w, const char *name)
    {
        return testdb::childOf<B>(w, name);
    }

    // Every field of the service frame `frame` of `form` at the widest value its column holds:
    // text to the column's width, numbers of many digits, the widest person in every crew list.
    void fillWidest(reg::TfrmServizi *form, QWidget *frame)
    {
        platform::Dataset *row = form->dmServizio()->TblServizi;
        for (QLineEdit *e : frame->findChildren<QLineEdit *>()) {
            if (!e->isVisibleTo(frame) || e->isReadOnly() || qobject_cast<const QComboBox *>(e->parentWidget()))
                continue;
            const QString column = e->property("dataField").toString();
            if (column.isEmpty()) { // the street, house number and crossing the place is made of
                e->setText(e->objectName() == "CIVICO" ? QStringLiteral("888/B") : widest(40));
                e->setCursorPosition(e->text().size()); // as after typing it
                continue;
            }
            platform::Field *f = row->findField(column);
            if (!f || f->readOnly())
                continue;
            QVariant v;
            if (!e->property("editMask").toString().isEmpty())
                v = QStringLiteral("23.58");
            else if (f->type() == platform::FieldType::Integer)
                v = 888888; // kilometres of six digits, as the frames make room for
            else if (f->type() == platform::FieldType::Float)
                v = 8888.88;
            else if (column == "num118" || column.startsWith("bolla"))
                v = QString(f->size(), u'8');
            else
                v = widest(std::min(f->size(), e->maxLength()));
            if (!e->isEnabled()) { // not typed but written by the program (the price)
                row->setValue(column, v);
                continue;
            }
            testdb::typeInto(e, v.toString());
            QTest::keyClick(e, Qt::Key_Tab); // left, as after typing it
        }
        for (const char *crew : {"CS", "AUTISTA", "MILITE", "MILITE2", "CENTRALINO"}) {
            auto *c = frame->findChild<QComboBox *>(crew);
            if (!c || !c->isVisibleTo(frame))
                continue;
            const int at = c->findText("ABBRACCIAVENTO MONTEMAGGIORE W");
            QVERIFY2(at >= 0, crew);
            testdb::choose(c, c->itemText(at));
        }
        QCoreApplication::processEvents();
        for (const char *crew : {"CS", "AUTISTA", "MILITE", "MILITE2", "CENTRALINO"})
            if (auto *c = frame->findChild<QComboBox *>(crew); c && c->isVisibleTo(frame)) {
                const QString cut = valueCut(c);
                QVERIFY2(cut.isEmpty(), qPrintable(cut));
            }
    }

public:
    static void initMain() { useSmallestScreen(); }

private slots:
    void initTestCase()
    {
        QVERIFY(settings.isValid());
        pictures.setPath(QCoreApplication::applicationDirPath() + "/readable_windows");
        QVERIFY(pictures.removeRecursively() && pictures.mkpath("."));
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1024, 768));
        testdb::freshDatabase(kDb);
        QFile demo(SIRPALO_SOURCE_DIR "/db/demo.sql"), reg(SIRPALO_SOURCE_DIR "/db/gen_register.sql");
        QVERIFY(demo.open(QIODevice::ReadOnly) && reg.open(QIODevice::ReadOnly));
        testdb::adminSql(kDb, QString::fromUtf8(demo.readAll() + "\n" + reg.readAll()));
        testdb::adminSql(kDb, "UPDATE password SET password = MD5('" + kPassword + "');");
        addWidestRegistryRows(kDb);
        frame::installProgramStyle(); // as the program draws its windows
        QVERIFY(testdb::writeSettings(settings.path(), kDb,
                                      "[FEED]\nFEEDRSS=False\n[OPTIONS]\nSIGLA ASSOCIAZIONE=PA\n"
                                      "NOME ASSOCIAZIONE=Pubblica Assistenza Lormezzo\n"));
        frame::createProgram(settings.path() + "/");
        main = frame::FrmAuto;
        QVERIFY(main && frame::FrmMain);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        QVERIFY(messages.isEmpty());
    }
    void cleanup()
    {
        closeServices();
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        messages.clear();
    }
    void cleanupTestCase() { frame::destroyProgram(); }

    void splash()
    {
        QVERIFY(frame::FrmIntro);
        frame::FrmIntro->show();
        checkWindow(frame::FrmIntro, "splash");
        delete frame::FrmIntro;
        frame::FrmIntro = nullptr;
    }

    void homePage()
    {
        main->showMaximized(); // as the program shows it
        QTRY_COMPARE(main->frameGeometry(), main->screen()->availableGeometry());
        main->TabControl1->setCurrentIndex(0);
        main->TabControl1Change();
        frame::FrmMain->RefreshQuery();
        checkWindow(main, "home");
    }

    void staffRegistry()
    {
        checkModal<registries::TFrmInsertVol>([this] { main->acnVolunteerMgmt->trigger(); },
                                              [this](registries::TFrmInsertVol *d) {
                                                  checkPages(d, d->PAGESOCI, "staff");
                                                  d->PAGESOCI->setCurrentWidget(d->TabSoci);
                                                  checkPages(d, d->PageVol, "staff_details");
                                                  // The line that names a change waiting for Salva,
                                                  // for the widest surname the column holds.
                                                  auto *pending = d->findChild<QLabel *>("lblPending");
                                                  QVERIFY(pending);
                                                  pending->setText(QString("Modifiche non ancora registrate: la "
                                                                           "persona \"%1\".\nSalva per registrarle, "
                                                                           "Annulla per scartarle.")
                                                                       .arg(QString(30, u'W')));
                                                  pending->show();
                                                  checkWindow(d, "staff_pending");
                                                  pending->hide();
                                              },
                                              true);
    }

    void staffSearch()
    {
        checkModal<registries::TFrmVolontari>([this] { main->acnVolunteerList->trigger(); },
                                              [this](registries::TFrmVolontari *d) {
                                                  checkWindow(d, "staff_search");
                                                  // Everyone found: the grid full.
                                                  d->chkNominativo->click();
                                                  d->btnExecute->click();
                                                  QTRY_VERIFY(d->grdResult->model()->rowCount() > 0);
                                                  checkWindow(d, "staff_search_found");
                                              });
    }

    void members()
    {
        checkModal<registries::TFrmSoci>([this] { main->acnAssociates->trigger(); },
                                         [this](registries::TFrmSoci *d) {
                                             checkPages(d, d->PAGESOCI, "members");
                                             d->PAGESOCI->setCurrentWidget(d->TabSoci);
                                             checkPages(d, d->PageDettagli, "members_details");
                                         });
    }

    void templates()
    {
        checkModal<registries::TFrmModelli>([this] { main->acnModelli->trigger(); },
                                            [this](registries::TFrmModelli *d) { checkPages(d, d->PAGESOCI, "templates"); });
    }

    void maintenance()
    {
        checkModal<frame::TFrmDBDump>([this] { main->AcnMangeDB->trigger(); },
                                      [this](frame::TFrmDBDump *d) { checkPages(d, d->pagemantdb, "maintenance"); });
    }

    void sqlSearch()
    {
        checkModal<frame::TFrmFind>([this] { main->acnSearch->trigger(); },
                                    [this](frame::TFrmFind *d) { checkWindow(d, "sqlsearch"); });
    }

    // The map window's frame and buttons; its web content is left to the web engine.
    void mapWindow()
    {
        main->acnMappa->trigger();
        QVERIFY(frame::FrmStrade);
        QVERIFY(QTest::qWaitForWindowExposed(frame::FrmStrade));
        checkWindow(frame::FrmStrade, "map");
        frame::FrmStrade->rdiPercorso->click(); // the route's start shows too
        checkWindow(frame::FrmStrade, "map_route");
        frame::FrmStrade->rdiPunto->click();
        frame::FrmStrade->close();
    }

    void passwordChange()
    {
        checkModal<frame::TFrmChangePassword>([this] { main->acnNotImplemented1->trigger(); },
                                              [this](frame::TFrmChangePassword *d) {
                                                  checkWindow(d, "password_change");
                                                  testdb::choose(d->Sezione, "Configurazioni e Manutenzione");
                                                  checkWindow(d, "password_change_section");
                                              });
    }

    void about()
    {
        checkModal<frame::TfrmAbout>([this] { main->About1->trigger(); },
                                     [this](frame::TfrmAbout *d) { checkWindow(d, "about"); });
    }

    // The error dialog with a long message, its details hidden and then shown.
    void errorDialog()
    {
        checkModal<frame::TFrmException>(
            [this] {
                frame::showErrorDialog(main,
                                       "Registrazioni non avvenute: la persona \"ROSSI MARIO\" è stata eliminata da un'altra "
                                       "postazione mentre la si modificava; le altre modifiche sono state registrate.",
                                       "[MariaDB][ODBC 3.1 Driver][mysqld-10.11] Record has changed since last read in table "
                                       "'gestvol' while updating the row of the person being edited");
            },
            [this](frame::TFrmException *d) {
                checkWindow(d, "error");
                QTest::mouseClick(d->DetailsBtn, Qt::LeftButton);
                checkWindow(d, "error_details");
            });
    }

    void serviceListAndCard()
    {
        checkModal<reg::TFrmElServ>([this] { main->acnServiceList->trigger(); },
                                    [this](reg::TFrmElServ *d) { checkWindow(d, "service_list"); }, true);
        // The card opens on a double click on a recent service of the home page: the first few,
        // of several types.
        QTableView *last = frame::FrmMain->last10serv;
        QVERIFY(last->model()->rowCount() >= 5);
        for (int row = 0; row < 5; ++row)
            checkModal<reg::TFrmReport>(
                [last, row] {
                    last->scrollTo(last->model()->index(row, 0));
                    const QRect cell = last->visualRect(last->model()->index(row, 0));
                    QTest::mouseClick(last->viewport(), Qt::LeftButton, {}, cell.center());
                    QTest::mouseDClick(last->viewport(), Qt::LeftButton, {}, cell.center());
                },
                [this, row](reg::TFrmReport *d) { checkWindow(d, QString("service_card_%1").arg(row)); });
    }

    // The dialogs of a service form, each from its button or menu.
    void serviceDialogs()
    {
        reg::TfrmServizi *form = newService("118");
        QVERIFY(form);
        QWidget *frame = form->FrameServizio();
        QVERIFY(frame);
        testdb::choose(in<QComboBox>(frame, "STATO"), "REGOLARE");
        checkModal<reg::TFrmCaricato>([&] { in<QAbstractButton>(frame, "Btntrasp")->click(); },
                                      [this](reg::TFrmCaricato *d) {
                                          checkWindow(d, "transported");
                                          d->acnUndo->trigger(); // Esc then leaves without a word
                                      });
        testdb::choose(in<QComboBox>(frame, "MEZZO"), "AMB1");
        // The hospital of the widest name chosen: whole in the picker and on the summary.
        checkModal<reg::TFrmOspedali>([&] { in<QAbstractButton>(frame, "btnOspedaliTo")->click(); },
                                      [this](reg::TFrmOspedali *d) {
                                          checkWindow(d, "hospital");
                                          QComboBox *list = d->OspedaleList;
                                          const QFontMetrics fm(list->font());
                                          int longest = 0;
                                          for (int i = 1; i < list->count(); ++i)
                                              if (fm.horizontalAdvance(list->itemText(i))
                                                  > fm.horizontalAdvance(list->itemText(longest)))
                                                  longest = i;
                                          testdb::choose(list, list->itemText(longest));
                                          checkWindow(d, "hospital_chosen");
                                          d->btnSi->click();
                                      });
        QVERIFY(!form->dmServizio()->TblServizi->value("destinaz").isNull());
        checkModal<reg::TFrm118>([&] { form->Chiusura1181->trigger(); },
                                 [this](reg::TFrm118 *d) { checkWindow(d, "closing118"); });
        checkModal<reg::TFrmAnnulla>([&] { form->BtnCanc->click(); },
                                     [this](reg::TFrmAnnulla *d) { checkWindow(d, "cancellation"); });

        reg::TfrmServizi *standby = newService("STAZIONAMENTO");
        QVERIFY(standby && standby->FrameServizio());
        checkModal<reg::TFrmCliente>([&] { in<QAbstractButton>(standby->FrameServizio(), "SpeedButton15")->click(); },
                                     [this](reg::TFrmCliente *d) { checkWindow(d, "client"); });
    }
    // The staff registry and "Elenco Soci" with the widest staff and members first in their
    // lists: on "Elenco" every value in sight whole, on "Dettagli" every detail of the widest.
    void registriesAtTheirWidest()
    {
        checkModal<registries::TFrmInsertVol>(
            [this] { main->acnVolunteerMgmt->trigger(); },
            [this](registries::TFrmInsertVol *d) {
                d->PAGESOCI->setCurrentWidget(d->tablista);
                QTableView *grid = d->DBGrid1;
                QTRY_VERIFY(grid->isVisible() && grid->model()->rowCount() > 0);
                grid->scrollToTop();
                checkListWhole(grid);
                int widestRow = -1;
                for (int r = 0; r < grid->model()->rowCount() && widestRow < 0; ++r)
                    if (grid->model()->index(r, 2).data().toString().startsWith("ABBRACCIAVENTO"))
                        widestRow = r;
                QVERIFY(widestRow >= 0 && grid->visualRect(grid->model()->index(widestRow, 2)).isValid());
                checkWindow(d, "widest_staff_list");
                if (QTest::currentTestFailed())
                    return;
                // Chosen in the list with a double click: its details.
                const QRect cell = grid->visualRect(grid->model()->index(widestRow, 2));
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                QTRY_COMPARE(d->PAGESOCI->currentWidget(), d->TabSoci);
                QVERIFY(d->table()->value("cognome").toString().startsWith("ABBRACCIAVENTO"));
                checkPages(d, d->PageVol, "widest_staff");
            },
            true);
        if (QTest::currentTestFailed())
            return;
        checkModal<registries::TFrmSoci>([this] { main->acnAssociates->trigger(); },
                                         [this](registries::TFrmSoci *d) {
                                             // It opens on the highest card number: the widest member.
                                             QCOMPARE(d->table()->value("TESSERA").toInt(), 8888888);
                                             checkPages(d, d->PageDettagli, "widest_member");
                                             if (QTest::currentTestFailed())
                                                 return;
                                             d->PAGESOCI->setCurrentWidget(d->tablista);
                                             checkListWhole(d->DBGrid1);
                                             QCOMPARE(d->DBGrid1->model()->index(0, 1).data().toInt(), 8888888);
                                             checkWindow(d, "widest_members_list");
                                         });
    }

    // The medical-car, medical-guard and 118 frames with every field at its widest, in the
    // program's style: on the screen, nothing cut or scrolled, every required mark red and every
    // function-key label grey as drawn, with no outcome, with one, and with the frame disabled.
    void serviceFramesAtTheirWidest_data()
    {
        QTest::addColumn<QString>("type");
        for (const char *type : {"118", "AUTOMEDICA", "GUARDIA MEDICA"})
            QTest::newRow(type) << QString(type);
    }
    void serviceFramesAtTheirWidest()
    {
        QFETCH(QString, type);
        main->showMaximized();
        reg::TfrmServizi *form = newService(type);
        QVERIFY(form && form->FrameServizio());
        QWidget *frame = form->FrameServizio();
        QTRY_VERIFY(frame->isVisible());
        const QString name = "widest_" + QString(type).replace(' ', '_');
        fillWidest(form, frame);
        // The layouts settle after the values' first showing.
        QScrollArea *page = main->pageOf(form);
        QTRY_COMPARE(page->horizontalScrollBar()->maximum(), 0);
        checkWindow(main, name);
        checkMarks(frame, "with no outcome");
        testdb::choose(in<QComboBox>(frame, "STATO"), "REGOLARE");
        fillWidest(form, frame); // and what the outcome shows
        QTRY_COMPARE(page->horizontalScrollBar()->maximum(), 0);
        checkWindow(main, name + "_outcome");
        checkMarks(frame, "with an outcome");
        // The 118 frame's second patient shows a second receipt with its own mark.
        if (auto *two = frame->findChild<QAbstractButton *>("nPz2"); two && two->isVisible() && two->isEnabled()) {
            two->click();
            QVERIFY(frame->findChild<QLabel *>("reqBolla2pz")->isVisibleTo(frame));
            QTRY_COMPARE(page->horizontalScrollBar()->maximum(), 0);
            checkWindow(main, name + "_two_patients");
            checkMarks(frame, "with two patients");
        }
        frame->setEnabled(false);
        checkMarks(frame, "with an outcome");
        QVERIFY(main->grab().save(pictures.filePath(name + "_disabled.png")));
        frame->setEnabled(true);
    }
};

QTEST_MAIN(TstReadableWindows)
#include "tst_readable_windows.moc"
