#pragma once

#include "platform/core/MonotonicClock.h"

// The program's monotonic clock stopped where it stood while the object lives; only the test
// moves it on.
class HeldMonotonicClock {
public:
    HeldMonotonicClock() : ms(MonotonicClock::NowMs()) { MonotonicClock::Hold(ms); }
    ~HeldMonotonicClock() { MonotonicClock::Release(); }
    HeldMonotonicClock(const HeldMonotonicClock&) = delete;
    HeldMonotonicClock& operator=(const HeldMonotonicClock&) = delete;

    void Advance(qint64 by) {
        ms += by;
        MonotonicClock::Hold(ms);
    }

private:
    qint64 ms;
};
