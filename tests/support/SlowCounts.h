#pragma once

#include <QString>

// A database whose counts take a while: items of January 2013, one a day at midnight (so the
// range from the 1st to day N holds N), read through a view whose first reading in a
// transaction takes 300 ms; no transfers. Sequences, which no transaction hides, tell whether
// two counts ever overlapped.
namespace slowcounts {

QString Script();
// How many counts began while another was running.
qint64 Overlaps(const QString& database);

} // namespace slowcounts
