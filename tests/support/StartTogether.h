#pragma once

#include <QtGlobal>
#include <ctime>

// For processes started one after another that must meet: each waits for one moment on the
// wall clock (milliseconds since the epoch) given to all of them.
inline void SleepUntil(qint64 milliseconds) {
    const timespec at{static_cast<time_t>(milliseconds / 1000),
                      static_cast<long>(milliseconds % 1000) * 1000000L};
    while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &at, nullptr) != 0) {
    }
}
