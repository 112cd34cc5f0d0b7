#pragma once

#include "bench/BenchSupport.h"

#include <QString>

// The deletion with its archive beside the deletion alone, and the restore of that archive.
namespace bench {

struct ArchiveFigures {
    // The plain loops and the archiving ones with the archive made, filled, completed and
    // synced, each from the deletion's transaction to its commit, medians of fresh copies.
    double plainSeconds = 0;
    double archivedSeconds = 0;
    // The archive put back into the copy it was made of, from opening the archive to the commit.
    double restoreSeconds = 0;
    // The rows archived, and the archive's file.
    qint64 rows = 0;
    qint64 archiveBytes = 0;
    // The highest resident memory of this process above what it held when the deletion
    // began, in kB, for a range of a month's deletion and for `range`'s: flat when rows
    // stream.
    long monthPeakKb = 0;
    long rangePeakKb = 0;

    double Ratio() const { return archivedSeconds / plainSeconds; }
};

// On fresh copies of `sample` in `work`; `month` lies within `range`.
ArchiveFigures TimeArchive(const QString& sample, const QString& work, const Range& month,
                           const Range& range);

} // namespace bench
