#pragma once

#include <QString>

#include <functional>

namespace frame {

// The program: single instance, settings, connection, main window, splash, the long-lived
// forms, event loop.
int runProgram(int argc, char *argv[]);

// Everything after QApplication exists: the single-instance check for `instanceTitle`, then the
// start-up and the event loop. The main window is shown with its home page first; the long-lived
// forms that stay hidden are made once it has been painted. Returns at once (0) when another
// instance is running.
int runApplication(const QString &appPath = QString(), const QString &instanceTitle = QStringLiteral("SIRPALO"));

// The creation steps all at once (data module, main window, splash, home page, then the hidden
// long-lived forms, progress 5..100); a failure in one step is reported in the standard error
// box and the next step follows.
void createProgram(const QString &appPath = QString());
// Frees what createProgram made: the forms, then the main window, then the data module.
void destroyProgram();

// Sets the program's style on the application made (its standard pictures read when first drawn).
void installProgramStyle();

// Loads Qt's Italian texts (qtbase_it from Qt's translations folder); false when not installed.
bool installItalianTranslations();

// Observes start-up: called with the name of each created object ("ModServ", "FrmAuto", ...)
// and with "progress <n>" for each splash step. Empty: nothing is recorded.
// A start-up timing on standard error when SIRPALO_STARTUP_TRACE is set; otherwise nothing.
void startupTrace(const char *event);

void setStartupRecorder(std::function<void(const QString &)> recorder);

} // namespace frame
