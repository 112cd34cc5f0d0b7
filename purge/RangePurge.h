#pragma once

#include "platform/core/WorkProgress.h"
#include "platform/ibx/TIBDatabase.h"
#include "platform/ibx/TIBQuery.h"
#include "platform/ibx/TIBTransaction.h"
#include "purge/DatabaseLogin.h"
#include "purge/PurgeStatements.h"
#include "purge/RunCancellation.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

class DeletionProgressMonitor;
class DeletionSteps;

// The purge's work on the host database, on the connection components it is given: whether
// the database opens, the counts of what a range would delete, and the deletion. It runs
// wherever its caller puts it (the window's worker thread, the command line), touches no
// screen, and tells its steps and progress to the WorkProgress it is handed.
class RangePurge {
public:
    // How long a statement waits for a row another client keeps locked before it gives up.
    // The server's default is to wait forever, which would leave the user waiting.
    static constexpr int LockTimeoutSeconds = 20;

    struct Counts {
        int Items = 0;
        int Transfers = 0;

        bool operator==(const Counts&) const = default;
    };
    // What a count has learnt so far, kept whatever ends it: whether the database opened, and
    // the counts once read.
    struct PartialCounts {
        bool Opened = false;
        std::optional<int> Items;
        std::optional<int> Transfers;
    };
    // What a committed deletion did, and what the range holds once it has committed.
    struct Deletion {
        // As the loops count them; none where the deletes are separate statements, which count
        // nothing (servers before Firebird 2.5).
        std::optional<Counts> Deleted;
        // Selected rows left where they were, with what depends on them, because another
        // client changed them, held them past the lock timeout or came to refer to them.
        Counts Kept;
        // Read once the deletion had committed, others' rows included; none when that read
        // failed or was stopped, the deletion standing all the same.
        std::optional<Counts> Remaining;
        // Whether that read failed other than by the user's stop, so that a count afresh, on a
        // connection of its own, may still tell them.
        bool CountFailed = false;

        // "Удалено РПО: N, переводов: M. Оставлены …: K." when rows were kept; else empty.
        QString KeptSummary() const;
    };

    // Wires the components to each other, the transaction with the purge's parameters.
    static void Prepare(TIBDatabase& database, TIBTransaction& transaction, TIBQuery& query);

    RangePurge(TIBDatabase& database, TIBTransaction& transaction, TIBQuery& query,
               DatabaseLogin login);
    RangePurge(const RangePurge&) = delete;
    RangePurge& operator=(const RangePurge&) = delete;

    // Whether the database opens and closes again with the login; never throws a failure of
    // the library's family.
    bool TestConnection();
    // Opens the database for a deletion the user has still to confirm, with what the deletion
    // will ask of the server; false, the connection closed, when it cannot be opened. A
    // server's connection stays open for DeleteSelectedRecords, or until the caller closes it;
    // the embedded engine's is closed again, a connection test.
    bool OpenForDeletion();
    // Counts the range; false, with nothing counted, when the database cannot be opened. Its
    // opening is the connection test: none comes before it. Raises what a count raises; a stop
    // leaves the connection closed and nothing open.
    bool CountSelectedRecords(const QDate& first, const QDate& last, RunCancellation& cancellation,
                              WorkProgress& progress, PartialCounts& counted);
    // Deletes the range in one transaction and counts what remains of it once that has
    // committed. `expected` is what the confirmation named, which the progress counts on.
    // What fails or is stopped before the commit has ended deletes nothing; a commit whose
    // end the connection lost raises EDeletionInDoubt. Refuses, before it begins, while
    // another run of the user deletes from the same database (PurgeLock). It works on the
    // connection OpenForDeletion left open, else on one it opens.
    Deletion DeleteSelectedRecords(const QDate& first, const QDate& last, Counts expected,
                                   RunCancellation& cancellation, WorkProgress& progress);

private:
    void Connect();
    bool BeginCounting(const RunCancellation& cancellation);
    void Watch(std::optional<DeletionProgressMonitor>& monitor, DeletionSteps& steps);
    void CloseSilently() noexcept;
    QStringList TablesToReserve(PurgeForm form);
    void StartPurgeTransaction(const QStringList& reserved, WorkProgress& progress);
    Deletion RunDeletes(const QDate& first, const QDate& last, PurgeForm form, DeletionSteps& steps,
                        const RunCancellation& cancellation);
    void Commit(RunCancellation& cancellation);
    void CountCommitted(const QDate& first, const QDate& last, const RunCancellation& cancellation,
                        WorkProgress& progress, Deletion& deletion);

    TIBDatabase& database;
    TIBTransaction& transaction;
    TIBQuery& query;
    const DatabaseLogin login;
    // The counts after a deletion, on the same connection.
    TIBTransaction counting{nullptr};
    TIBQuery counter{nullptr};
};
