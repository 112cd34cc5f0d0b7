#pragma once

#include "platform/core/TStrings.h"

#include <QObject>
#include <QPointer>
#include <ibase.h>

class TIBDatabase;

// A transaction on one connection. Without parameters the server's defaults apply
// (concurrency, wait); each line of Params names one option: read_committed, rec_version,
// nowait, wait, concurrency, write, read, no_auto_undo (no undo log kept in memory: a rollback
// leaves the rows it wrote for the garbage collector), lock_timeout=SECONDS, or lock_write=TABLE
// followed by
// protected or shared, which reserves the table (its name as the engine keeps it) for writing
// from the start: with protected no other transaction writes it until this one ends, and the
// start waits, as a row would, for those that have.
class TIBTransaction : public QObject {
    Q_OBJECT

public:
    enum class TTransactionAction { TACommit, TARollback };

    explicit TIBTransaction(QObject* owner);
    // Rolls back a transaction still open; never throws.
    ~TIBTransaction() override;
    TIBTransaction(const TIBTransaction&) = delete;
    TIBTransaction& operator=(const TIBTransaction&) = delete;

    QPointer<TIBDatabase> DefaultDatabase;
    // How the transaction ends when its connection closes.
    TTransactionAction DefaultAction = TTransactionAction::TACommit;
    TStrings Params;

    bool InTransaction() const { return handle != 0; }
    void StartTransaction();
    // A failed commit leaves the transaction open, so that it can still be rolled back.
    void Commit();
    void Rollback();

    // For the connection that closes under it: ends the transaction with its default action;
    // a commit that fails is rolled back, and whatever still fails is dropped unreported.
    void EndSilently() noexcept;
    // Rolls back unreported; when even that fails the handle is given up, as its connection
    // is going.
    void RollbackSilently() noexcept;
    isc_tr_handle& Handle() { return handle; }

private:
    void Forget();

    isc_tr_handle handle = 0;
    // The connection it was started on, which tracks it while it is open.
    QPointer<TIBDatabase> database;
};
