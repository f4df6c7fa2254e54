// Every value and title readable with the demo register, under the font the machine has, at the
// smallest screen the program supports and at a larger one: measured with the font's metrics.
#include "ReadableKit.h"
#include "TestDb.h"

#include "frame/Startup.h"
#include "frame/UntImpostazioni.h"
#include "frame/UntIntro.h"
#include "frame/UntMain.h"
#include "frame/UntPassword.h"
#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "platform/Dataset.h"
#include "platform/WindowedGrid.h"
#include "platform/WindowedModel.h"
#include "register/UntElServ.h"
#include "register/UntReport.h"
#include "register/UntServizi.h"
#include "register/dmServizi.h"
#include "register/svrFrame118.h"
#include "registries/UntGestionePersonale.h"
#include "registries/untDispoMezzi.h"
#include "registries/untRicercaPersonale.h"
#include "ui_svrFrame118.h"
#include "ui_untDispoMezzi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>
#include <QtTest>

namespace {
const QString kDb = QStringLiteral("tst_readable");
} // namespace

using namespace readable;

class TstReadable : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages{testdb::cancelIfOffered};
    QTemporaryDir settings, pictures;
    frame::TFrmAuto *main = nullptr;

    void grab(QWidget *w, const QString &name)
    {
        QVERIFY(w->grab().save(pictures.filePath(name + ".png")));
    }
    void showAt(const QSize &size)
    {
        main->resize(size);
        QCoreApplication::processEvents();
        QTRY_COMPARE(main->size(), size);
    }
    // The row of the home page's recent services that shows service `num`.
    int homeRowOf(int num)
    {
        const QAbstractItemModel *m = frame::FrmMain->last10serv->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toInt() == num)
                return r;
        return -1;
    }

