/*
 * Serves the current time from one atomic that holds either a set moment in epoch milliseconds or
 * the RealTime marker.
 */
#include "platform/core/Clock.h"

std::atomic<qint64> Clock::setMoment{Clock::RealTime};

QDateTime Clock::Now() {
    const qint64 moment = setMoment.load();
    return moment == RealTime ? QDateTime::currentDateTime()
                              : QDateTime::fromMSecsSinceEpoch(moment);
}

void Clock::Set(const QDateTime& moment) {
    setMoment.store(moment.toMSecsSinceEpoch());
}

void Clock::Reset() {
    setMoment.store(RealTime);
}
