/*
 * Runs one SQL statement through the Firebird client's C calls and returns its single row as
 * integers. The constructor prepares the attach parameters; each Run then attaches, lets
 * RunInTransaction execute and commit, does the same for the optional second read, and detaches.
 * Row is the memory the library writes an answer into, and Check turns a failed status vector into
 * an exception, which ends the Run there.
 */
#include "bench/FloorClient.h"

#include <array>
#include <ibase.h>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Status = std::array<ISC_STATUS, ISC_STATUS_LENGTH>;

// An error has 1 in the first element and a nonzero code in the second; 1 followed by 0 is
// success, perhaps with warnings.
void Check(const Status& status) {
    if (status[0] != 1 || status[1] == 0)
        return;
    std::string text;
    std::array<char, 1024> line{};
    const ISC_STATUS* next = status.data();
    // fb_interpret moves next past each message and returns 0 when none is left, so the whole
    // chain is gathered.
    while (fb_interpret(line.data(), line.size(), &next) > 0)
        text += std::string(line.data()) + '\n';
    throw std::runtime_error("floor client: " + text);
}

// Adds one attach parameter: the code, a length byte, the text. SYSDBA gives the code, 6 and six
// letters. The single length byte limits a value to 255 bytes of UTF-8.
void Append(QByteArray& block, char code, const QString& value) {
    const QByteArray bytes = value.toUtf8();
    block.append(code);
    block.append(static_cast<char>(bytes.size()));
    block.append(bytes);
}

// The program's transaction: concurrency, write, wait, with its lock timeout.
const std::array<char, 10> TransactionParameters{isc_tpb_version3,
                                                 isc_tpb_concurrency,
                                                 isc_tpb_write,
                                                 isc_tpb_wait,
                                                 isc_tpb_lock_timeout,
                                                 4,
                                                 20,
                                                 0,
                                                 0,
                                                 0};

// The program's collection: read only, read committed.
const std::array<char, 5> ReadingParameters{isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                            isc_tpb_rec_version, isc_tpb_nowait};

// An output area of `columns` nullable 64-bit integers.
struct Row {
    // The descriptors keep raw pointers into values and nulls, so neither vector may be resized
    // later, and a copied Row would still point into the original.
    explicit Row(int columns)
        : area(static_cast<std::size_t>(XSQLDA_LENGTH(columns)), 0),
          values(static_cast<std::size_t>(columns)), nulls(static_cast<std::size_t>(columns)) {
        Described()->version = SQLDA_VERSION1;
        Described()->sqln = static_cast<ISC_SHORT>(columns);
        Described()->sqld = static_cast<ISC_SHORT>(columns);
        for (int column = 0; column < columns; ++column) {
            XSQLVAR& variable = Described()->sqlvar[column];
            // The added 1 marks the column as nullable, which is why sqlind is set as well.
            variable.sqltype = SQL_INT64 + 1;
            variable.sqllen = sizeof(ISC_INT64);
            variable.sqldata =
                reinterpret_cast<ISC_SCHAR*>(&values[static_cast<std::size_t>(column)]);
            variable.sqlind = &nulls[static_cast<std::size_t>(column)];
        }
    }
    XSQLDA* Described() { return reinterpret_cast<XSQLDA*>(area.data()); }

    std::vector<char> area;
    std::vector<ISC_INT64> values;
    std::vector<ISC_SHORT> nulls;
};

template <std::size_t Size>
void RunInTransaction(isc_db_handle& connection, const std::array<char, Size>& parameters,
                      const QString& statement, Row& row) {
    Status status{};
    isc_tr_handle transaction = 0;
    isc_start_transaction(status.data(), &transaction, 1, &connection,
                          static_cast<unsigned short>(parameters.size()), parameters.data());
    Check(status);
    const QByteArray text = statement.toUtf8();
    // A length of 0 means the text ends at its zero byte. There is no cursor, so a select must
    // yield a single row.
    isc_dsql_exec_immed2(status.data(), &connection, &transaction, 0, text.constData(),
                         SQL_DIALECT_V6, nullptr, row.Described());
    if (status[0] == 1 && status[1] != 0) {
        // The rollback has a status of its own, so that the statement's error survives for Check
        // to throw.
        Status ignored{};
        isc_rollback_transaction(ignored.data(), &transaction);
        Check(status);
    }
    isc_commit_transaction(status.data(), &transaction);
    Check(status);
}

} // namespace

FloorClient::FloorClient(const QString& database, const QString& user, const QString& password)
    : database(database.toUtf8()), parameters(1, static_cast<char>(isc_dpb_version1)) {
    Append(parameters, isc_dpb_user_name, user);
    Append(parameters, isc_dpb_password, password);
}

std::vector<qint64> FloorClient::Run(const QString& statement, int columns,
                                     const QString& thenRead) const {
    Status status{};
    isc_db_handle connection = 0;
    isc_attach_database(status.data(), 0, database.constData(), &connection,
                        static_cast<short>(parameters.size()), parameters.constData());
    Check(status);
    // Detaches when a later step throws. After a successful detach below the handle is 0 and this
    // does nothing.
    const auto detach = std::unique_ptr<isc_db_handle, void (*)(isc_db_handle*)>(
        &connection, [](isc_db_handle* handle) {
            Status ignored{};
            if (*handle != 0)
                isc_detach_database(ignored.data(), handle);
        });
    Row row(columns);
    RunInTransaction(connection, TransactionParameters, statement, row);
    if (!thenRead.isEmpty()) {
        // A separate Row keeps this read from overwriting the answer to be returned; its own value
        // is dropped.
        Row read(1);
        RunInTransaction(connection, ReadingParameters, thenRead, read);
    }
    // Detached explicitly so that a failure is reported, which the guard above would ignore.
    isc_detach_database(status.data(), &connection);
    Check(status);
    return {row.values.begin(), row.values.end()};
}