public:
    // The offscreen platform's one screen made the operators' smallest, 1024x768: windows place
    // and size themselves on it as they would there.
    static void initMain()
    {
        readable::useSmallestScreen();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(settings.isValid() && pictures.isValid());
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1024, 768));
        testdb::freshDatabase(kDb);
        QFile demo(SIRPALO_SOURCE_DIR "/db/demo.sql"), reg(SIRPALO_SOURCE_DIR "/db/gen_register.sql");
        QVERIFY(demo.open(QIODevice::ReadOnly) && reg.open(QIODevice::ReadOnly));
        testdb::adminSql(kDb, QString::fromUtf8(demo.readAll() + "\n" + reg.readAll()));
        QVERIFY(testdb::writeSettings(settings.path(), kDb,
                                      "[FEED]\nFEEDRSS=False\n[OPTIONS]\nSIGLA ASSOCIAZIONE=PA\n"
                                      "NOME ASSOCIAZIONE=Pubblica Assistenza Lormezzo\n"));
        frame::createProgram(settings.path() + "/");
        delete frame::FrmIntro;
        frame::FrmIntro = nullptr;
        main = frame::FrmAuto;
        QVERIFY(main && frame::FrmMain && reg::FrmElServ && reg::FrmReport);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        QVERIFY(messages.isEmpty());
    }

    void cleanupTestCase()
    {
        for (int i = main ? main->TabControl1->count() - 1 : 0; i >= 1; --i) {
            QWidget *form = main->tabForm(i);
            main->TabControl1->setCurrentIndex(i);
            main->closeCurrentFormTab();
            delete form;
        }
        frame::destroyProgram();
    }

    void homePage_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1024x768") << QSize(1024, 768);
        QTest::newRow("1600x1000") << QSize(1600, 1000);
    }
    void homePage()
    {
        QFETCH(QSize, size);
        showAt(size);
        frame::TFrmMain *page = frame::FrmMain;
        page->RefreshQuery();
        QTableView *last = page->last10serv;
        QCOMPARE(last->model()->rowCount(), 15);
        checkColumnsFit(last, 0, 14);
        // As many services as the grid's height holds under its titles, each row whole.
        const int height = last->height() - 2 * last->frameWidth() - last->horizontalHeader()->height();
        const int fit = std::min(15, height / last->verticalHeader()->defaultSectionSize());
        int shown = 0;
        for (int r = 0; r < 15; ++r) {
            const QRect row = last->visualRect(last->model()->index(r, 0));
            shown += last->viewport()->rect().contains(QRect(0, row.y(), 1, row.height())) ? 1 : 0;
        }
        QCOMPARE(shown, fit);

        // The vehicles: every column but the position whole, the position wrapped between words,
        // and all of it without a horizontal scroll bar.
        QTableView *mezzi = page->gridMezziAttivi;
        const int rows = mezzi->model()->rowCount();
        QVERIFY(rows >= 5);
        const int position = mezzi->model()->columnCount() - 1;
        checkColumns(mezzi, 0, position - 1, 0, rows - 1);
        int total = 0;
        for (int c = 0; c <= position; ++c)
            total += mezzi->columnWidth(c);
        QVERIFY2(total <= mezzi->viewport()->width(), qPrintable(QString("%1 > %2").arg(total).arg(mezzi->viewport()->width())));
        QVERIFY(mezzi->geometry().right() < mezzi->parentWidget()->width());
        QVERIFY(mezzi->parentWidget()->geometry().right() < page->width());
        const QFontMetrics fm(mezzi->font());
        const int room = mezzi->columnWidth(position) - 2 * textMargin(mezzi) - 1;
        for (int r = 0; r < rows; ++r) {
            const QString text = mezzi->model()->index(r, position).data().toString();
            for (const QString &word : text.split(u' ', Qt::SkipEmptyParts))
                QVERIFY2(fm.horizontalAdvance(word) <= room, qPrintable(word));
            const int height = fm.boundingRect(QRect(0, 0, room, 1000), Qt::TextWordWrap, text).height();
            QVERIFY2(height <= mezzi->rowHeight(r), qPrintable(text));
        }

        // The street search: captions whole, edits usable.
        for (const char *name : {"rdiPunto", "rdiPercorso"}) {
            auto *radio = page->findChild<QRadioButton *>(name);
            QVERIFY(radio->width() >= radio->sizeHint().width());
            QVERIFY(radio->geometry().right() < radio->parentWidget()->width());
        }
        QVERIFY(page->findChild<QLineEdit *>("to_via")->width() >= 20 * fm.averageCharWidth());
        // In route mode the start place fits the box too.
        auto *box = page->findChild<QWidget *>("grpStradario");
        page->findChild<QRadioButton *>("rdiPercorso")->click();
        QTRY_VERIFY(page->findChild<QWidget *>("chksede")->isVisible());
        QTRY_VERIFY(box->rect().contains(page->findChild<QWidget *>("chksede")->geometry()));
        QVERIFY(box->height() >= box->minimumSizeHint().height());
        page->findChild<QPushButton *>("Button2")->click(); // "Pulisci": back to point mode
        grab(main, QString("home_%1").arg(size.width()));
    }

    // The staff registry's list fits its page: no sideways scrolling, each name whole or elided
    // with the whole name in its tooltip.
    void staffListFits()
    {
        registries::TFrmInsertVol *form = registries::FrmInsertVol;
        QVERIFY(form);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        checkOnScreen(form);
        form->PAGESOCI->setCurrentWidget(form->tablista);
        // A windowed grid: its model holds the rows on screen, of every person.
        auto *grid = qobject_cast<platform::WindowedGrid *>(form->DBGrid1);
        QVERIFY(grid);
        QTRY_VERIFY(grid->isVisible() && grid->totalRows() > 20 && grid->model()->rowCount() > 0);
        const int bottom = grid->rowAt(grid->viewport()->height() - 1);
        checkColumnsFit(grid, grid->rowAt(0), bottom < 0 ? grid->model()->rowCount() - 1 : bottom);
        grab(form, "staff_list");
        form->PAGESOCI->setCurrentWidget(form->TabSoci);
        form->hide();
        QVERIFY(messages.isEmpty());
    }

    // The staff search's result fits its window in the same way, every person found.
    void staffSearchFits()
    {
        registries::TFrmVolontari search(main);
        registries::FrmVolontari = &search;
        search.show();
        QVERIFY(QTest::qWaitForWindowExposed(&search));
        checkOnScreen(&search);
        QTest::mouseClick(search.btnExecute, Qt::LeftButton);
        QTableView *grid = search.grdResult;
        QTRY_VERIFY(grid->model()->rowCount() > 20);
        QCOMPARE(search.estratti->text().toInt(), grid->model()->rowCount());
        QTRY_VERIFY(search.estratti->width() >= search.estratti->sizeHint().width()); // the count once laid out
        checkControlsWhole(&search);
        checkColumnsFit(grid, 0, grid->model()->rowCount() - 1);
        grab(&search, "staff_search");
        QVERIFY(messages.isEmpty());
    }

    // The list opens on the service the card left current, selected, with its persons and
    // notes beside it; its window fits the screen and its columns their titles and values.
    void serviceList()
    {
        showAt(QSize(1024, 768));
        frame::FrmMain->RefreshQuery();
        const int num = testdb::scalar(kDb, "SELECT MAX(num) FROM trasport").toInt();
        const int row = homeRowOf(num);
        QVERIFY2(row >= 0, "a recent service with a transported person");
        frame::FrmMain->last10serv->setCurrentIndex(frame::FrmMain->last10serv->model()->index(row, 0));
        reg::FrmReport->show();
        reg::FrmReport->hide();
        frame::TModServ *mod = frame::ModServ;
        QCOMPARE(mod->TblServizi->fieldByName("num")->asInteger(), num);

        reg::TFrmElServ *list = reg::FrmElServ;
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list));
        auto *grid = list->findChild<QTableView *>("grdServizi");
        auto *persons = list->findChild<QTableView *>("grdTrasportati");
        const QAbstractItemModel *m = grid->model();
        QTRY_COMPARE(m->index(grid->currentIndex().row(), 0).data().toInt(), num);
        QVERIFY(grid->selectionModel()->isRowSelected(grid->currentIndex().row(), {}));
        QTRY_VERIFY(grid->visualRect(grid->currentIndex()).intersects(grid->viewport()->rect()));
        QVERIFY(persons->model()->rowCount() > 0);
        for (int r = 0; r < persons->model()->rowCount(); ++r)
            QCOMPARE(persons->model()->index(r, 0).data().toInt(), num);
        QCOMPARE(list->findChild<QPlainTextEdit *>("DBMemo1")->toPlainText(),
                 testdb::scalar(kDb, QString("SELECT IFNULL(note, '') FROM servizi WHERE num = %1").arg(num)).toString());

        for (const QRect &avail : {QRect(0, 0, 1024, 740), QRect(0, 0, 1600, 960)}) {
            list->fitInto(avail);
            QVERIFY2(avail.contains(list->frameGeometry()), qPrintable(QString("%1x%2").arg(list->width()).arg(list->height())));
            QVERIFY(list->width() >= std::min(1000, avail.width() * 8 / 10));
            QVERIFY(list->height() >= avail.height() * 8 / 10);
        }
        list->fitInto(QRect(0, 0, 1024, 740));
        QCoreApplication::processEvents();
        // The grid holds the rows on screen (at the register's end, the last one fully shown).
        const int top = grid->rowAt(0), bottom = m->rowCount() - 1;
        QVERIFY(top == 0 && bottom > top);
        QVERIFY(grid->visualRect(m->index(bottom - 1, 0)).bottom() < grid->viewport()->height());
        checkColumns(grid, 0, m->columnCount() - 1, top, bottom);
        checkColumns(persons, 0, persons->model()->columnCount() - 1, 0, persons->model()->rowCount() - 1);
        QVERIFY(list->findChild<QPlainTextEdit *>("DBMemo1")->tabChangesFocus());
        grab(list, "elserv");

        // Scrolled to the middle: every row title shows its whole position, and a click there
        // makes the service under it current.
        QScrollBar *bar = grid->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        QCOMPARE(mod->TblServizi->fieldByName("num")->asInteger(), num);
        QCOMPARE(m->headerData(0, Qt::Vertical).toInt(), bar->value() + 1);
        const QHeaderView *titles = grid->verticalHeader();
        QFont bold = titles->font();
        bold.setBold(true); // the current row's title
        const int titleMargin = grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, titles);
        for (int r = 0; r < m->rowCount(); ++r) {
            const QString title = m->headerData(r, Qt::Vertical).toString();
            QVERIFY2(QFontMetrics(bold).horizontalAdvance(title) + 2 * titleMargin <= titles->width(), qPrintable(title));
        }
        // Longer values brought on screen widen their columns.
        QCoreApplication::processEvents();
        checkColumns(grid, 0, m->columnCount() - 1, 0, m->rowCount() - 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(m->index(5, 1)).center());
        QCOMPARE(grid->currentIndex().row(), 5);
        QCOMPARE(mod->TblServizi->fieldByName("num")->asInteger(), m->index(5, 0).data().toInt());
        grab(list, "elserv_middle");
        list->hide();
    }

    // The card: the person's values are plain text like every other value.
    void serviceCard()
    {
        const int num = testdb::scalar(kDb, "SELECT MAX(num) FROM trasport").toInt();
        frame::FrmMain->RefreshQuery();
        frame::FrmMain->last10serv->setCurrentIndex(frame::FrmMain->last10serv->model()->index(homeRowOf(num), 0));
        reg::TFrmReport *card = reg::FrmReport;
        card->show();
        QVERIFY(QTest::qWaitForWindowExposed(card));
        for (const char *name : {"nominativo", "indirizzo", "paese", "num", "tipo", "luogo"}) {
            auto *l = card->findChild<QLabel *>(name);
            QVERIFY2(isPlainText(l), name);
            QVERIFY2(l->width() >= l->fontMetrics().horizontalAdvance(l->text()), name);
        }
        QVERIFY(!card->findChild<QLabel *>("nominativo")->text().isEmpty());
        // The flags are shown, not edited.
        auto *eli = card->findChild<QCheckBox *>("ELI");
        QVERIFY(isPlainText(eli));
        const bool ticked = eli->isChecked();
        QTest::mouseClick(card, Qt::LeftButton, {}, eli->mapTo(card, eli->rect().center())); // as the mouse reaches it
        QCOMPARE(eli->isChecked(), ticked);
        QVERIFY(card->findChild<QPlainTextEdit *>("NOTE")->tabChangesFocus());
        QVERIFY2(card->minimumSizeHint().height() <= 700, "fits a 1024x768 screen with its title bar");
        grab(card, "card");
        card->hide();
    }

    // Fourteen services at 1024 pixels: every tab in sight; the 118 frame's street edit and
    // vehicle list readable; the form scrolls rather than squeezing its controls.
    void servicesAndTheMissionFrame()
    {
        showAt(QSize(1024, 768));
        for (int i = 0; i < 14; ++i)
            main->acnNewMission->trigger();
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        platform::TabStrip *tabs = main->TabControl1;
        QCOMPARE(tabs->count(), 15);
        QVERIFY(tabs->rowCount() > 1);
        for (int i = 0; i < tabs->count(); ++i) {
            const QRect r = tabs->tabRect(i);
            QVERIFY2(tabs->rect().contains(r), qPrintable(tabs->tabText(i)));
            QVERIFY(r.width() > tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)));
        }
        QVERIFY(main->rect().contains(QRect(tabs->mapTo(main, QPoint()), tabs->size())));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(14).center());
        QCOMPARE(tabs->currentIndex(), 14);

        auto *form = qobject_cast<reg::TfrmServizi *>(main->tabForm(14));
        QVERIFY(form && form->isVisible());
        testdb::choose(form->TIPO, "118");
        auto *frame = qobject_cast<reg::TFrame118 *>(form->FrameServizio());
        QVERIFY(frame);
        QTRY_VERIFY(frame->isVisible());
        QCoreApplication::processEvents();
        QVERIFY(form->width() >= form->minimumSizeHint().width());
        QVERIFY(form->height() >= form->minimumSizeHint().height());
        QLineEdit *street = frame->ui->INDIRIZZO;
        QVERIFY2(street->width() >= 18 * street->fontMetrics().averageCharWidth(), qPrintable(QString::number(street->width())));
        QTRY_VERIFY(street->geometry().right() < frame->ui->labelCivico->geometry().left());

        // The vehicle list: code, type and model of each vehicle, all of it in sight.
        QComboBox *mezzo = frame->ui->MEZZO;
        const QAbstractItemModel *list = mezzo->model();
        QCOMPARE(list->columnCount(), 3);
        const int amb1 = mezzo->findText("AMB1");
        QVERIFY(amb1 >= 0);
        QCOMPARE(list->index(amb1, 1).data().toString(), QString("AMBULANZA"));
        QCOMPARE(list->index(amb1, 2).data().toString(), QString("DUCATO MAXI"));
        auto *view = qobject_cast<QTableView *>(mezzo->view());
        QVERIFY(view);
        checkColumns(view, 0, 2, 0, list->rowCount() - 1);
        int total = 0;
        for (int c = 0; c < 3; ++c)
            total += view->columnWidth(c);
        QVERIFY(view->minimumWidth() >= total);
        testdb::choose(mezzo, "AMB1");
        QCOMPARE(mezzo->currentText(), QString("AMB1"));
        QCOMPARE(form->dmServizio()->TblServizi->fieldByName("mezzo")->asString().trimmed(), QString("AMB1"));

        // Tab moves on from the notes, as from every other field.
        QTextEdit *note = frame->ui->Note;
        QVERIFY(note->tabChangesFocus());
        grab(main, "mission");
    }

    // At 1024x768 every service type's form fits the tab area: nothing hides past the right edge
    // (the outcome, the other vehicles, "Registra") or below the bottom (the notes) waiting for a
    // scroll, and nothing was squeezed to get there: captions and the longest value of every
    // lookup whole, the notes at least three lines high. Checked in each layout the operator can
    // bring up: the controls that an outcome, a second patient, a transported person or a
    // hospital instead of an address show.
    void serviceFormsFit_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("steps"); // "STATO=..." chooses an outcome; a name clicks that control
        const QStringList transport{"rdiToIndirizzo", "rdiFromOspedale", "rdiToOspedale"};
        QTest::newRow("118") << "118" << QStringList{"STATO=REGOLARE", "nPz2"};
        QTest::newRow("STAZIONAMENTO") << "STAZIONAMENTO" << QStringList{"chkTrasportato"};
        QTest::newRow("TRASPORTO") << "TRASPORTO" << transport;
        QTest::newRow("AUTOMEDICA") << "AUTOMEDICA" << QStringList{"STATO=REGOLARE"};
        QTest::newRow("TRASPORTO AMBULANZA") << "TRASPORTO AMBULANZA" << transport + QStringList{"nPz2"};
        QTest::newRow("TRASPORTO DISABILI") << "TRASPORTO DISABILI" << transport;
        QTest::newRow("TRASPORTO AMB. H") << "TRASPORTO AMB. H" << transport;
        QTest::newRow("GUARDIA MEDICA") << "GUARDIA MEDICA" << QStringList{};
    }
    void serviceFormsFit()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, steps);
        showAt(QSize(1024, 768));
        main->acnNewMission->trigger();
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        auto *form = qobject_cast<reg::TfrmServizi *>(main->tabForm(main->TabControl1->count() - 1));
        QVERIFY(form);
        testdb::choose(form->TIPO, type);
        QWidget *frame = form->FrameServizio();
        QVERIFY(frame);
        QTRY_VERIFY(frame->isVisible());
        QCoreApplication::processEvents();
        QScrollArea *page = main->pageOf(form);
        QVERIFY(page);
        // The places at their widest: a town of a long name, the hospital of the widest name.
        {
            platform::Dataset *hospitals = frame::ModServ->TblOspedali;
            QVERIFY(hospitals->isActive() && hospitals->loadedCount() > 0);
            const int name = hospitals->fieldByName("ospedale")->index();
            const QFontMetrics fm(frame->font());
            QString widest;
            for (int r = 0; r < hospitals->loadedCount(); ++r) {
                const QString h = hospitals->loadedValue(r, name).toString().trimmed();
                if (fm.horizontalAdvance(h) > fm.horizontalAdvance(widest))
                    widest = h;
            }
            platform::Dataset *row = form->dmServizio()->TblServizi;
            for (const char *column : {"luogo_citta", "destinaz_citta"})
                row->setValue(column, "SAN QUIRICO DI VALLEMORTA (LZ)");
            for (const char *column : {"luogo", "destinaz"})
                row->setValue(column, widest);
        }
        auto *note = frame->findChild<QTextEdit *>("Note");
        QVERIFY(note);
        QString state = "at the start";
        // Measured when the check gives up, after the layouts had their time to settle.
        auto sizes = [&] {
            return QString("%1 %2: needs %3x%4 px, the tab area has %5x%6")
                .arg(type, state)
                .arg(form->minimumSizeHint().width())
                .arg(form->minimumSizeHint().height())
                .arg(page->viewport()->width())
                .arg(page->viewport()->height());
        };
        auto check = [&] {
            // The layouts settle after the frame's first show.
            QTRY_VERIFY2(form->minimumSizeHint().width() <= page->viewport()->width(), qPrintable(sizes()));
            QTRY_VERIFY2(form->minimumSizeHint().height() <= page->viewport()->height(), qPrintable(sizes()));
            QTRY_COMPARE(page->horizontalScrollBar()->maximum(), 0);
            QTRY_COMPARE(page->verticalScrollBar()->maximum(), 0);
            const QRect noteOnPage(note->mapTo(page->viewport(), QPoint()), note->size());
            QVERIFY2(page->viewport()->rect().contains(noteOnPage), qPrintable(sizes()));
            const int threeLines = 3 * note->fontMetrics().lineSpacing() + 2 * int(note->document()->documentMargin());
            QVERIFY2(note->viewport()->height() >= threeLines,
                     qPrintable(QString("%1 %2: notes %3 px high, three lines need %4")
                                    .arg(type, state)
                                    .arg(note->viewport()->height())
                                    .arg(threeLines)));
            checkControlsWhole(frame);
        };
        check();
        for (const QString &step : std::as_const(steps)) {
            if (QTest::currentTestFailed())
                return;
            state = "after " + step;
            if (step.startsWith("STATO=")) {
                testdb::choose(frame->findChild<QComboBox *>("STATO"), step.mid(6));
            } else {
                auto *button = frame->findChild<QAbstractButton *>(step);
                QVERIFY2(button && button->isVisible() && button->isEnabled(), qPrintable(step));
                QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
            }
            QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
            QCoreApplication::processEvents();
            check();
        }
        if (QTest::currentTestFailed())
            return;
        grab(main, "fit_" + QString(type).replace(' ', '_'));
    }

    // The vehicles' availability as the main window opens it: the whole window on the screen,
    // every caption, lookup value and column of the week whole, no sideways scrolling.
    void availability()
    {
        showAt(QSize(1024, 768));
        bool seen = false;
        testdb::whenModal<registries::TfrmDispoMezzi>([&](registries::TfrmDispoMezzi *d) {
            seen = true;
            checkAvailability(d);
            d->acnClose->trigger();
        });
        main->acnDispoMezzi->trigger();
        QVERIFY(seen);
    }

    // The settings dialog as the main window opens it, with the password given: on the screen,
    // every tab caption whole, and on each page every caption, value and column whole.
    void settingsDialog()
    {
        showAt(QSize(1024, 768));
        // Made at a size that holds every tab: a window system without a window manager keeps the
        // size a window was made with, whatever its layout asks for later.
        {
            const frame::TfrmImpostazioni made(main);
            QVERIFY(made.width() >= made.minimumSizeHint().width());
        }
        testdb::adminSql(kDb, "UPDATE password SET password = MD5('segreto') WHERE app = 'ADMIN';");
        bool seen = false;
        testdb::whenModal<frame::TFrmPassword>([](frame::TFrmPassword *p) {
            p->edPassword->setText("segreto");
            p->btnOk->click();
        });
        testdb::whenModal<frame::TfrmImpostazioni>(
            [&](frame::TfrmImpostazioni *d) {
                seen = true;
                checkSettings(d);
                d->CancelBtn->click();
            },
            10000);
        main->acnImpostazioni->trigger();
        QVERIFY(seen);
        QVERIFY(messages.isEmpty());
    }

