// The yardstick of bench_startup: an empty Qt Widgets main window, started and announced as the
// program is (one line "SIRPALO READY" on standard output once the window is on the screen).
// With SIRPALO_EMPTY_WINDOW_LABEL set, the window holds one line of text: for reference only, the
// cost of the first text any program draws.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Sirpalo"));
    if (qEnvironmentVariableIsSet("SIRPALO_EMPTY_WINDOW_LABEL"))
        window.setCentralWidget(new QLabel(QStringLiteral("Sirpalo"), &window));
    window.showMaximized();
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed())
            return;
        poll.stop();
        std::fputs("SIRPALO READY\n", stdout);
        std::fflush(stdout);
    });
    poll.start();
    return QApplication::exec();
}
