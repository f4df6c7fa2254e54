// The service list on registers of 10,000 and 1,000,000 services: the list made and not shown
// yet while the shared cursor moves to the last service and back; its first screen, the scroll
// bar dragged to the middle and to the end, Ctrl+End on a list just shown (the last service and
// its persons), and the list shown again (as after Salva or Annulla) with the current service in
// the middle of the register. Each next to the statements the list sent for it (read from the
// server's general log during one more run of the action) run raw in one connection, and with its
// growth from the small register to the large one. Each timed from the input (the key, the
// scroll bar moved, the list shown) to the list's first paint after it.
// Then the list as the operator opens it, in the whole program: made hidden at start-up with the
// program's other forms, opened by "Elenco Servizi" in the main window with the section password
// typed, timed from the password's OK to the list's first paint; the first opening in a program
// (the operator's first of the day) and the later ones.
#include "BenchDb.h"

#include "frame/Startup.h"
#include "frame/UntIntro.h"
#include "frame/UntPassword.h"
#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "platform/LazyIconStyle.h"
#include "platform/WindowedGrid.h"
#include "platform/WindowedModel.h"
#include "register/UntElServ.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// An action of the list, and the same statements run raw.
struct Action {
    benchdb::Figures ours, raw;
    int sent = 0; // statements the action sent
};

struct Run {
    Action first, middle, last, ctrlEnd, again, hiddenMove;
    long listKb = 0; // a list shown, above what was there before
    int rows = 0;
    int gridRows = 0; // rows the grid's view keeps
    QString middleNum;
    int failures = 0;
};

void settle(reg::TFrmElServ &list)
{
    QApplication::processEvents();
    list.grab(); // the screen painted
}

// The statements one more run of `fn` sends (after `before`, untimed and not captured), run raw.
void rawSide(Action &a, int services, const std::function<void()> &fn, const std::function<void()> &before = {})
{
    if (before)
        before();
    const QStringList sent = benchdb::captureStatements(fn);
    a.sent = int(sent.size());
    a.raw = benchdb::rawMeasure(sent, services);
}

void press(QWidget *w, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(w, &up);
}

Run measure(int services)
{
    Run r;
    benchdb::MainModule mod(services);
    if (!mod->Database->isOpen()) {
        r.failures = 1;
        return r;
    }
    // The shared cursors are open from start-up on.
    mod->TblServizi->open();
    mod->TblTrasport->open();

    // The list is made at start-up and waits hidden, following the shared cursor, which other
    // forms move: to the last service and back to the first.
    {
        reg::TFrmElServ hidden;
        const auto move = [&] {
            mod->TblServizi->last();
            mod->TblServizi->first();
        };
        r.hiddenMove.ours = benchdb::measure(move, 7, true);
        rawSide(r.hiddenMove, services, move);
    }

    const auto showList = [&] {
        reg::TFrmElServ list;
        list.resize(1100, 700);
        benchdb::toPaint([&] { list.show(); }, benchdb::within(&list));
        r.rows = list.servicesModel()->rowCount();
    };
    // The first opening of the process pays for fonts and styles: not counted.
    r.first.ours = benchdb::measure(showList, 7, true);
    rawSide(r.first, services, showList);

    // Ctrl+End on a list just shown on the first service: the last one becomes current, with its
    // persons.
    std::unique_ptr<reg::TFrmElServ> fresh;
    const auto freshList = [&] {
        fresh.reset();
        mod->TblServizi->first();
        fresh = std::make_unique<reg::TFrmElServ>();
        fresh->resize(1100, 700);
        fresh->show();
        settle(*fresh);
    };
    const auto ctrlEnd = [&] {
        benchdb::toPaint(
            [&] { press(fresh->findChild<platform::WindowedGrid *>("grdServizi"), Qt::Key_End, Qt::ControlModifier); },
            benchdb::within(fresh.get()));
    };
    r.ctrlEnd.ours = benchdb::measure(ctrlEnd, 7, true, freshList);
    const auto *freshGrid = fresh->findChild<platform::WindowedGrid *>("grdServizi");
    if (freshGrid->currentRow() != freshGrid->totalRows() - 1)
        ++r.failures;
    rawSide(r.ctrlEnd, services, ctrlEnd, freshList);
    fresh.reset();

    const long beforeKb = benchdb::rssKb();
    reg::TFrmElServ list;
    list.resize(1100, 700);
    list.show();
    settle(list);
    r.listKb = benchdb::rssKb() - beforeKb;
    auto *grid = list.findChild<platform::WindowedGrid *>("grdServizi");
    QScrollBar *bar = grid->verticalScrollBar();
    // Dragging the bar: every run lands on a place not read before.
    int k = 0;
    const auto middle = [&] {
        benchdb::toPaint([&] { bar->setValue(bar->maximum() / 2 + (++k) * 997); }, benchdb::within(&list));
    };
    r.middle.ours = benchdb::measure(middle);
    rawSide(r.middle, services, middle);
    r.gridRows = grid->verticalHeader()->count();
    const QModelIndex mid = grid->indexAt(QPoint(5, 5));
    r.middleNum = mid.siblingAtColumn(0).data().toString();
    const auto last = [&] {
        benchdb::toPaint([&] { bar->setValue(0); }, benchdb::within(&list));
        benchdb::toPaint([&] { bar->setValue(bar->maximum()); }, benchdb::within(&list));
    };
    r.last.ours = benchdb::measure(last);
    rawSide(r.last, services, last);
    // The current service in the middle, then the list shown again.
    grid->setCurrentRow(grid->totalRows() / 2, 1);
    const QString current = mod->TblServizi->value("num").toString();
    const auto again = [&] {
        list.hide();
        benchdb::toPaint([&] { list.show(); }, benchdb::within(&list));
        if (grid->currentIndex().siblingAtColumn(0).data().toString() != current)
            ++r.failures;
    };
    r.again.ours = benchdb::measure(again);
    rawSide(r.again, services, again);
    return r;
}

