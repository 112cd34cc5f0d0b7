#pragma once

#include "bench/BenchSupport.h"

#include <QString>

// The window's deletion with an archive folder in its settings beside the same deletion
// without, and the command line's restore of that archive.
namespace bench {

struct ArchiveFigures {
    // From «Да» to the box that tells what went, medians of fresh copies.
    double plainSeconds = 0;
    double archivedSeconds = 0;
    // `rpo-purge --restore ARCHIVE --yes` into the copy it was made of, start to end.
    double restoreSeconds = 0;
    qint64 archiveBytes = 0;
    // The highest resident memory of this process, where the window's deletion runs, above
    // what it held when the deletion began, in kB, for a month's archiving deletion and for
    // `range`'s: flat when rows stream.
    long monthPeakKb = 0;
    long rangePeakKb = 0;

    double Ratio() const { return archivedSeconds / plainSeconds; }
};

// On fresh copies of `sample` in `work`; `month` lies within `range`.
ArchiveFigures TimeArchive(const QString& sample, const QString& work, const Range& month,
                           const Range& range);

} // namespace bench
