#pragma once

#include "platform/core/TStrings.h"
#include "platform/ibx/ParameterRow.h"
#include "platform/ibx/ResultRow.h"
#include "platform/ibx/TParam.h"

#include <QObject>
#include <QPointer>
#include <ibase.h>
#include <memory>
#include <vector>

class TIBDatabase;
class TIBTransaction;

// A statement on a connection, run in Transaction (or else the connection's default one),
// which it starts when none is open and never ends itself. An open select has one row current
// at a time, the first once opened, the next after each Next. A statement prepared once runs
// again and again without being prepared anew, until Close, each time with the values its
// parameters (the "?" of SQL) hold then.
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

    // Prepares the statement of SQL without running it, for Open, OpenSingleton or ExecSQL to
    // run.
    void Prepare();
    // Runs the select of SQL (prepared first unless it is) and makes its first row current.
    // A statement without result columns is refused before it runs.
    void Open();
    // Makes the next row of the open select current; past the last one, Eof. The rows come
    // from the server as its protocol fetches them, many at a time.
    void Next();
    // Whether the open select has no current row: it returned none, or Next went past the
    // last; true too when nothing is open.
    bool Eof() const;
    // Runs the select of SQL (prepared first unless it is), which returns one row at most, and
    // makes that row current: the statement runs and its row comes back in one call to the
    // server. More than one row fails; none leaves every column NULL. It may run again.
    void OpenSingleton();
    // Frees the statement, prepared or open; does nothing when there is none. A failure to
    // prepare or run it frees it too.
    void Close();
    // Runs a statement that returns no rows: the prepared one with its parameters' values, or,
    // where SQL has changed since or the prepared select is open, SQL as it is, without
    // preparing it.
    void ExecSQL();
    // Runs a statement that answers with one row of `columns` integers (a singleton select, or
    // a block with RETURNS that suspends once), in one call to the server as ExecSQL does: the
    // values in their order, NULL as 0.
    std::vector<qint64> ExecSQLReturning(int columns);
    // Whether a statement is prepared or open.
    bool Active() const { return statement != 0; }

    // The named column of the current row (no row: every column reads as NULL).
    TField FieldByName(const QString& name) const;
    // The result's columns, by their place from 0.
    int FieldCount() const;
    TField Fields(int index) const;

    // The parameters of the statement, prepared first unless it is; each NULL until given a
    // value.
    int ParamCount();
    TParam Params(int index);

    // For the connection that closes under it: Close, with a failure dropped unreported.
    void CloseSilently() noexcept;

private:
    TIBTransaction& ReadyTransaction() const;
    void PrepareRow(TIBTransaction& transaction);
    ParameterRow& Input();
    // The parameters' values to run with, their blobs written; none where nothing was asked of
    // them.
    const XSQLDA* InputFor(TIBTransaction& transaction);
    void RefuseWithoutColumns() const;
    // Prepares the statement unless it is, then runs `run` in the ready transaction; a
    // failure frees the statement.
    template <class Run> void RunPrepared(const Run& run);

    isc_stmt_handle statement = 0;
    // Whether Open left the statement's cursor open, which a statement cannot run again with.
    bool cursorOpen = false;
    // The connection the open statement belongs to, which tracks it while it is open.
    QPointer<TIBDatabase> database;
    std::unique_ptr<ResultRow> row;
    // The text the statement was prepared from.
    QString preparedText;
    // Described once asked for.
    std::unique_ptr<ParameterRow> input;
};
