/*
 * Guards one Reading with a mutex, so that the working thread can update it while another takes a
 * whole copy; progress is stamped here with the time elapsed since Start().
 */
#include "platform/core/ProgressReport.h"

void ProgressReport::SetStep(const QString& step) {
    const std::scoped_lock lock(guard);
    reading.Step = step;
}

void ProgressReport::SetProgress(qint64 done, qint64 total, const QString& line) {
    const std::scoped_lock lock(guard);
    reading.Progress.Report(done, total, elapsed.elapsed());
    reading.Line = line;
}

void ProgressReport::StopAccepted() {
    const std::scoped_lock lock(guard);
    reading.Progress.StopAccepted();
}

ProgressReport::Reading ProgressReport::Read() const {
    const std::scoped_lock lock(guard);
    return reading;
}
