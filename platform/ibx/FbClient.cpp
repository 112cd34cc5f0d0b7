/*
 * Loads the Firebird client library with dlopen and wraps its C functions as methods that throw.
 * Load makes the process's one shared instance, and the constructor resolves every function
 * pointer before any method can use it. The wrappers follow one pattern: a zeroed status vector of
 * their own, the library call, then Check, which turns a reported error into an EIBError with
 * text, codes, paths and numbers. A few look at the result before Check, because the library
 * reports the end of data, or nothing to cancel, through status codes too.
 */
#include "platform/ibx/FbClient.h"

#include "platform/ibx/EIBError.h"

#include <QStringList>
#include <dlfcn.h>
#include <memory>
#include <mutex>

namespace {

// Statements are written for dialect 3 (quoted identifiers, BIGINT counts).
constexpr unsigned short SqlDialect = SQL_DIALECT_V6;

// To be called straight after the failed dlopen or dlsym: dlerror hands out its message once, and
// may return null, which becomes an empty text here.
QString LoadFailure(const QString& libraryName) {
    const char* reason = dlerror();
    return QStringLiteral("Не удалось загрузить клиентскую библиотеку %1: %2")
        .arg(libraryName, QString::fromLocal8Bit(reason ? reason : ""));
}

// Calls `visit` with each argument kind of the status vector and what follows it: one value,
// or, for a counted string, its length and then its text. Warnings are left out.
template <class Visit> void ForEachArgument(const StatusVector& status, Visit visit) {
    // The vector is a run of kind and value pairs, a counted string taking three places. With a
    // code, a string, a number and then isc_arg_end, the visits are at 0, 2 and 4, and the walk
    // stops at 6. The size checks keep it inside the array even when no end mark is found.
    std::size_t at = 0;
    while (at + 1 < status.size() && status[at] != isc_arg_end) {
        if (status[at] == isc_arg_warning)
            return;
        if (status[at] == isc_arg_cstring && at + 2 >= status.size())
            return;
        visit(status[at], &status[at + 1]);
        at += status[at] == isc_arg_cstring ? 3 : 2;
    }
}

// The error codes of a status vector.
std::vector<long> ErrorCodes(const StatusVector& status) {
    std::vector<long> codes;
    ForEachArgument(status, [&codes](ISC_STATUS kind, const ISC_STATUS* value) {
        if (kind == isc_arg_gds)
            codes.push_back(static_cast<long>(value[0]));
    });
    return codes;
}

// The status vector's error number and paths, for the advice on what the machine refused.
void AddSystemDetails(const StatusVector& status, EIBError& error) {
    // The texts are copied into QStrings, so the error does not depend on memory the library owns.
    ForEachArgument(status, [&error](ISC_STATUS kind, const ISC_STATUS* value) {
        // The first non-zero error number is kept; later ones do not replace it.
        if (kind == isc_arg_unix && error.OsError == 0)
            error.OsError = static_cast<int>(value[0]);
        const char* text = nullptr;
        if (kind == isc_arg_string || kind == isc_arg_interpreted)
            text = reinterpret_cast<const char*>(value[0]);
        else if (kind == isc_arg_cstring)
            text = reinterpret_cast<const char*>(value[1]);
        if (text == nullptr)
            return;
        // A counted string carries its length in value[0] and need not end in a zero; the other
        // kinds are read up to theirs.
        const QString path = kind == isc_arg_cstring
                                 ? QString::fromUtf8(text, static_cast<qsizetype>(value[0]))
                                 : QString::fromUtf8(text);
        if (path.startsWith(QLatin1Char('/')))
            error.Paths.append(path);
    });
}

// The numbers of the status vector's first error code.
std::vector<long> FirstCodeNumbers(const StatusVector& status) {
    std::vector<long> numbers;
    // Counts the codes met so far, so that numbers belonging to later codes are passed over. Code
    // A, 12, 0, code B, 7 gives 12 and 0.
    int codes = 0;
    ForEachArgument(status, [&numbers, &codes](ISC_STATUS kind, const ISC_STATUS* value) {
        if (kind == isc_arg_gds)
            ++codes;
        else if (kind == isc_arg_number && codes == 1)
            numbers.push_back(static_cast<long>(value[0]));
    });
    return numbers;
}

} // namespace

