#pragma once

#include <QtGlobal>
#include <atomic>
#include <limits>

// Milliseconds on a clock that only goes forward, from a start of its own: how long ago
// something the person saw happened. A test holds it at a moment and moves it on by hand, so
// that what it measures cannot depend on the machine's pace.
class MonotonicClock {
public:
    static qint64 NowMs();

    // From now on NowMs() is `ms`, until Release() hands back the running clock.
    static void Hold(qint64 ms);
    static void Release();

private:
    static constexpr qint64 Running = std::numeric_limits<qint64>::min();
    static std::atomic<qint64> heldMs;
};