// The whole program over the register of `services` services, started as the operator starts it
// (the main window on the whole screen, the hidden forms made, the splash gone).
class Program {
public:
    explicit Program(int services)
    {
        benchdb::ensureRegister(services);
        benchdb::writeSettings(folder_.path(), {}, services);
        frame::createProgram(folder_.path() + QStringLiteral("/"));
        if (frame::FrmIntro)
            frame::FrmIntro->hide();
        if (frame::FrmAuto) {
            frame::FrmAuto->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
            frame::FrmAuto->showMaximized();
            frame::FrmAuto->grab(); // the main window painted
        }
        QApplication::processEvents();
    }
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;
    ~Program() { frame::destroyProgram(); }
    bool isOpen() const { return frame::FrmAuto && reg::FrmElServ && frame::FrmPassword; }

private:
    QTemporaryDir folder_;
};

// "Elenco Servizi" chosen in the main window and the section password typed, as the operator
// does: milliseconds from the password's OK to the list's first paint (-1 when it did not paint);
// the list is closed once painted.
class OperatorOpening : public QObject {
public:
    double open()
    {
        ms_ = -1;
        typed_ = armed_ = false;
        QTimer poll;
        poll.setInterval(2);
        connect(&poll, &QTimer::timeout, this, [this] {
            if (typed_ || QApplication::activeModalWidget() != frame::FrmPassword)
                return;
            typed_ = true;
            frame::FrmPassword->edPassword->setText(qEnvironmentVariable("SIRPALO_INIT_PASSWORD", QStringLiteral("sirpalo")));
            QApplication::processEvents(); // what the typing painted is not timed
            armed_ = true;
            timer_.start();
            frame::FrmPassword->btnOk->click();
        });
        poll.start();
        // A list that never paints is closed after a while: the opening counts as not painted.
        QTimer giveUp;
        giveUp.setSingleShot(true);
        connect(&giveUp, &QTimer::timeout, reg::FrmElServ, [] { reg::FrmElServ->reject(); });
        giveUp.start(30000);
        qApp->installEventFilter(this);
        frame::FrmAuto->acnServiceList->trigger(); // returns when the list has closed
        qApp->removeEventFilter(this);
        return ms_;
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (armed_ && e->type() == QEvent::Paint && o->isWidgetType() && reg::FrmElServ
            && (o == reg::FrmElServ || reg::FrmElServ->isAncestorOf(static_cast<QWidget *>(o)))) {
            armed_ = false;
            ms_ = timer_.nsecsElapsed() / 1e6;
            QTimer::singleShot(0, reg::FrmElServ, [] { reg::FrmElServ->reject(); });
        }
        return false;
    }

private:
    QElapsedTimer timer_;
    double ms_ = -1;
    bool typed_ = false, armed_ = false;
};

