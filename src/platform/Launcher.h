#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Starting outside programs, detached from ours: their outcome is not awaited.

// The full path of the first of `candidates` found on PATH; empty when none is installed.
QString findProgram(const QStringList &candidates);
// Starts `program` with `args`, detached. False when it could not be started.
bool startDetached(const QString &program, const QStringList &args = {}, const QString &workingDir = QString());

// The desktop's calculators, in the order they are tried.
QStringList calculatorPrograms();
// Starts the first calculator found; false when none is installed or it could not start.
bool startCalculator();

} // namespace platform
