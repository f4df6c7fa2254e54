#pragma once

#include "frame/dmMod.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

class QWidget;
#include <memory>
#include <utility>

namespace frame {
class TFrmAuto;
}
namespace reg {
class TfrmServizi;
}

// A private server with a large generated register, shared by every benchmark: the register is
// generated once and reused by later runs.
namespace benchdb {

// Services of the large register: SIRPALO_BENCH_SERVICES when set (e.g. 5000000, to run every
// benchmark at that size), else kRealServices. Read once, when the benchmark starts.
constexpr int kRealServices = 1000000;
int largeServices();
inline const int kServices = largeServices();
constexpr int kSmall = 10000; // the register the growth is measured from
// The staff registry of the benchmark register: a few hundred people, most of them active
// (db/gen_staff.sql). The growth with the staff is measured from kFewStaff to kManyStaff people,
// each on a register of kSmall services.
constexpr int kStaff = 400;
constexpr int kFewStaff = 20;
constexpr int kManyStaff = 20000;

// `measure` run on the small register, then on the large one (each run closes its main module).
template <class Run> std::pair<Run, Run> onBothRegisters(Run (*measure)(int))
{
    Run small = measure(kSmall);
    return {small, measure(kServices)};
}

// `measure` run with kFewStaff people, then with kManyStaff (on registers of kSmall services).
template <class Run> std::pair<Run, Run> onBothStaffSizes(Run (*measure)(int services, int staff))
{
    Run few = measure(kSmall, kFewStaff);
    return {few, measure(kSmall, kManyStaff)};
}

QString dir();      // folder of the benchmark server, in the build tree (bench/server)
QString socketPath();
int port();
QString database(); // the database holding the generated register of kServices services
// The database holding a register of `services` services and a staff registry of `staff` people:
// each size its own, generated on first use.
QString database(int services, int staff = kStaff);
// The password of the program's database user on the benchmark server.
QString password();

// Starts the server and makes sure database(services, staff) holds `staff` people and
// `services` services (each generated only when its count differs; the register again after the
// staff, since it takes its crews from the staff). Writes an ODBC data source "tarvena_servizi"
// for the server and points ODBCINI at it.
void ensureRegister(int services = kServices, int staff = kStaff);

// Writes servizi.ini into `folder` naming the benchmark database, with `extraIni` at its end.
void writeSettings(const QString &folder, const QString &extraIni = {}, int services = kServices,
                   int staff = kStaff);

// Without a display, starts this benchmark again under xvfb-run on a 1024x768 screen (the
// operators'), when xvfb-run is installed: offscreen windows are painted far more cheaply than on
// a screen. Returns when there is a display or no xvfb-run. Call it first in main.
void restartUnderXvfb();

// Waits until no other benchmark uses the benchmark server (they take turns: each reads the
// server's general log) and gives the process a runtime folder in the build tree when the session
// has none. chooseDisplay() does it; call it after restartUnderXvfb() otherwise.
void settleProcess();

// Sets the allocator's limits as the program's main does (so memory figures are the program's),
// starts the benchmark again under xvfb-run when there is no display (restartUnderXvfb), runs
// offscreen only when there is neither, says which, with a runtime folder in the build tree when the
// session has none, and makes any message box end the benchmark with its text (no run waits
// on a dialog): call it first, before the QApplication is made.
void chooseDisplay();
// "X" or "offscreen": where the benchmark's windows are shown.
QString displayName();

// The main data module over the benchmark register (ensureRegister), made from settings in a
// folder of its own; frame::ModServ points at it while it lives.
class MainModule {
public:
    explicit MainModule(int services = kServices, int staff = kStaff);
    int services() const { return services_; }
    MainModule(const MainModule &) = delete;
    MainModule &operator=(const MainModule &) = delete;
    ~MainModule();

    frame::TModServ *operator->() const { return mod_.get(); }

private:
    QTemporaryDir folder_;
    int services_;
    std::unique_ptr<frame::TModServ> mod_;
};

// The main window over the benchmark register (a MainModule of its own), shown as the program
// shows it and painted, with the events its first paint started run; frame::FrmAuto points at it
// while it lives. There is no window when the module could
// not open its database.
class MainWindow {
public:
    explicit MainWindow(int services = kServices, int staff = kStaff);
    MainWindow(const MainWindow &) = delete;
    MainWindow &operator=(const MainWindow &) = delete;
    ~MainWindow();

