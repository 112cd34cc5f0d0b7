/*
 * Finds the two ends of a date range independently: the last day by calendar arithmetic alone, the
 * first by one query on a connection that lasts only for that call.
 */
#include "purge/OlderThanRange.h"

#include "purge/AbandonedRunGuard.h"
#include "purge/ConnectDatabase.h"

namespace {
// Each minimum walks its date index from the start: a row or two, whatever the tables hold.
const QString EarliestQuery = QStringLiteral(
    "select min(D) as EARLIEST from (select cast(min(DOCDATE) as date) as D from RPO union all "
    "select min(REMITTANCEDATE) from REMITTANCE)");
} // namespace

QDate LastDayMonthsBefore(const QDate& today, int months) {
    // Counting from day 1 lands on the first of a month: 31 March 2024 less one month gives 1
    // February, and 28 days more 29 February.
    const QDate month = QDate(today.year(), today.month(), 1).addMonths(-months);
    return month.addDays(month.daysInMonth() - 1);
}

std::optional<QDate> EarliestRecordDate(TIBDatabase& database, TIBTransaction& transaction,
                                        TIBQuery& query, const DatabaseLogin& login,
                                        RunCancellation& cancellation) {
    AbandonedRunGuard guard(database, transaction, query, cancellation);
    ConnectDatabase(database, login.File, login.Login, login.Password);
    cancellation.Check();
    query.Close();
    query.SQL.Clear();
    query.SQL.Add(EarliestQuery);
    query.Open();
    const QDate earliest = query.FieldByName(QStringLiteral("EARLIEST")).AsDate();
    query.Close();
    guard.Finish();
    database.SetConnected(false);
    // An empty table's minimum is NULL, which the outer min skips, so one filled table is enough
    // for a date.
    if (!earliest.isValid())
        return std::nullopt;
    return earliest;
}
