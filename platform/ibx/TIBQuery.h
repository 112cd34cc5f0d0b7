#pragma once

#include "platform/core/TStrings.h"
#include "platform/ibx/ResultRow.h"

#include <QObject>
#include <QPointer>
#include <ibase.h>
#include <memory>
#include <vector>

class TIBDatabase;
class TIBTransaction;

// A statement on a connection, run in Transaction (or else the connection's default one),
// which it starts when none is open and never ends itself. A select keeps only its first row.
// A select prepared once runs again and again without being prepared anew, until Close.
class TIBQuery : public QObject {
    Q_OBJECT

public:
    explicit TIBQuery(QObject* owner);
    // Frees an open statement; never throws.
    ~TIBQuery() override;
    TIBQuery(const TIBQuery&) = delete;
    TIBQuery& operator=(const TIBQuery&) = delete;

    QPointer<TIBDatabase> Database;
    QPointer<TIBTransaction> Transaction;
    TStrings SQL;

    // Prepares the select of SQL without running it, for Open or OpenSingleton to run.
    void Prepare();
    // Runs the select of SQL (prepared first unless it is) and makes its first row current.
    void Open();
    // Runs the select of SQL (prepared first unless it is), which returns one row at most, and
    // makes that row current: the statement runs and its row comes back in one call to the
    // server. More than one row fails; none leaves every column NULL. It may run again.
    void OpenSingleton();
    // Frees the statement, prepared or open; does nothing when there is none. A failure to
    // prepare or run it frees it too.
    void Close();
    // Runs a statement that returns no rows.
    void ExecSQL();
    // Runs a statement that answers with one row of `columns` integers (a singleton select, or
    // a block with RETURNS that suspends once), in one call to the server as ExecSQL does: the
    // values in their order, NULL as 0.
    std::vector<qint64> ExecSQLReturning(int columns);
    // Whether a statement is prepared or open.
    bool Active() const { return statement != 0; }

    // The named column of the current row (no row: every column reads as NULL).
    TField FieldByName(const QString& name) const;

    // For the connection that closes under it: Close, with a failure dropped unreported.
    void CloseSilently() noexcept;

private:
    TIBTransaction& ReadyTransaction() const;
    void PrepareRow(TIBTransaction& transaction);
    // Prepares the statement unless it is, then runs `run` in the ready transaction; a
    // failure frees the statement.
    template <class Run> void RunPrepared(const Run& run);

    isc_stmt_handle statement = 0;
    // Whether Open left the statement's cursor open, which a statement cannot run again with.
    bool cursorOpen = false;
    // The connection the open statement belongs to, which tracks it while it is open.
    QPointer<TIBDatabase> database;
    std::unique_ptr<ResultRow> row;
};