benchdb::Figures figures(QList<double> ms)
{
    benchdb::Figures f;
    for (double &m : ms)
        if (m < 0)
            m = 1e9; // not painted
    std::sort(ms.begin(), ms.end());
    if (!ms.isEmpty()) {
        f.medianMs = ms[ms.size() / 2];
        f.minMs = ms.first();
    }
    return f;
}

struct OperatorRun {
    Action first, later;
    int failures = 0;
};

// The first opening in each of several programs, and later openings in one of them.
OperatorRun asOperator(int services)
{
    OperatorRun r;
    QList<double> first, later;
    for (int p = 0; p < 7; ++p) {
        Program program(services);
        if (!program.isOpen()) {
            ++r.failures;
            return r;
        }
        OperatorOpening opening;
        first << opening.open();
        if (p > 0)
            continue;
        for (int i = 0; i < 7; ++i)
            later << opening.open();
        rawSide(r.later, services, [&] { opening.open(); });
    }
    r.first.ours = figures(first);
    r.later.ours = figures(later);
    return r;
}

// The action's line, its raw side and its growth; false when it misses its target.
bool report(const QString &what, const Action &small, const Action &large, double targetMs, long targetKb)
{
    const bool ok = benchdb::report("service list: " + what, large.ours, targetMs, targetKb);
    benchdb::reportRaw(benchdb::statements(large.sent), large.raw, large.ours);
    return benchdb::reportGrowth(what, small.ours, large.ours) && ok;
}

} // namespace

int main(int argc, char **argv)
{
    benchdb::chooseDisplay();
    QApplication app(argc, argv);
    // Painted in the program's own style.
    QApplication::setStyle(new platform::LazyIconStyle(QStyleFactory::create(QApplication::style()->name())));
    const auto [small, large] = benchdb::onBothRegisters(measure);
    // The process's first program pays once for what any program pays once at its start (the
    // fonts and pictures its main window shows): its opening is told, not counted.
    double processFirst = -1;
    {
        Program program(benchdb::kSmall);
        if (program.isOpen())
            processFirst = OperatorOpening().open();
    }
    const auto [opSmall, opLarge] = benchdb::onBothRegisters(asOperator);

    std::printf("register: %d services (list rows %d, rows held by the grid %d, middle screen from %s), %s\n",
                benchdb::kServices, large.rows, large.gridRows, qPrintable(large.middleNum),
                qPrintable(benchdb::displayName()));
    bool ok = report("first screen", small.first, large.first, benchdb::kFirstScreenMs, 60 * 1024);
    ok &= report("Ctrl+End on the list just shown", small.ctrlEnd, large.ctrlEnd, benchdb::kScrollMs, 16 * 1024);
    ok &= report("scroll bar to the middle", small.middle, large.middle, benchdb::kScrollMs, 16 * 1024);
    ok &= report("scroll bar to the top, then the end (two scrolls)", small.last, large.last, 2 * benchdb::kScrollMs, 16 * 1024);
    ok &= report("shown again, current in the middle", small.again, large.again, benchdb::kFirstScreenMs, 16 * 1024);
    ok &= report("not shown yet, shared cursor to the last and back", small.hiddenMove, large.hiddenMove,
                 2 * benchdb::kActionMs, 16 * 1024);
    const double perMillionKb =
        double(large.listKb - small.listKb) * 1e6 / double(benchdb::kServices - benchdb::kSmall);
    std::printf("%-56s %8ld KB at %d, %8ld KB at %d: %.0f KB per million   target < 2048 KB   %s\n",
                "memory of the list", small.listKb, benchdb::kSmall, large.listKb, benchdb::kServices, perMillionKb,
                perMillionKb < 2048 ? "OK" : "OVER TARGET");
    ok &= perMillionKb < 2048;
    std::printf("as the operator opens it, from the password's OK (the process's first opening, not counted: %.2f ms)\n",
                processFirst);
    ok &= benchdb::report("service list: first opening in a program", opLarge.first.ours, benchdb::kFirstScreenMs,
                          60 * 1024);
    ok &= benchdb::reportGrowth("first opening in a program", opSmall.first.ours, opLarge.first.ours);
    ok &= report("later openings (the password checked too)", opSmall.later, opLarge.later, benchdb::kFirstScreenMs,
                 16 * 1024);
    const int failures = small.failures + large.failures + opSmall.failures + opLarge.failures;
    if (failures > 0)
        std::printf("the list did not show the service expected, or the program did not start: %d times\n", failures);
    return ok && failures == 0 ? 0 : 2;
}
