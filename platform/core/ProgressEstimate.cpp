/*
 * Keeps the first reading as a baseline and extrapolates in a straight line from it to the latest
 * one.
 */
#include "platform/core/ProgressEstimate.h"

#include <algorithm>

void ProgressEstimate::Report(qint64 doneNow, qint64 totalNow, qint64 elapsedMs) {
    done = std::max(done, doneNow);
    total = totalNow;
    if (!reported) {
        firstDone = done;
        firstMs = elapsedMs;
        reported = true;
    }
    lastMs = std::max(lastMs, elapsedMs);
}

std::optional<qint64> ProgressEstimate::RemainingMs() const {
    const qint64 span = lastMs - firstMs;
    const qint64 gone = done - firstDone;
    if (!reported || stopping || span < MinimumBasisMs || gone <= 0 || done >= total)
        return std::nullopt;
    // With 10 units done at 0 ms and 30 of 100 at 4000 ms, 70 * 4000 / 20 gives 14000 ms; the
    // check above keeps the divisor positive.
    return (total - done) * span / gone;
}