private:
    void checkAvailability(registries::TfrmDispoMezzi *d)
    {
        checkOnScreen(d);
        // The week's captions take their room once the layout settles.
        QTRY_VERIFY(d->ui->Settimana_da->width() >= d->ui->Settimana_da->sizeHint().width());
        checkControlsWhole(d);
        QTableView *week = d->ui->elenco;
        QCOMPARE(week->model()->rowCount(), testdb::scalar(kDb, "SELECT COUNT(*) FROM oraridispo WHERE giorno BETWEEN "
                                                                "CURDATE() - INTERVAL WEEKDAY(CURDATE()) DAY AND "
                                                                "CURDATE() + INTERVAL 6 - WEEKDAY(CURDATE()) DAY")
                                                .toInt());
        checkGridWhole(week);
        grab(d, "dispo");

        // A new period at a post: the chosen vehicle and post show whole.
        QTest::mouseClick(d->ui->btnNew, Qt::LeftButton);
        d->ui->rdiColonnina->click();
        testdb::choose(d->ui->COLONNINA, "CASELLO AUTOSTRADALE LORMEZZO NORD - LORMEZZO");
        testdb::choose(d->ui->MEZZO, "DIS1 - TRASPORTO DISABILI");
        checkControlsWhole(d);
        grab(d, "dispo_new");
        d->acnUndo->trigger();
    }

    void checkSettings(frame::TfrmImpostazioni *d)
    {
        checkOnScreen(d);
        QTabWidget *pages = d->PageControl1;
        const QTabBar *bar = pages->tabBar();
        QCOMPARE(bar->count(), 9);
        QVERIFY(pages->rect().contains(bar->geometry()));
        for (int i = 0; i < bar->count(); ++i) {
            const QRect r = bar->tabRect(i);
            QVERIFY2(bar->rect().contains(r), qPrintable(bar->tabText(i)));
            QVERIFY2(r.width() > bar->fontMetrics().horizontalAdvance(bar->tabText(i)), qPrintable(bar->tabText(i)));
        }
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            QWidget *page = pages->widget(i);
            QTRY_VERIFY(page->isVisible());
            QCoreApplication::processEvents();
            checkControlsWhole(page);
            for (QTableView *grid : page->findChildren<QTableView *>())
                if (grid->model()) // not the placeholder page's grid, which shows nothing
                    checkGridWhole(grid);
            if (QTest::currentTestFailed())
                return;
            grab(d, QString("settings_%1").arg(i));
        }
    }
};

QTEST_MAIN(TstReadable)
#include "tst_readable.moc"
