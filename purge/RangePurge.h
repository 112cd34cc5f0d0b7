#pragma once

#include "platform/core/WorkProgress.h"
#include "platform/ibx/TIBDatabase.h"
#include "platform/ibx/TIBQuery.h"
#include "platform/ibx/TIBTransaction.h"
#include "purge/DatabaseLogin.h"
#include "purge/DeletionArchive.h"
#include "purge/DeletionSnapshot.h"
#include "purge/GarbageCollection.h"
#include "purge/LeftReferences.h"
#include "purge/PurgeStatements.h"
#include "purge/RangeCounts.h"
#include "purge/RunCancellation.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

class AbandonedRunGuard;
class DeletionProgressMonitor;
class DeletionSteps;

// The purge's work on the host database, on the connection components it is given: whether
// the database opens, the counts of what a range would delete, and the deletion. It runs
// wherever its caller puts it (the window's worker thread, the command line), touches no
// screen, and tells its steps and progress to the WorkProgress it is handed. One object serves
// one action: the counts its question names and the deletion that follows the answer.
class RangePurge {
public:
    // How long the separate deletes of an older server wait for others' writers to end before
    // they give up. The server's default is to wait forever, which would leave the user waiting.
    static constexpr int LockTimeoutSeconds = 20;

    using Counts = RangeCounts;
    // What a count has learnt so far, kept whatever ends it: whether the database opened, and
    // why not, and the counts once read.
    struct PartialCounts {
        bool Opened = false;
        // The failure that kept the database from opening.
        std::exception_ptr OpenFailure;
        std::optional<int> Items;
        std::optional<int> Transfers;

        // OpenFailure as the user is told it; empty without one.
        QString OpenFailureText() const;
    };
    // What a committed deletion did, and what the range holds once it has committed.
    struct Deletion {
        // As the loops count them; none where the deletes are separate statements, which count
        // nothing (servers before Firebird 2.5).
        std::optional<Counts> Deleted;
        // The payment sums that went with the deleted items, as the loops count them.
        int DeletedPaySums = 0;
        // Selected rows left where they were, with what depends on them, because another
        // client changed them, held them or came to refer to them.
        Counts Kept;
        // Read once the deletion had committed, others' rows included; none when that read
        // failed or was stopped, the deletion standing all the same.
        std::optional<Counts> Remaining;
        // Whether that read failed other than by the user's stop, so that a count afresh, on a
        // connection of its own, may still tell them.
        bool CountFailed = false;
        // What others came to refer to among the deleted rows while the deletion ran, where the
        // host's keys could not stop them.
        LeftReferences Orphans;
        // What became of collecting the old versions it left, and who kept them alive.
        GarbageCollection::Outcome Collection = GarbageCollection::Outcome::Collected;
        QString CollectionHolder;
        // Where the deleted rows were archived; empty without an archive.
        QString Archive;
    };

    // Wires the components to each other, the transaction with the purge's parameters.
    static void Prepare(TIBDatabase& database, TIBTransaction& transaction, TIBQuery& query);

    RangePurge(TIBDatabase& database, TIBTransaction& transaction, TIBQuery& query,
               DatabaseLogin login);
    RangePurge(const RangePurge&) = delete;
    RangePurge& operator=(const RangePurge&) = delete;

