/*
 * Looks for installed programs on the search path and starts them as independent processes.
 * startCalculator joins the two steps, with an empty path standing for nothing found.
 */
#include "platform/Launcher.h"

#include <QProcess>
#include <QStandardPaths>

namespace platform {

QString findProgram(const QStringList &candidates)
{
    for (const QString &c : candidates) {
        const QString path = QStandardPaths::findExecutable(c);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

bool startDetached(const QString &program, const QStringList &args, const QString &workingDir)
{
    // Turns findProgram's empty result into a plain false, without trying to start a process.
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, args, workingDir);
}

QStringList calculatorPrograms()
{
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("galculator"),
            QStringLiteral("mate-calc"), QStringLiteral("xcalc"), QStringLiteral("qalculate-gtk")};
}

bool startCalculator() { return startDetached(findProgram(calculatorPrograms())); }

} // namespace platform
