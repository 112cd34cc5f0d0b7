/*
 * Finds a month's last day: 2024-05-31 less 3 months gives 2024-02-29.
 */
#include "purge/OlderThanRange.h"

QDate LastDayMonthsBefore(const QDate& today, int months) {
    const QDate month = QDate(today.year(), today.month(), 1).addMonths(-months);
    return month.addDays(month.daysInMonth() - 1);
}