// Never destroyed: a connection attempt given up may still be in the library as the process
// ends.
FbClient& FbClient::Load() {
    static std::mutex guard;
    static FbClient* instance = nullptr;
    // Held through the load, so threads that come at the same time get one instance. The pointer
    // is set only after the constructor has succeeded; when it throws, the pointer stays null and
    // the next call starts anew.
    const std::scoped_lock lock(guard);
    if (!instance)
        instance = std::make_unique<FbClient>(LibraryName).release();
    return *instance;
}

// The library is never unloaded: it keeps threads and exit handlers of its own.
FbClient::FbClient(const char* name) : libraryName(QString::fromLatin1(name)) {
    // RTLD_NOW makes a library with unresolved symbols fail here and not in the middle of a later
    // call; RTLD_LOCAL keeps its symbols from serving libraries loaded afterwards.
    library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw EIBError(LoadFailure(libraryName));
    // A constructor that throws gets no destructor call, so the library is released here when a
    // function is missing. The error already holds its text by then, so dlclose cannot disturb the
    // dlerror message.
    try {
        Resolve(attachDatabase, "isc_attach_database");
        Resolve(createDatabase, "isc_create_database");
        Resolve(detachDatabase, "isc_detach_database");
        Resolve(dropDatabase, "isc_drop_database");
        Resolve(databaseInfo, "isc_database_info");
        Resolve(startTransaction, "isc_start_transaction");
        Resolve(commitTransaction, "isc_commit_transaction");
        Resolve(rollbackTransaction, "isc_rollback_transaction");
        Resolve(allocateStatement, "isc_dsql_allocate_statement");
        Resolve(prepare, "isc_dsql_prepare");
        Resolve(describe, "isc_dsql_describe");
        Resolve(describeBind, "isc_dsql_describe_bind");
        Resolve(execute, "isc_dsql_execute");
        Resolve(executeSingleton, "isc_dsql_execute2");
        Resolve(fetch, "isc_dsql_fetch");
        Resolve(freeStatement, "isc_dsql_free_statement");
        Resolve(executeImmediate, "isc_dsql_execute_immediate");
        Resolve(executeImmediateReturning, "isc_dsql_exec_immed2");
        Resolve(openBlob, "isc_open_blob2");
        Resolve(getSegment, "isc_get_segment");
        Resolve(createBlob, "isc_create_blob2");
        Resolve(putSegment, "isc_put_segment");
        Resolve(closeBlob, "isc_close_blob");
        Resolve(cancelBlob, "isc_cancel_blob");
        Resolve(cancelOperation, "fb_cancel_operation");
        Resolve(interpret, "fb_interpret");
        Resolve(sqlCode, "isc_sqlcode");
        Resolve(shutdownCallback, "fb_shutdown_callback");
    } catch (const EIBError&) {
        dlclose(library);
        throw;
    }
}

void FbClient::OnShutdownRequest(FB_SHUTDOWN_CALLBACK callback, void* argument) const {
    StatusVector status{};
    // fb_shut_confirmation limits the callback to the stage at which its answer can still stop the
    // shutdown.
    shutdownCallback(status.data(), callback, fb_shut_confirmation, argument);
    Check(status);
}

template <class Function> void FbClient::Resolve(Function& function, const char* name) {
    // Clears any older message, so that LoadFailure reports the one from this dlsym.
    dlerror();
    void* symbol = dlsym(library, name);
    if (!symbol)
        throw EIBError(LoadFailure(libraryName));
    // The target type is deduced from the member, whose type comes from the declaration in
    // ibase.h; the name string must therefore match the member it is resolved into.
    function = reinterpret_cast<Function>(symbol);
}

void FbClient::Check(const StatusVector& status) const {
    // An error is a 1 followed by a non-zero code. A vector holding only warnings has 0 in the
    // second place and passes as success.
    if (status[0] != 1 || status[1] == 0)
        return;
    QStringList lines;
    std::array<char, 1024> line{};
    const ISC_STATUS* next = status.data();
    // Each call writes one line of the message and moves `next` on, until it returns 0. Only this
    // pointer moves; the vector stays whole for the codes and details read from it below.
    while (interpret(line.data(), line.size(), &next) > 0)
        lines.append(QString::fromUtf8(line.data()));
    EIBError error(lines.join(QStringLiteral("\r\n")), sqlCode(status.data()), status[1],
                   ErrorCodes(status));
    AddSystemDetails(status, error);
    error.Numbers = FirstCodeNumbers(status);
    throw error;
}

