#pragma once

#include <QString>

// Databases whose work takes a while, for tests of what happens meanwhile.
namespace slowwork {

// A database whose counts take a while: items of January 2013, one a day at midnight (so the
// range from the 1st to day N holds N), read through a view whose first reading in a
// transaction takes 300 ms (SetCountTime changes it); no transfers. Sequences, which no
// transaction hides, tell whether two counts ever overlapped.
QString CountsScript();
void SetCountTime(const QString& database, int ms);
// How many counts began, and how many of them while another was running.
qint64 CountsBegun(const QString& database);
qint64 Overlaps(const QString& database);

// Run on a database of the host schema: the commit of a transaction that deleted an item takes
// three seconds.
QString CommitScript();

} // namespace slowwork
