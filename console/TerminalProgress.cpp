/*
 * Turns the current progress reading into a line of text, redrawn in place on a terminal and
 * written at longer intervals to a log.
 */
#include "console/TerminalProgress.h"

#include "platform/core/DurationText.h"

void TerminalProgress::Show() {
    const qint64 now = ElapsedMs();
    if (now < FirstLineAfterMs)
        return;
    const bool terminal = output.MessagesToTerminal();
    // lastPlainLineMs starts at 0, so the first plain line appears after 5000 ms, not after 500.
    if (!terminal && now - lastPlainLineMs < PlainLineEveryMs)
        return;
    const Reading reading = Read();
    const QString line = Line(reading.Step, reading.Progress, reading.Line, now, terminal);
    if (terminal) {
        output.DrawLine(line);
    } else {
        output.Message(line);
        lastPlainLineMs = now;
    }
}

void TerminalProgress::End() {
    output.ClearLine();
}

QString TerminalProgress::Line(const QString& step, const ProgressEstimate& progress,
                               const QString& told, qint64 elapsedMs, bool bar) {
    if (!progress.Known())
        return step + QLatin1Char(' ') + ElapsedText(elapsedMs);
    QString line = step + QLatin1Char(' ');
    if (bar && progress.Done() < progress.Total()) {
        // Multiplied before dividing, and rounded down: 7 of 50 gives 7 * 20 / 50 = 2 filled cells
        // and 18 dots.
        const auto filled = progress.Total() > 0
                                ? static_cast<int>(progress.Done() * BarCells / progress.Total())
                                : 0;
        line += QLatin1Char('[') + QString(filled, QLatin1Char('#')) +
                QString(BarCells - filled, QLatin1Char('.')) + QStringLiteral("] ");
    }
    line += told;
    if (const auto remaining = progress.RemainingMs())
        line += RemainingText(*remaining);
    return line;
}
