#pragma once

#include <QDate>

// The range an age in months stands for: from the earliest record the database holds
// (RangePurge::EarliestRecordDate) to the last day of the month that many months before the
// current one.

// The last day of the month `months` before the month of `today`.
QDate LastDayMonthsBefore(const QDate& today, int months);
