#include "bench/ArchiveBench.h"

#include "bench/PeakSampler.h"
#include "bench/ProcessMemory.h"
#include "platform/core/Clock.h"
#include "purge/ArchiveReader.h"
#include "purge/ArchiveRestore.h"
#include "purge/ArchivingDeletion.h"
#include "purge/ConnectDatabase.h"
#include "purge/DeletionArchive.h"
#include "purge/HostColumns.h"
#include "purge/PurgeStatements.h"
#include "purge/RangePurge.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace bench {

namespace {

constexpr int FreshCopies = 3;

class Silent : public WorkProgress {
public:
    void SetStep(const QString& /*step*/) override {}
    void SetProgress(qint64 /*done*/, qint64 /*total*/, const QString& /*line*/) override {}
};

// The deletion's own components, with its transaction's parameters, on `database`.
struct Deletion {
    explicit Deletion(const QString& database) {
        RangePurge::Prepare(connection, transaction, query);
        ConnectDatabase(connection, database, QStringLiteral("SYSDBA"), QString());
        transaction.StartTransaction();
    }
    ~Deletion() { connection.SetConnected(false); }
    Deletion(const Deletion&) = delete;
    Deletion& operator=(const Deletion&) = delete;

    TIBDatabase connection{nullptr};
    TIBTransaction transaction{nullptr};
    TIBQuery query{nullptr};
};

double PlainDeletion(const QString& database, const Range& range) {
    Deletion deletion(database);
    return Seconds([&] {
        for (const PurgeStatement& statement :
             PurgeStatements(range.first, range.last, PurgeForm::OneItemLoop)) {
            deletion.query.SQL.Clear();
            deletion.query.SQL.Add(statement.Text);
            deletion.query.ExecSQLReturning(2);
        }
        deletion.transaction.Commit();
    });
}

struct ArchivedRun {
    double seconds = 0;
    qint64 rows = 0;
    long peakKb = 0;
};

// As the deletion will run it: the host's columns and the archive once its transaction has
// begun, the archiving loops, the archive completed, then the host's commit. The place to time
// the window's own deletion once it archives.
ArchivedRun ArchivedDeletion(const QString& database, const Range& range, const QString& archive) {
    QFile::remove(archive);
    Deletion deletion(database);
    const long before = ResidentKb(getpid());
    PeakSampler sampler(getpid());
    ArchivedRun run;
    run.seconds = Seconds([&] {
        const HostColumns columns = HostColumns::Read(deletion.query);
        DeletionArchive archived(archive, columns);
        const ArchivingDeletion loops(range.first, range.last, columns);
        const auto told = [](qint64 /*rows*/) {};
        const ArchivingDeletion::Figures items = loops.DeleteItems(deletion.query, archived, told);
        const ArchivingDeletion::Figures transfers =
            loops.DeleteTransfers(deletion.query, archived, told);
        run.rows = archived.Rows();
        archived.Complete({Clock::Now(), database, QStringLiteral("SYSDBA"), range.first,
                           range.last, items.Deleted, items.PaySums, transfers.Deleted});
        deletion.transaction.Commit();
    });
    run.peakKb = sampler.Stop() - before;
    return run;
}

double Restore(const QString& database, const QString& archive) {
    return Seconds([&] {
        ArchiveReader reader(archive);
        TIBDatabase connection(nullptr);
        TIBTransaction transaction(nullptr);
        TIBQuery query(nullptr);
        RunCancellation cancellation;
        Silent progress;
        ArchiveRestore(connection, transaction, query, {database, QStringLiteral("SYSDBA"), {}})
            .Restore(reader, cancellation, progress);
    });
}

} // namespace

// The two deletions take turns on fresh copies, so that a machine busy for a while weighs on
// both alike; the restore goes back into the last archived copy.
ArchiveFigures TimeArchive(const QString& sample, const QString& work, const Range& month,
                           const Range& range) {
    const QString copy = work + QStringLiteral("/archive-host.fdb");
    const QString archive = work + QStringLiteral("/archive.fdb");
    std::vector<double> plain;
    std::vector<double> archived;
    ArchiveFigures figures;
    CopyFresh(sample, copy);
    figures.monthPeakKb = ArchivedDeletion(copy, month, archive).peakKb;
    for (int i = 0; i < FreshCopies; ++i) {
        CopyFresh(sample, copy);
        plain.push_back(PlainDeletion(copy, range));
        CopyFresh(sample, copy);
        const ArchivedRun run = ArchivedDeletion(copy, range, archive);
        archived.push_back(run.seconds);
        figures.rows = run.rows;
        figures.rangePeakKb = std::max(figures.rangePeakKb, run.peakKb);
    }
    figures.plainSeconds = Median(plain);
    figures.archivedSeconds = Median(archived);
    figures.archiveBytes = QFileInfo(archive).size();
    figures.restoreSeconds = Restore(copy, archive);
    QFile::remove(archive);
    return figures;
}

} // namespace bench
