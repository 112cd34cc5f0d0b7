#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Runs one of the project's tools/ scripts to its end and returns what it printed; a failure,
// or a run longer than `timeoutMs`, throws std::runtime_error with that output.
QString
RunProjectTool(const QString& tool, const QStringList& arguments,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
               int timeoutMs = 120'000);
