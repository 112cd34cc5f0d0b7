#pragma once

#include "platform/core/WorkProgress.h"
#include "platform/ibx/TIBDatabase.h"
#include "platform/ibx/TIBQuery.h"
#include "platform/ibx/TIBTransaction.h"
#include "purge/ArchiveReader.h"
#include "purge/DatabaseLogin.h"
#include "purge/RunCancellation.h"

#include <QList>
#include <array>
#include <vector>

// Puts the rows of a deletion's archive back into a host database, reached as any other, on the
// connection components it is given: in one transaction, transfers, then items (an item whose
// parent is in the archive after that one), then payment sums, each with its own ID and every
// column the archive holds. The rows go in calls of many at once, each of which also finds the
// rows of the host that already have their IDs: those are never written over; once every row
// has been looked at, the restore is rolled back and ERestoreCollision says which. Whatever
// fails or is stopped before the commit has ended changes nothing.
class ArchiveRestore {
public:
    struct Rows {
        qint64 Items = 0;
        qint64 PaySums = 0;
        qint64 Transfers = 0;

        bool operator==(const Rows&) const = default;
    };

    // How long a row another client holds is waited for, as the deletion waits.
    static constexpr int LockTimeoutSeconds = 20;
    // Of the rows taken, so many are named for each table.
    static constexpr int TakenNamed = 5;

    // What the archive holds.
    static Rows Held(const ArchiveReader& archive);

    // Wires the components to each other, the transaction with the restore's parameters.
    ArchiveRestore(TIBDatabase& database, TIBTransaction& transaction, TIBQuery& query,
                   DatabaseLogin login);
    ~ArchiveRestore();
    ArchiveRestore(const ArchiveRestore&) = delete;
    ArchiveRestore& operator=(const ArchiveRestore&) = delete;

    // Opens the host, puts the archive's rows back and commits; returns what it put back. A
    // commit whose end the connection lost raises Exception saying that nobody can tell whether
    // it went through.
    Rows Restore(ArchiveReader& archive, RunCancellation& cancellation, WorkProgress& progress);

private:
    struct Taken {
        qint64 Count = 0;
        QList<qint64> First;
    };

    void PutBack(ArchiveReader& archive, PurgedTable table, const RunCancellation& cancellation,
                 WorkProgress& progress);
    void PutBatch(const ArchiveReader& archive, PurgedTable table,
                  const std::vector<std::vector<TField>>& rows, WorkProgress& progress);
    // The call for `rows` rows of the table: the query for the table's full calls, another for
    // its last, shorter one; each prepared once.
    TIBQuery& Batch(const ArchiveReader& archive, PurgedTable table, int rows);
    void Commit(RunCancellation& cancellation);
    [[noreturn]] void RefuseTaken() const;

    TIBDatabase& database;
    TIBTransaction& transaction;
    TIBQuery& query;
    const DatabaseLogin login;
    TIBQuery lastBatch{nullptr};
    // How many rows a full call of the table being put back takes.
    int fullRows = 0;
    std::array<Taken, 3> taken{};
    qint64 done = 0;
    qint64 total = 0;
};