    // Whether the database opens and closes again with the login; never throws a failure of
    // the library's family. Where it does not, `failure`, when given, gets why, as the user is
    // told it.
    bool TestConnection(QString* failure = nullptr);
    // The earliest document date of an item or date of a transfer; none in a database that
    // holds neither, or when the database cannot be opened (`counted` tells). The connection
    // and its transaction stay open for this object's next step, which counts in them.
    std::optional<QDate> EarliestRecordDate(RunCancellation& cancellation, WorkProgress& progress,
                                            PartialCounts& counted);
    // Counts the range; false, with nothing counted, when the database cannot be opened. Its
    // opening is the connection test: none comes before it. Raises what a count raises; a stop
    // leaves the connection closed and nothing open. A connection left open by this object's
    // last step is counted on as it is.
    bool CountSelectedRecords(const QDate& first, const QDate& last, RunCancellation& cancellation,
                              WorkProgress& progress, PartialCounts& counted);
    // The counts a deletion's question names, read at the question: in the transaction that is
    // to delete them, left open on its connection for DeleteSelectedRecords, so that what the
    // user agrees to is what goes. False, the connection closed, when the database cannot be
    // opened.
    bool CountForDeletion(const QDate& first, const QDate& last, RunCancellation& cancellation,
                          WorkProgress& progress, PartialCounts& counted);
    // From now on each deletion first writes every row it deletes into a new archive at
    // `path` (DeletionArchive), complete and on the disk before its commit; one that cannot be
    // written deletes nothing. An empty path writes none.
    void ArchiveInto(const QString& path) { archivePath = path; }
    // The embedded engine keeps every other program from a file it has open: while the user
    // takes his time to answer, the deletion's connection to it is closed again. Through a
    // server it stays. Never throws.
    void LetOthersOpenTheFile() noexcept;
    // Deletes the range in one transaction, counts what remains of it once that has committed,
    // and collects the old versions the deletion left (GarbageCollection). `named` is what the
    // question named, which the progress counts on. Works in the transaction CountForDeletion left
    // open; one it must begin afresh counts first, and when its snapshot holds more rows than
    // named, it deletes nothing and raises ECountsChanged with the new counts, the new transaction
    // kept for the next answer where a server holds it. What fails or is stopped before the commit
    // has ended deletes nothing; a commit whose end the connection lost raises EDeletionInDoubt.
    // Refuses, before it begins, while another run of the user deletes from the same database
    // (PurgeLock).
    Deletion DeleteSelectedRecords(const QDate& first, const QDate& last, Counts named,
                                   RunCancellation& cancellation, WorkProgress& progress);

private:
    // The deletion's transaction, begun and counted for the range.
    struct BegunDeletion {
        QDate First;
        QDate Last;
        PurgeForm Form = PurgeForm::OneItemLoop;
        DeletionSnapshot Snapshot;
    };
    // What the loops answered.
    struct Deletes {
        Deletion Told;
        DeletedKeys Items;
        DeletedKeys Transfers;
    };

    void Connect();
    // Connects, unless this object's last step left the connection open for this one; false,
    // the failure noted, when it cannot.
    bool TryConnect(PartialCounts& counted);
    bool BeginCounting(const RunCancellation& cancellation);
    void Watch(std::optional<DeletionProgressMonitor>& monitor, DeletionSteps& steps);
    void CloseSilently() noexcept;
    // Begins the deletion's transaction and reads its snapshot.
    void BeginDeletion(const QDate& first, const QDate& last, PurgeForm form,
                       const QStringList& reserved, WorkProgress& progress);
    bool HoldsDeletionOf(const QDate& first, const QDate& last) const;
    // Where a server holds the deletion's new transaction it stays for the next answer; else it
    // goes.
    void KeepForTheNextAnswer(AbandonedRunGuard& guard);
    static QStringList TablesToReserve(PurgeForm form);
    void StartPurgeTransaction(const QStringList& reserved, WorkProgress& progress);
    Deletes RunDeletes(const QDate& first, const QDate& last, PurgeForm form, DeletionSteps& steps,
                       const RunCancellation& cancellation);
    // The same into the archive, the two loops in the form that hands every deleted row over.
    Deletes RunArchivingDeletes(const QDate& first, const QDate& last, const HostColumns& columns,
                                DeletionArchive& archive, DeletionSteps& steps,
                                const RunCancellation& cancellation);
    // The host's columns, where the deletion is to be archived.
    std::optional<HostColumns> ArchivedColumns(PurgeForm form);
    void Commit(RunCancellation& cancellation, DeletionArchive* archive);
    void CountCommitted(const QDate& first, const QDate& last, const RunCancellation& cancellation,
                        WorkProgress& progress, const Deletes& deletes, Deletion& deletion);

    TIBDatabase& database;
    TIBTransaction& transaction;
    TIBQuery& query;
    const DatabaseLogin login;
    // The counts after a deletion, on the same connection.
    TIBTransaction counting{nullptr};
    TIBQuery counter{nullptr};
    std::optional<BegunDeletion> begun;
    // The last step left the connection and its transaction open for the next.
    bool leftOpen = false;
    QString archivePath;
};
