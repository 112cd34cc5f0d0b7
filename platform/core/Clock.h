#pragma once

#include <QDate>
#include <QDateTime>
#include <atomic>
#include <limits>

// The program's one source of the current date and time. A test sets it to a moment of its
// own, so that what it compares with "today" cannot move when a run crosses midnight.
class Clock {
public:
    static QDateTime Now();
    static QDate Today() { return Now().date(); }

    // From now on Now() is `moment` (in local time), until Reset() hands back the real clock.
    static void Set(const QDateTime& moment);
    static void Reset();

private:
    static constexpr qint64 RealTime = std::numeric_limits<qint64>::min();
    // Milliseconds since the epoch of the moment set, or RealTime.
    static std::atomic<qint64> setMoment;
};
