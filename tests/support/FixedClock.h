#pragma once

#include "platform/core/Clock.h"

#include <QDateTime>

// The program's clock stopped at one moment while the object lives. The moment the tests
// use is a minute before midnight, years away from any real run.
class FixedClock {
public:
    static QDateTime TestNow() { return {QDate(2041, 2, 28), QTime(23, 59)}; }
    static QDate TestToday() { return TestNow().date(); }

    explicit FixedClock(const QDateTime& moment = TestNow()) { Clock::Set(moment); }
    ~FixedClock() { Clock::Reset(); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
};
