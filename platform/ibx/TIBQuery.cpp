/*
 * Runs one SQL statement through the Firebird client library and keeps its result row and
 * parameters between runs. Open, OpenSingleton and a matching ExecSQL go through RunPrepared,
 * which prepares on demand, finds a transaction and frees the statement on failure;
 * ExecSQLReturning and the other path of ExecSQL send the text directly. A non-zero statement
 * handle means prepared, while cursorOpen marks a select being read row by row. Close resets both
 * and unregisters the query from its connection.
 */
#include "platform/ibx/TIBQuery.h"

#include "platform/ibx/EIBError.h"
#include "platform/ibx/FbClient.h"
#include "platform/ibx/TIBDatabase.h"
#include "platform/ibx/TIBTransaction.h"

#include <cstddef>
#include <utility>

TIBQuery::TIBQuery(QObject* owner) : QObject(owner) {}

TIBQuery::~TIBQuery() {
    CloseSilently();
}

// The query's own Transaction wins over the connection's DefaultTransaction. One that is not
// running is started here, so even preparing a statement or counting its parameters can start a
// transaction.
TIBTransaction& TIBQuery::ReadyTransaction() const {
    if (!Database || !Database->Connected())
        throw EIBError(QStringLiteral("База данных не подключена"));
    TIBTransaction* transaction =
        Transaction ? Transaction.data() : Database->DefaultTransaction.data();
    if (!transaction)
        throw EIBError(QStringLiteral("Не задана транзакция запроса"));
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    return *transaction;
}

void TIBQuery::Prepare() {
    if (Active())
        throw EIBError(QStringLiteral("Запрос уже открыт"));
    TIBTransaction& transaction = ReadyTransaction();
    // From here Active() is true, which is what lets CloseSilently below free the handle when the
    // rest of the preparation fails.
    statement = FbClient::Load().AllocateStatement(Database->Handle());
    try {
        PrepareRow(transaction);
    } catch (const Exception&) {
        CloseSilently();
        throw;
    }
}

void TIBQuery::PrepareRow(TIBTransaction& transaction) {
    const FbClient& client = FbClient::Load();
    row = std::make_unique<ResultRow>(TField::BlobSource{Database, &transaction});
    // Kept apart from the public Database, so that Close unregisters from the connection that
    // tracks this statement even if Database was pointed elsewhere meanwhile.
    database = Database;
    database->QueryOpened(this);
    preparedText = SQL.Text();
    client.Prepare(transaction.Handle(), statement, preparedText.toUtf8(), row->Descriptor());
    // When FitColumns answers true, the columns are described again into the refitted descriptor;
    // the buffers are bound only after that, from the final description.
    if (row->FitColumns())
        client.Describe(statement, row->Descriptor());
    row->BindBuffers();
}

ParameterRow& TIBQuery::Input() {
    if (!Active())
        Prepare();
    if (!input) {
        // Built in a local and stored last: if describing throws, input stays null and the next
        // call starts over rather than using a half-described row.
        auto described = std::make_unique<ParameterRow>();
        const FbClient& client = FbClient::Load();
        client.DescribeBind(statement, described->Descriptor());
        if (described->FitParameters())
            client.DescribeBind(statement, described->Descriptor());
        described->Reset();
        input = std::move(described);
    }
    return *input;
}

const XSQLDA* TIBQuery::InputFor(TIBTransaction& transaction) {
    if (!input)
        return nullptr;
    // Blobs are written before each run, in the transaction that runs the statement, which may
    // differ from the one of the run before.
    input->WriteBlobs(*Database, transaction);
    return input->Descriptor();
}

void TIBQuery::RefuseWithoutColumns() const {
    if (row->ColumnCount() == 0)
        throw EIBError(QStringLiteral("Запрос не возвращает строк"));
}

template <class Run> void TIBQuery::RunPrepared(const Run& run) {
    // Checked outside the try block, so a refused second run leaves the open cursor and its
    // current row untouched.
    if (cursorOpen)
        throw EIBError(QStringLiteral("Запрос уже открыт"));
    if (!Active())
        Prepare();
    try {
        // The transaction is looked up for every run, so a prepared statement can run again after
        // the transaction of its last run has ended.
        run(ReadyTransaction());
    } catch (const Exception&) {
        CloseSilently();
        throw;
    }
}

void TIBQuery::Open() {
    RunPrepared([this](TIBTransaction& transaction) {
        RefuseWithoutColumns();
        const FbClient& client = FbClient::Load();
        client.Execute(transaction.Handle(), statement, InputFor(transaction));
        cursorOpen = true;
        // The first row is fetched at once, so Eof() is right straight after Open: an empty result
        // sets Fetched to false and Eof() reads true.
        row->SetFetched(client.Fetch(statement, row->Descriptor()));
    });
}

