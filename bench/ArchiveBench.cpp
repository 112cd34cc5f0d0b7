#include "bench/ArchiveBench.h"

#include "bench/BenchConnection.h"
#include "bench/CommandLineProgram.h"
#include "bench/PeakSampler.h"
#include "bench/ProcessMemory.h"
#include "bench/PurgeWindow.h"
#include "platform/ibx/TIBDatabase.h"
#include "platform/ibx/TIBQuery.h"
#include "platform/ibx/TIBTransaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace bench {

namespace {

constexpr int FreshCopies = 3;

// The rows of the three tables, to tell that a restore put back what went.
std::array<qint64, 3> TableRows(const QString& database) {
    BenchConnection own(database);
    TIBDatabase& connection = own.Database;
    TIBTransaction& transaction = own.Transaction;
    TIBQuery& query = own.Query;
    query.SQL.Add(QStringLiteral(
        "select (select count(*) from RPO), (select count(*) from RPOPAYSUM_VALUES), (select "
        "count(*) from REMITTANCE) from RDB$DATABASE"));
    const std::vector<qint64> rows = query.ExecSQLReturning(3);
    transaction.Commit();
    connection.SetConnected(false);
    return {rows[0], rows[1], rows[2]};
}

struct ArchivedRun {
    double seconds = 0;
    QString archive;
    long peakKb = 0;
};

// The window's own deletion into `folder`, which holds nothing before it and the one archive
// after it.
ArchivedRun ArchivedDeletion(const QString& database, const Range& range, const QString& folder) {
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot make " + folder.toStdString());
    const PurgeWindow window(database, range, folder);
    window.Refresh(); // warm, as the plain deletion's copy
    const long before = ResidentKb(getpid());
    PeakSampler sampler(getpid());
    ArchivedRun run;
    run.seconds = window.Delete().fromYes;
    run.peakKb = sampler.Stop() - before;
    const QFileInfoList made = QDir(folder).entryInfoList(QDir::Files);
    if (made.size() != 1)
        throw std::runtime_error("the deletion left no archive in " + folder.toStdString());
    run.archive = made.front().absoluteFilePath();
    return run;
}

double PlainDeletion(const QString& database, const Range& range) {
    const PurgeWindow window(database, range);
    window.Refresh();
    return window.Delete().fromYes;
}

double Restore(const QString& work, const QString& database, const QString& archive) {
    const CommandLineProgram program(work, database, {QStringLiteral("SYSDBA"), QString()});
    return Seconds([&] {
        program.Run({QStringLiteral("--restore"), archive, QStringLiteral("--yes")});
    });
}

} // namespace

// The two deletions take turns on fresh copies, so that a machine busy for a while weighs on
// both alike; the restore goes back into the last archived copy, which must then hold what the
// sample holds.
ArchiveFigures TimeArchive(const QString& sample, const QString& work, const Range& month,
                           const Range& range) {
    const QString copy = work + QStringLiteral("/archive-host.fdb");
    const QString folder = work + QStringLiteral("/archives");
    std::vector<double> plain;
    std::vector<double> archived;
    ArchiveFigures figures;
    CopyFresh(sample, copy);
    figures.monthPeakKb = ArchivedDeletion(copy, month, folder).peakKb;
    ArchivedRun last;
    for (int i = 0; i < FreshCopies; ++i) {
        CopyFresh(sample, copy);
        plain.push_back(PlainDeletion(copy, range));
        CopyFresh(sample, copy);
        last = ArchivedDeletion(copy, range, folder);
        archived.push_back(last.seconds);
        figures.rangePeakKb = std::max(figures.rangePeakKb, last.peakKb);
    }
    figures.plainSeconds = Median(plain);
    figures.archivedSeconds = Median(archived);
    figures.archiveBytes = QFileInfo(last.archive).size();
    figures.restoreSeconds = Restore(work, copy, last.archive);
    const QString untouched = work + QStringLiteral("/archive-reference.fdb");
    CopyFresh(sample, untouched);
    if (TableRows(copy) != TableRows(untouched))
        throw std::runtime_error("the restore did not put back what the deletion archived");
    QFile::remove(untouched);
    QDir(folder).removeRecursively();
    return figures;
}

} // namespace bench