    bool isOpen() const { return main_ != nullptr; }
    frame::TFrmAuto *operator->() const { return main_.get(); }
    // "Nuova Missione" from the window's action to the first paint of the service form it opened:
    // the form, or null.
    reg::TfrmServizi *newMission();

private:
    MainModule mod_;
    std::unique_ptr<frame::TFrmAuto> main_;
};

// Chooses the service type `type` in "Tipologia" of `form`, as the operator does, and runs the
// events until the form is painted again: the type's frame is shown.
void chooseType(reg::TfrmServizi *form, const QString &type);

// Kilobytes of a line of /proc/<pid>/status ("VmRSS", "VmHWM"); this process's without a pid.
long statusKb(const char *key, qint64 pid = 0);
long rssKb();                   // resident memory of this process

// Times of several runs of one action.
struct Figures {
    double medianMs = 0;
    double minMs = 0;
    long peakKb = 0; // the highest resident memory above the start of a run, over the runs
    // With an undo step (measureHeld): the median resident growth of the process right after the
    // action, what it holds while it stays done; -1 otherwise.
    long heldKb = -1;
};

// Milliseconds from `input` (a key or a click sent to a shown widget, or the action it triggers) to
// the first paint after it of a widget for which `target` is true (the window or grid that shows
// the result), the events run meanwhile; -1 when nothing is painted within `timeoutMs`.
double toPaint(const std::function<void()> &input, const std::function<bool(QWidget *)> &target,
               int timeoutMs = 30000);
// measure() of toPaint(): the times run from the input to the paint.
Figures measurePaint(const std::function<void()> &input, const std::function<bool(QWidget *)> &target,
                     int runs = 7, bool warm = false, const std::function<void()> &before = {});
// The target of toPaint(): `w` itself or a widget inside it.
std::function<bool(QWidget *)> within(const QWidget *w);
// The target of toPaint(): a widget inside a window of this object name (one not made yet).
std::function<bool(QWidget *)> inWindow(const QString &objectName);

// Runs `fn` `runs` times (after one unmeasured run when `warm`): the median and the minimum.
// `before`, when given, runs untimed ahead of each run.
Figures measure(const std::function<void()> &fn, int runs = 7, bool warm = false,
                const std::function<void()> &before = {});
// The same for an action whose result stays (an open form): the runs' results all stay (the
// forms stay open side by side) and after each run the resident growth of the process is read;
// then `undo` is called once per run, untimed, each time taking away the latest result. So the
// growth is what one more result holds, not a peak above a heap that an earlier run freed for the
// next to reuse. `prepare`, when given, runs before each run, outside its time.
Figures measureHeld(const std::function<void()> &fn, const std::function<void()> &undo, int runs = 7,
                    bool warm = true, const std::function<void()> &prepare = {});

// The statements the program sends to the server while `fn` runs, as the server's general log
// records them (prepared statements with their values), in their order: what the raw side of a
// comparison runs again.
QStringList captureStatements(const std::function<void()> &fn);

// Median milliseconds of `fn` over `runs`.
double timeMs(const std::function<void()> &fn, int runs = 7);

// A client-library connection of this process to database(services, staff), as root: the raw
// side of a comparison, with no client program's start-up in it.
QSqlDatabase rawConnection(int services = kServices, int staff = kStaff);
// The same to another database of the benchmark server.
QSqlDatabase rawConnection(const QString &database);

// Runs each statement of `statements` on `db` and reads every value of every row, as a client
// that shows them would. Returns the rows read.
long long rawRun(QSqlDatabase &db, const QStringList &statements, const QVariantList &values = {});

// The same statements as the program sends for an action, timed raw through rawConnection().
Figures rawMeasure(const QStringList &statements, int services = kServices, int runs = 7,
                   const QVariantList &values = {}, int staff = kStaff);

// Median milliseconds of the `;`-separated statements of `sql` run raw on database().
double clientMs(const QString &sql, int runs = 7);

// One line: the action's median and minimum, its memory, the target and whether it holds.
// False when it misses the target.
bool report(const QString &what, const Figures &f, double targetMs, long targetKb);
bool report(const QString &what, double ms, long kb, double targetMs, long targetKb);
// "the statement", "the 16 statements": how a report names what an action sent.
QString statements(int n);
// One line: the raw side of the same statements, and the ratio of the action to it.
void reportRaw(const QString &what, const Figures &raw, const Figures &action);
// The operator's targets.
constexpr double kActionMs = 50;      // a form or dialog opened, a type chosen, a key typed
constexpr double kFirstScreenMs = 100; // a list's first screen
constexpr double kScrollMs = 50;      // scrolling within a list
constexpr double kMaxGrowth = 1.5;    // the large register (or staff) against the small one
constexpr double kMaxRawRatio = 1.5;  // a long statement against the same statements run raw

// One line: the growth of an action from the kSmall register to the kServices one, against
// `maxRatio`. False when it grows more.
bool reportGrowth(const QString &what, const Figures &small, const Figures &large, double maxRatio = kMaxGrowth);
// One line: the growth of an action from kFewStaff to kManyStaff people, against `maxRatio`.
// False when it grows more.
bool reportStaffGrowth(const QString &what, const Figures &few, const Figures &many, double maxRatio = kMaxGrowth);

} // namespace benchdb
