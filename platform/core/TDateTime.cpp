#include "platform/core/TDateTime.h"

#include <cmath>

namespace {
const QDate epoch(1899, 12, 30);
constexpr double msecsPerDay = 86400000.0;
} // namespace

TDateTime TDateTime::FromDate(const QDate& date) {
    return TDateTime(static_cast<double>(epoch.daysTo(date)));
}

TDateTime TDateTime::FromDateTime(const QDateTime& dateTime) {
    const double days = static_cast<double>(epoch.daysTo(dateTime.date()));
    const double fraction = dateTime.time().msecsSinceStartOfDay() / msecsPerDay;
    // Before the epoch the fraction still counts forward from the day's midnight, but the
    // day part is negative: -1.25 is 29 December 1899, 06:00.
    return TDateTime(days < 0 ? days - fraction : days + fraction);
}

QDate TDateTime::Date() const {
    return epoch.addDays(static_cast<qint64>(std::trunc(Val)));
}
