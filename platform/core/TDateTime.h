#pragma once

#include <QDate>
#include <QDateTime>

// A date and time as days since 30 December 1899, the time of day as the fraction.
class TDateTime {
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days) : Val(days) {}

    static TDateTime FromDate(const QDate& date);
    static TDateTime FromDateTime(const QDateTime& dateTime);

    // The date part; the fraction is dropped toward the day it belongs to.
    QDate Date() const;

    friend constexpr bool operator==(TDateTime a, TDateTime b) = default;

    double Val = 0.0;
};
