// Start-up on a large register: from the start to the shown main window (the splash's own time
// aside), with its memory, on the shared benchmark server (bench/BenchDb.h) holding 1,000,000
// generated services.
//
//   bench_startup [services]      default 1000000; the register is kept between runs and generated
//                                 again only when its count differs
#include "BenchDb.h"

#include "frame/Startup.h"
#include "frame/UntIntro.h"
#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    const long services = argc > 1 ? std::atol(argv[1]) : benchdb::kServices;
    benchdb::ensureRegister(int(services));

    QTemporaryDir app;
    benchdb::writeSettings(app.path(), QStringLiteral("[OPTIONS]\nNOME ASSOCIAZIONE=Banco di prova\n"));

    // The mariadb client doing the home page's reading, for comparison.
    const qint64 clientMs = qint64(benchdb::clientMs(
        "select num, data_serv, ora_serv, tipo, cliente, num118, motivo, trasp_a, stato, trasp_r, deleted from servizi "
        "order by num desc limit 0,15; select count(*) from servizi;",
        1));

    QApplication qapp(argc, argv);
    int failures = 0;
    platform::setMessageResponder([&failures](const platform::MsgRequest &r) {
        ++failures;
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return platform::mbOK;
    });
    const long rssBefore = benchdb::statusKb("VmRSS");
    QElapsedTimer t;
    t.start();
    frame::createProgram(app.path() + u'/');
    frame::FrmAuto->showMaximized();
    QElapsedTimer wait;
    wait.start();
    while (!(frame::FrmAuto->windowHandle() && frame::FrmAuto->windowHandle()->isExposed()) && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const bool exposed = frame::FrmAuto->windowHandle() && frame::FrmAuto->windowHandle()->isExposed();
    QCoreApplication::processEvents();
    const qint64 startMs = t.elapsed();
    const long rssAfter = benchdb::statusKb("VmRSS");
    const long peak = benchdb::statusKb("VmHWM");

    std::printf("services in the register:           %ld\n", services);
    std::printf("start to shown main window:         %lld ms (target < 1000 ms)%s\n", static_cast<long long>(startMs),
                exposed ? "" : " [window not exposed]");
    std::printf("mariadb client, same home queries:  %lld ms (ratio %.1f)\n", static_cast<long long>(clientMs),
                clientMs > 0 ? double(startMs) / double(clientMs) : 0.0);
    std::printf("resident memory: %.1f MB before, %.1f MB after, peak %.1f MB (target < 100 MB)\n", rssBefore / 1024.0,
                rssAfter / 1024.0, peak / 1024.0);
    std::printf("error messages during start-up:     %d\n", failures);
    std::printf("%s\n", startMs < 1000 && peak < 100 * 1024 && failures == 0 ? "PASS" : "FAIL");

    frame::destroyProgram();
    platform::setMessageResponder({});
    return 0;
}