// Texts are passed with a length of 0: the library reads them up to their terminating zero,
// which QByteArray guarantees, and the narrow length arguments set no limit.
isc_db_handle FbClient::Attach(const QByteArray& databaseName, const QByteArray& parameters) const {
    // The handle must be 0 going in, as the library refuses to attach over one that looks in use.
    // The block's length is narrowed to a short, so it may be at most 32767 bytes.
    StatusVector status{};
    isc_db_handle database = 0;
    attachDatabase(status.data(), 0, databaseName.constData(), &database,
                   static_cast<short>(parameters.size()), parameters.constData());
    Check(status);
    return database;
}

isc_db_handle FbClient::Create(const QByteArray& databaseName, const QByteArray& parameters) const {
    StatusVector status{};
    isc_db_handle database = 0;
    createDatabase(status.data(), 0, databaseName.constData(), &database,
                   static_cast<short>(parameters.size()), parameters.constData(), 0);
    Check(status);
    return database;
}

void FbClient::Detach(isc_db_handle& database) const {
    StatusVector status{};
    // The handle is passed by reference so that the library's reset to 0 reaches the caller. On
    // failure Check throws and the caller still has whatever the library left in it.
    detachDatabase(status.data(), &database);
    Check(status);
}

void FbClient::Drop(isc_db_handle& database) const {
    StatusVector status{};
    dropDatabase(status.data(), &database);
    Check(status);
}

QByteArray FbClient::DatabaseInfo(isc_db_handle& database, const QByteArray& items) const {
    // Ample for the version items, whose answer is a few short texts.
    constexpr short AnswerSize = 1024;
    StatusVector status{};
    QByteArray answer(AnswerSize, '\0');
    databaseInfo(status.data(), &database, static_cast<short>(items.size()), items.constData(),
                 AnswerSize, answer.data());
    Check(status);
    // Returned at its full 1024 bytes, zero-filled after the answer, so the caller must stop at
    // the closing item and not at the array's end.
    return answer;
}

isc_tr_handle FbClient::StartTransaction(isc_db_handle& database,
                                         const QByteArray& parameters) const {
    StatusVector status{};
    isc_tr_handle transaction = 0;
    // A variadic function: after the count of databases, 1, come the handle's address, the block's
    // length and the block. The compiler converts nothing to the expected types there, so the cast
    // to int is needed.
    startTransaction(status.data(), &transaction, 1, &database, static_cast<int>(parameters.size()),
                     parameters.constData());
    Check(status);
    return transaction;
}

void FbClient::Commit(isc_tr_handle& transaction) const {
    StatusVector status{};
    commitTransaction(status.data(), &transaction);
    Check(status);
}

void FbClient::Rollback(isc_tr_handle& transaction) const {
    StatusVector status{};
    rollbackTransaction(status.data(), &transaction);
    Check(status);
}

isc_stmt_handle FbClient::AllocateStatement(isc_db_handle& database) const {
    StatusVector status{};
    isc_stmt_handle statement = 0;
    // Ties the statement to the database only; the transaction comes in with Prepare.
    allocateStatement(status.data(), &database, &statement);
    Check(status);
    return statement;
}

void FbClient::Prepare(isc_tr_handle& transaction, isc_stmt_handle& statement,
                       const QByteArray& sql, XSQLDA* output) const {
    StatusVector status{};
    // `output` receives the column descriptions, as many as it has room for.
    prepare(status.data(), &transaction, &statement, 0, sql.constData(), SqlDialect, output);
    Check(status);
}

// Repeats the column description for a prepared statement. It serves when Prepare found more
// columns (sqld) than the area had places (sqln) and the caller has made a larger one.
void FbClient::Describe(isc_stmt_handle& statement, XSQLDA* output) const {
    StatusVector status{};
    describe(status.data(), &statement, SQLDA_VERSION1, output);
    Check(status);
}

void FbClient::DescribeBind(isc_stmt_handle& statement, XSQLDA* input) const {
    StatusVector status{};
    describeBind(status.data(), &statement, SQLDA_VERSION1, input);
    Check(status);
}

void FbClient::Execute(isc_tr_handle& transaction, isc_stmt_handle& statement,
                       const XSQLDA* input) const {
    StatusVector status{};
    execute(status.data(), &transaction, &statement, SQLDA_VERSION1, input);
    Check(status);
}

