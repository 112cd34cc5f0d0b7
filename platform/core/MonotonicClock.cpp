/*
 * Serves steady_clock time unless a moment is held; one atomic is both the switch and the held
 * value.
 */
#include "platform/core/MonotonicClock.h"

#include <chrono>

std::atomic<qint64> MonotonicClock::heldMs{MonotonicClock::Running};

qint64 MonotonicClock::NowMs() {
    // Loaded once, so that a Release() between the test and the return cannot hand out the Running
    // marker as a time.
    const qint64 held = heldMs.load();
    if (held != Running)
        return held;
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void MonotonicClock::Hold(qint64 ms) {
    heldMs.store(ms);
}

void MonotonicClock::Release() {
    heldMs.store(Running);
}