void TIBQuery::Next() {
    if (!cursorOpen)
        throw EIBError(QStringLiteral("Запрос не открыт"));
    try {
        // Once a fetch has found no row, the && skips the library call, so further calls to Next
        // past the end just keep Eof() true.
        row->SetFetched(row->Fetched() && FbClient::Load().Fetch(statement, row->Descriptor()));
    } catch (const Exception&) {
        CloseSilently();
        throw;
    }
}

bool TIBQuery::Eof() const {
    return !cursorOpen || !row->Fetched();
}

// No cursor is left open, which is why RunPrepared accepts the same statement again. Eof() looks
// at cursorOpen first and so reads true here even with a row current; the fields tell the result.
void TIBQuery::OpenSingleton() {
    RunPrepared([this](TIBTransaction& transaction) {
        RefuseWithoutColumns();
        row->SetFetched(FbClient::Load().ExecuteSingleton(
            transaction.Handle(), statement, InputFor(transaction), row->Descriptor()));
    });
}

void TIBQuery::Close() {
    if (!Active())
        return;
    if (database)
        database->QueryClosed(this);
    database = nullptr;
    row.reset();
    input.reset();
    cursorOpen = false;
    // The handle is zeroed before the library is asked to free it, so the query counts as closed
    // even when FreeStatement throws, and a second Close does nothing.
    isc_stmt_handle open = std::exchange(statement, 0);
    FbClient::Load().FreeStatement(open);
}

void TIBQuery::CloseSilently() noexcept {
    try {
        Close();
    } catch (const Exception&) {
        // The statement goes with its connection.
    }
}

// The prepared statement runs where SQL still holds it and no cursor of it is open; otherwise
// SQL as it stands now, as before a statement could be prepared.
void TIBQuery::ExecSQL() {
    if (Active() && !cursorOpen && SQL.Text() == preparedText) {
        RunPrepared([this](TIBTransaction& transaction) {
            // Thrown inside RunPrepared, so a prepared statement with result columns is freed by
            // this refusal.
            if (row->ColumnCount() > 0)
                throw EIBError(QStringLiteral("Запрос возвращает строки"));
            FbClient::Load().Execute(transaction.Handle(), statement, InputFor(transaction));
        });
        return;
    }
    TIBTransaction& transaction = ReadyTransaction();
    // Neither the prepared statement nor an open cursor is touched on this path; both remain as
    // they were.
    FbClient::Load().ExecuteImmediate(Database->Handle(), transaction.Handle(),
                                      SQL.Text().toUtf8());
}

std::vector<qint64> TIBQuery::ExecSQLReturning(int columns) {
    TIBTransaction& transaction = ReadyTransaction();
    // Allocated in max_align_t units so the XSQLDA is suitably aligned, with the size rounded up:
    // for units of 32 bytes, 200 bytes give (200 + 31) / 32 = 7 units, or 224 bytes.
    std::vector<std::max_align_t> descriptor(
        (XSQLDA_LENGTH(columns) + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
    auto* output = reinterpret_cast<XSQLDA*>(descriptor.data());
    output->version = SQLDA_VERSION1;
    output->sqln = static_cast<ISC_SHORT>(columns);
    output->sqld = static_cast<ISC_SHORT>(columns);
    std::vector<qint64> values(columns);
    std::vector<ISC_SHORT> nulls(columns);
    for (int column = 0; column < columns; ++column) {
        XSQLVAR& var = output->sqlvar[column];
        // The low bit marks the column as nullable, so the NULL flag arrives through sqlind.
        // Values land directly in the vector, which must not be resized before the call returns.
        var.sqltype = SQL_INT64 | 1;
        var.sqllen = sizeof(qint64);
        var.sqlscale = 0;
        var.sqldata = reinterpret_cast<ISC_SCHAR*>(&values[column]);
        var.sqlind = &nulls[column];
    }
    FbClient::Load().ExecuteImmediate(Database->Handle(), transaction.Handle(), SQL.Text().toUtf8(),
                                      output);
    for (int column = 0; column < columns; ++column)
        if (nulls[column] != 0)
            values[column] = 0;
    return values;
}

TField TIBQuery::FieldByName(const QString& name) const {
    if (!row)
        throw EIBError(QStringLiteral("Запрос не открыт"));
    return row->FieldByName(name);
}

int TIBQuery::FieldCount() const {
    return row ? row->ColumnCount() : 0;
}

TField TIBQuery::Fields(int index) const {
    if (!row)
        throw EIBError(QStringLiteral("Запрос не открыт"));
    return row->Field(index);
}

int TIBQuery::ParamCount() {
    return Input().Count();
}

// The TParam returned refers to the parameter row that Close destroys, so it must not be used
// after Close or after a failed run, which closes too.
TParam TIBQuery::Params(int index) {
    ParameterRow& parameters = Input();
    if (index < 0 || index >= parameters.Count())
        throw EIBError(QStringLiteral("Нет параметра с номером %1").arg(index));
    return {parameters, index};
}
