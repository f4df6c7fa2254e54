// The yardstick of bench_startup: an empty Qt Widgets main window, started, shown and announced
// as the program's main window is (full screen: on the screen's available area, maximised; one
// line "SIRPALO READY" on standard output once the window has been painted).
// With SIRPALO_EMPTY_WINDOW_LABEL set, the window holds one line of text: for reference only, the
// cost of the first text any program draws.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace {

// Announces the window's first paint at the next turn of the event loop, once the painted
// window has gone to the screen.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget *w) : QObject(w) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, qApp, [] {
                std::fputs("SIRPALO READY\n", stdout);
                std::fflush(stdout);
            });
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Sirpalo"));
    if (qEnvironmentVariableIsSet("SIRPALO_EMPTY_WINDOW_LABEL"))
        window.setCentralWidget(new QLabel(QStringLiteral("Sirpalo"), &window));
    new FirstPaint(&window);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    return QApplication::exec();
}
