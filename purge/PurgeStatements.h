#pragma once

#include <QDate>
#include <QString>
#include <array>

// The five statements that count and delete the records of a date range, first to last day,
// both inclusive. An item goes when no other item names it as its parent, a transfer when no
// item refers to it. The dates are the only variable part and enter as DD.MM.YYYY literals.

QString DateText(const QDate& date);

QString RpoRangeCondition(const QDate& first, const QDate& last);
QString RemittanceRangeCondition(const QDate& first, const QDate& last);

QString RpoCountQuery(const QDate& first, const QDate& last);
QString RemittanceCountQuery(const QDate& first, const QDate& last);

// In the order they must run, in one transaction: the payment sums of the selected items (found
// through the items, so before them), the items, then the transfers (which then include those
// that only the removed items referred to).
std::array<QString, 3> PurgeStatements(const QDate& first, const QDate& last);
