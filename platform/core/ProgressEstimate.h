#pragma once

#include <QtGlobal>
#include <optional>

// How far a run of countable work has gone, from readings of the units done so far against a
// total known in advance: never back, and, while short of the total and once the readings span
// enough time to go on, the time left at the rate seen since the first reading. Done may go
// past the total; the time left is then unknown.
class ProgressEstimate {
public:
    static constexpr qint64 MinimumBasisMs = 2000;

    // A reading taken `elapsedMs` after the run began.
    void Report(qint64 done, qint64 total, qint64 elapsedMs);
    // The work has accepted a stop: it no longer goes at the rate seen (a deletion rolls back).
    void StopAccepted() { stopping = true; }

    bool Known() const { return reported; }
    qint64 Done() const { return done; }
    qint64 Total() const { return total; }
    // None until the readings span MinimumBasisMs with units done in between, and none once
    // the total is reached or a stop accepted.
    std::optional<qint64> RemainingMs() const;

private:
    bool reported = false;
    bool stopping = false;
    qint64 done = 0;
    qint64 total = 0;
    qint64 firstDone = 0;
    qint64 firstMs = 0;
    qint64 lastMs = 0;
};
