#pragma once

#include "platform/ibx/TIBDatabase.h"
#include "platform/ibx/TIBQuery.h"
#include "platform/ibx/TIBTransaction.h"
#include "purge/DatabaseLogin.h"
#include "purge/RunCancellation.h"

#include <QDate>
#include <optional>

// The range an age in months stands for: from the earliest record the database holds to the
// last day of the month that many months before the current one.

// The last day of the month `months` before the month of `today`.
QDate LastDayMonthsBefore(const QDate& today, int months);

// The earliest document date of an item or date of a transfer; none in a database that holds
// neither. Opens the connection with `login` for it and closes it again; a failure or a stop
// leaves nothing open.
std::optional<QDate> EarliestRecordDate(TIBDatabase& database, TIBTransaction& transaction,
                                        TIBQuery& query, const DatabaseLogin& login,
                                        RunCancellation& cancellation);
