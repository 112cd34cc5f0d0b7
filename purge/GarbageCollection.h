#pragma once

#include "platform/core/WorkProgress.h"
#include "platform/ibx/TIBDatabase.h"
#include "platform/ibx/TIBQuery.h"
#include "platform/ibx/TIBTransaction.h"
#include "purge/DatabaseLogin.h"
#include "purge/RunCancellation.h"

#include <QString>

// The old versions a committed deletion left of what it deleted, collected before the user is
// told the end, so that no clerk's read pays for them later: a full read of each of the three
// tables, in a read-only transaction of its own begun after the commit, during which the engine
// cleans what it meets, index entries included. Any user may read; nothing else the engine
// offers is open to every user. A transaction that another client began before the deletion
// and still keeps open keeps those versions alive: reading would cost the time and free
// nothing, so the reads are left out, and the program that keeps it is named where the user
// may see it (the engine shows a user only his own connections, the administrator all).
// The reads go on a connection of their own: on the deletion's, the engine took some 75 times
// as long over the same versions (31 s against 0.4 s after six months of the sample, embedded
// and through a server alike).
class GarbageCollection {
public:
    enum class Outcome { Collected, HeldBack, Stopped, Failed };

    static const QString Step;

    explicit GarbageCollection(DatabaseLogin login);
    GarbageCollection(const GarbageCollection&) = delete;
    GarbageCollection& operator=(const GarbageCollection&) = delete;

    // After the deletion numbered `deletion` committed (0 where its server does not tell: the
    // reads go ahead). Never throws a failure of the library's family; the connection is closed
    // again whatever the outcome.
    Outcome Run(qint64 deletion, RunCancellation& cancellation, WorkProgress& progress);

    // Who keeps the versions alive, once HeldBack: "программа P пользователя U с компьютера
    // H", the program and the computer where they are known, or empty where the user may not
    // see the connection.
    QString Holder() const { return holder; }

private:
    Outcome Collect(qint64 deletion, const RunCancellation& cancellation, WorkProgress& progress);
    bool HeldBackBefore(qint64 deletion);
    void ReadHolder(qint64 oldestActive);
    void ReadWhole(const QString& table);

    DatabaseLogin login;
    TIBDatabase database{nullptr};
    TIBTransaction transaction{nullptr};
    TIBQuery query{nullptr};
    QString holder;
};