bool FbClient::ExecuteSingleton(isc_tr_handle& transaction, isc_stmt_handle& statement,
                                const XSQLDA* input, XSQLDA* output) const {
    StatusVector status{};
    executeSingleton(status.data(), &transaction, &statement, SQLDA_VERSION1, input, output);
    // Tested before Check, which would throw this code as an error although it only means that no
    // row was found.
    if (status[1] == isc_stream_eof)
        return false;
    Check(status);
    return true;
}

bool FbClient::Fetch(isc_stmt_handle& statement, XSQLDA* output) const {
    constexpr ISC_STATUS EndOfCursor = 100;
    StatusVector status{};
    // The end of the cursor comes as the function's return value, so that is compared and not the
    // status vector.
    if (fetch(status.data(), &statement, SQLDA_VERSION1, output) == EndOfCursor)
        return false;
    Check(status);
    return true;
}

void FbClient::FreeStatement(isc_stmt_handle& statement) const {
    StatusVector status{};
    // DSQL_drop frees the statement itself; DSQL_close would only close its cursor.
    freeStatement(status.data(), &statement, DSQL_drop);
    Check(status);
}

void FbClient::ExecuteImmediate(isc_db_handle& database, isc_tr_handle& transaction,
                                const QByteArray& sql) const {
    StatusVector status{};
    executeImmediate(status.data(), &database, &transaction, 0, sql.constData(), SqlDialect,
                     nullptr);
    Check(status);
}

void FbClient::ExecuteImmediate(isc_db_handle& database, isc_tr_handle& transaction,
                                const QByteArray& sql, XSQLDA* output) const {
    StatusVector status{};
    // The null is the input area: the statement takes no parameters, only the answer's columns.
    executeImmediateReturning(status.data(), &database, &transaction, 0, sql.constData(),
                              SqlDialect, nullptr, output);
    Check(status);
}

isc_blob_handle FbClient::OpenBlob(isc_db_handle& database, isc_tr_handle& transaction,
                                   ISC_QUAD& id) const {
    StatusVector status{};
    isc_blob_handle blob = 0;
    // No parameter block is passed, so the opening asks for no filter or conversion.
    openBlob(status.data(), &database, &transaction, &blob, &id, 0, nullptr);
    Check(status);
    return blob;
}

// A piece longer than the buffer comes in several calls, each reporting isc_segment.
unsigned FbClient::GetSegment(isc_blob_handle& blob, QByteArray& buffer) const {
    StatusVector status{};
    unsigned short length = 0;
    // The buffer may hold at most 65535 bytes: 65536 would be narrowed to 0.
    const ISC_STATUS result = getSegment(status.data(), &blob, &length,
                                         static_cast<unsigned short>(buffer.size()), buffer.data());
    if (result == isc_segstr_eof)
        return 0;
    // isc_segment also stands in the status vector as a code, and Check would throw it. With a
    // buffer of 1000 bytes, a segment of 2500 comes as 1000 and 1000 with isc_segment, then 500
    // with success.
    if (result != isc_segment)
        Check(status);
    return length;
}

isc_blob_handle FbClient::CreateBlob(isc_db_handle& database, isc_tr_handle& transaction,
                                     ISC_QUAD& id, const QByteArray& parameters) const {
    StatusVector status{};
    isc_blob_handle blob = 0;
    // The library writes the new blob's id into `id`, which the caller stores to refer to the blob
    // later.
    createBlob(status.data(), &database, &transaction, &blob, &id,
               static_cast<short>(parameters.size()), parameters.constData());
    Check(status);
    return blob;
}

void FbClient::PutSegment(isc_blob_handle& blob, const char* bytes, unsigned short length) const {
    StatusVector status{};
    putSegment(status.data(), &blob, length, bytes);
    Check(status);
}

void FbClient::CloseBlob(isc_blob_handle& blob) const {
    StatusVector status{};
    // On success the handle becomes 0, which the guard in BlobContent relies on to skip its
    // cancel.
    closeBlob(status.data(), &blob);
    Check(status);
}

void FbClient::CancelBlob(isc_blob_handle& blob) const {
    StatusVector status{};
    cancelBlob(status.data(), &blob);
    Check(status);
}

void FbClient::CancelOperation(isc_db_handle& database, ISC_USHORT option) const {
    StatusVector status{};
    cancelOperation(status.data(), &database, option);
    // The call to be cancelled may end just before the request arrives, so this code is an
    // ordinary outcome.
    if (status[1] == isc_nothing_to_cancel)
        return;
    Check(status);
}
