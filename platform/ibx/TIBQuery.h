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

    // Runs the select of SQL and makes its first row current.
    void Open();
    // Frees the open statement; does nothing when none is open.
    void Close();
    // Runs a statement that returns no rows.
    void ExecSQL();
    // Runs a statement that answers with one row of `columns` integers (a singleton select, or
    // a block with RETURNS that suspends once), in one call to the server as ExecSQL does: the
    // values in their order, NULL as 0.
    std::vector<qint64> ExecSQLReturning(int columns);
    bool Active() const { return statement != 0; }

    // The named column of the current row (no row: every column reads as NULL).
    TField FieldByName(const QString& name) const;

    // For the connection that closes under it: Close, with a failure dropped unreported.
    void CloseSilently() noexcept;

private:
    TIBTransaction& ReadyTransaction() const;
    void PrepareAndFetch(TIBTransaction& transaction);

    isc_stmt_handle statement = 0;
    // The connection the open statement belongs to, which tracks it while it is open.
    QPointer<TIBDatabase> database;
    std::unique_ptr<ResultRow> row;
};
