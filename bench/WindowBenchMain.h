#pragma once

#include <QStringList>
#include <functional>

// The entry of a benchmark that drives the program's windows: an application on Qt's
// offscreen platform, then `run` with the command line. Returns the exit code: 2 when `run`
// throws std::invalid_argument (a wrong command line), 1 on any other failure, whose text goes
// to the standard error.
int RunWindowBench(int argc, char** argv, const std::function<void(const QStringList&)>& run);
