#pragma once

#include "console/ConsoleOutput.h"
#include "platform/core/ProgressEstimate.h"
#include "platform/core/ProgressReport.h"

#include <QString>

// The progress of one piece of the command line's work on standard error: on a terminal one
// line redrawn in place (the step, for countable work a bar, how far it is and the time
// left); elsewhere, for a log, the same as a plain line every few seconds. Work over before
// the first line is due shows none. Work gone past its total has no bar: how much is left is
// unknown.
class TerminalProgress : public ProgressReport {
public:
    static constexpr qint64 FirstLineAfterMs = 500;
    static constexpr qint64 PlainLineEveryMs = 5000;
    static constexpr int BarCells = 20;

    explicit TerminalProgress(ConsoleOutput& output) : output(output) {}

    // Main thread, often: draws what is due.
    void Show();
    // Main thread: the work has ended, its line goes.
    void End();

    // What a line says, `elapsedMs` into the work.
    static QString Line(const QString& step, const ProgressEstimate& progress, const QString& told,
                        qint64 elapsedMs, bool bar);

private:
    ConsoleOutput& output;
    qint64 lastPlainLineMs = 0;
};
