#pragma once

#include "platform/core/WorkProgress.h"
#include "platform/ibx/TIBDatabase.h"
#include "platform/ibx/TIBQuery.h"
#include "platform/ibx/TIBTransaction.h"
#include "purge/DatabaseLogin.h"
#include "purge/RunCancellation.h"

#include <QDate>
#include <QString>
#include <optional>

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
    };
    // What a count has learnt so far, kept whatever ends it: whether the database opened, and
    // the counts once read.
    struct PartialCounts {
        bool Opened = false;
        std::optional<int> Items;
        std::optional<int> Transfers;
    };

    // What a deletion did: the items and transfers it deleted, where it was asked to tell and
    // the server can (Firebird 3 on), and the counts of the range that remain.
    struct Deletion {
        std::optional<Counts> Deleted;
        Counts Remaining;
    };

    // Wires the components to each other, the transaction with the purge's parameters.
    static void Prepare(TIBDatabase& database, TIBTransaction& transaction, TIBQuery& query);

    RangePurge(TIBDatabase& database, TIBTransaction& transaction, TIBQuery& query,
               DatabaseLogin login);

    // Whether the database opens and closes again with the login; never throws a failure of
    // the library's family.
    bool TestConnection();
    // Counts the range; false, with nothing counted, when the database cannot be opened. Its
    // opening is the connection test: none comes before it. Raises what a count raises; a stop
    // leaves the connection closed and nothing open.
    bool CountSelectedRecords(const QDate& first, const QDate& last, RunCancellation& cancellation,
                              WorkProgress& progress, PartialCounts& counted);
    // Deletes the range and counts what remains of it, in one transaction: all of it or
    // nothing. `expected` is how many items and transfers its progress counts on. Refuses,
    // before it connects, while another run of the user deletes from the same database
    // (PurgeLock).
    // `tellDeleted` reads what it deleted, a statement more.
    Deletion DeleteSelectedRecords(const QDate& first, const QDate& last, qint64 expected,
                                   RunCancellation& cancellation, WorkProgress& progress,
                                   bool tellDeleted = false);

private:
    void Connect();
    int ReadCount(const RunCancellation& cancellation, const QString& statement,
                  const QString& column);
    void RunDeletes(const QDate& first, const QDate& last, DeletionSteps& steps,
                    const RunCancellation& cancellation);
    std::optional<Counts> ReadDeleted();

    TIBDatabase& database;
    TIBTransaction& transaction;
    TIBQuery& query;
    const DatabaseLogin login;
};
