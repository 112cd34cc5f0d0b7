#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <ibase.h>

using StatusVector = std::array<ISC_STATUS, ISC_STATUS_LENGTH>;

// The functions of the Firebird client library, resolved at run time so that the program starts
// (and can say what is missing) on a machine without the library. Each call that fails throws
// EIBError with the library's text; a call that releases a handle sets it to 0 on success.
class FbClient {
public:
    static constexpr const char* LibraryName = "libfbclient.so.2";

    // The process's client library, loaded on the first call; a load that failed is tried
    // again on the next one.
    static FbClient& Load();

    // Loads the named library; throws EIBError naming it when the library or one of its
    // functions cannot be loaded.
    explicit FbClient(const char* libraryName);
    FbClient(const FbClient&) = delete;
    FbClient& operator=(const FbClient&) = delete;

    isc_db_handle Attach(const QByteArray& databaseName, const QByteArray& parameters) const;
    // Creates the database file and attaches to it; an existing file is refused, never
    // overwritten.
    isc_db_handle Create(const QByteArray& databaseName, const QByteArray& parameters) const;
    void Detach(isc_db_handle& database) const;
    // Detaches and removes the database's file.
    void Drop(isc_db_handle& database) const;
    // The server's answer to the information items `items` (isc_database_info), as the
    // library returns it: each item's code, its length in two bytes, its value; then
    // isc_info_end, or isc_info_truncated when the answer did not fit.
    QByteArray DatabaseInfo(isc_db_handle& database, const QByteArray& items) const;

    isc_tr_handle StartTransaction(isc_db_handle& database, const QByteArray& parameters) const;
    void Commit(isc_tr_handle& transaction) const;
    void Rollback(isc_tr_handle& transaction) const;

    isc_stmt_handle AllocateStatement(isc_db_handle& database) const;
    void Prepare(isc_tr_handle& transaction, isc_stmt_handle& statement, const QByteArray& sql,
                 XSQLDA* output) const;
    void Describe(isc_stmt_handle& statement, XSQLDA* output) const;
    // The statement's input parameters, described into `input`.
    void DescribeBind(isc_stmt_handle& statement, XSQLDA* input) const;
    // `input` holds the parameters' values; null for a statement without parameters.
    void Execute(isc_tr_handle& transaction, isc_stmt_handle& statement, const XSQLDA* input) const;
    // Runs a select of one row at most and fetches that row into the output's buffers in the
    // same call (isc_dsql_execute2): one round trip to a server. False when there is no row;
    // more than one row fails.
    bool ExecuteSingleton(isc_tr_handle& transaction, isc_stmt_handle& statement,
                          const XSQLDA* input, XSQLDA* output) const;
    // Fetches the next row into the output's buffers; false when there is none.
    bool Fetch(isc_stmt_handle& statement, XSQLDA* output) const;
    void FreeStatement(isc_stmt_handle& statement) const;
    void ExecuteImmediate(isc_db_handle& database, isc_tr_handle& transaction,
                          const QByteArray& sql) const;
    // The same for a statement that answers with one row, which the library writes into the
    // columns of `output`, described by the caller (isc_dsql_exec_immed2).
    void ExecuteImmediate(isc_db_handle& database, isc_tr_handle& transaction,
                          const QByteArray& sql, XSQLDA* output) const;
    isc_blob_handle OpenBlob(isc_db_handle& database, isc_tr_handle& transaction,
                             ISC_QUAD& id) const;
    // The next piece of the blob into `buffer`: how many bytes it holds, 0 at the end.
    unsigned GetSegment(isc_blob_handle& blob, QByteArray& buffer) const;
    // A new blob; `parameters` is its blob parameter block.
    isc_blob_handle CreateBlob(isc_db_handle& database, isc_tr_handle& transaction, ISC_QUAD& id,
                               const QByteArray& parameters) const;
    // At most 65535 bytes.
    void PutSegment(isc_blob_handle& blob, const char* bytes, unsigned short length) const;
    void CloseBlob(isc_blob_handle& blob) const;
    // Gives a blob up: one being written is dropped.
    void CancelBlob(isc_blob_handle& blob) const;
    // fb_cancel_operation: may be called from any thread while another runs a call on the
    // attachment. A raise when no call runs there has nothing to do and is no failure.
    void CancelOperation(isc_db_handle& database, ISC_USHORT option) const;

    // Asks the library to call `callback` before it shuts itself down on a signal (SIGTERM,
    // SIGINT), so that the program can decide; a non-zero answer cancels the shutdown.
    void OnShutdownRequest(FB_SHUTDOWN_CALLBACK callback, void* argument) const;

private:
    template <class Function> void Resolve(Function& function, const char* name);
    void Check(const StatusVector& status) const;

    QString libraryName;
    void* library = nullptr;
    decltype(&isc_attach_database) attachDatabase = nullptr;
    decltype(&isc_create_database) createDatabase = nullptr;
    decltype(&isc_detach_database) detachDatabase = nullptr;
    decltype(&isc_drop_database) dropDatabase = nullptr;
    decltype(&isc_database_info) databaseInfo = nullptr;
    decltype(&isc_start_transaction) startTransaction = nullptr;
    decltype(&isc_commit_transaction) commitTransaction = nullptr;
    decltype(&isc_rollback_transaction) rollbackTransaction = nullptr;
    decltype(&isc_dsql_allocate_statement) allocateStatement = nullptr;
    decltype(&isc_dsql_prepare) prepare = nullptr;
    decltype(&isc_dsql_describe) describe = nullptr;
    decltype(&isc_dsql_describe_bind) describeBind = nullptr;
    decltype(&isc_dsql_execute) execute = nullptr;
    decltype(&isc_dsql_execute2) executeSingleton = nullptr;
    decltype(&isc_dsql_fetch) fetch = nullptr;
    decltype(&isc_dsql_free_statement) freeStatement = nullptr;
    decltype(&isc_dsql_execute_immediate) executeImmediate = nullptr;
    decltype(&isc_dsql_exec_immed2) executeImmediateReturning = nullptr;
    decltype(&isc_open_blob2) openBlob = nullptr;
    decltype(&isc_get_segment) getSegment = nullptr;
    decltype(&isc_create_blob2) createBlob = nullptr;
    decltype(&isc_put_segment) putSegment = nullptr;
    decltype(&isc_close_blob) closeBlob = nullptr;
    decltype(&isc_cancel_blob) cancelBlob = nullptr;
    decltype(&fb_cancel_operation) cancelOperation = nullptr;
    decltype(&fb_interpret) interpret = nullptr;
    decltype(&fb_shutdown_callback) shutdownCallback = nullptr;
    decltype(&isc_sqlcode) sqlCode = nullptr;
};
