/*
 * Starts and ends one transaction and turns the text lines of Params into the binary parameter
 * block the engine expects. StartTransaction builds the block, obtains the handle and registers
 * with the connection; Commit and Rollback call the library and then Forget, which unregisters.
 * The silent variants serve the destructor and a closing connection, where no exception may
 * escape.
 */
#include "platform/ibx/TIBTransaction.h"

#include "platform/ibx/EIBError.h"
#include "platform/ibx/FbClient.h"
#include "platform/ibx/TIBDatabase.h"

#include <array>
#include <limits>
#include <utility>

namespace {

// Entries must be in lower case, since AppendOption compares them with a lower-cased name.
constexpr std::array<std::pair<const char*, char>, 10> Options{{
    {"read_committed", isc_tpb_read_committed},
    {"rec_version", isc_tpb_rec_version},
    {"nowait", isc_tpb_nowait},
    {"wait", isc_tpb_wait},
    {"concurrency", isc_tpb_concurrency},
    {"write", isc_tpb_write},
    {"read", isc_tpb_read},
    {"protected", isc_tpb_protected},
    {"shared", isc_tpb_shared},
    {"no_auto_undo", isc_tpb_no_auto_undo},
}};

void AppendLockTimeout(QByteArray& block, const QString& line, const QString& value) {
    bool isNumber = false;
    const qint32 seconds = value.toInt(&isNumber);
    if (!isNumber)
        throw EIBError(QStringLiteral("Неверное значение параметра транзакции: %1").arg(line));
    block.append(static_cast<char>(isc_tpb_lock_timeout));
    block.append(static_cast<char>(sizeof seconds));
    // Least significant byte first, whatever the byte order of the machine: 300 is 0x12C and is
    // written as 2C 01 00 00 after the length byte 4.
    for (std::size_t byte = 0; byte < sizeof seconds; ++byte)
        block.append(static_cast<char>((static_cast<quint32>(seconds) >> (8 * byte)) & 0xFF));
}

// The table's name as the engine keeps it (unquoted names in upper case), one length byte.
void AppendReservation(QByteArray& block, const QString& line, const QString& table) {
    const QByteArray name = table.toUtf8();
    // The limit counts UTF-8 bytes, not characters: 128 Cyrillic letters take 256 bytes and are
    // refused, as the length would not fit in its byte.
    if (name.isEmpty() || name.size() > std::numeric_limits<quint8>::max())
        throw EIBError(QStringLiteral("Неверное значение параметра транзакции: %1").arg(line));
    block.append(static_cast<char>(isc_tpb_lock_write));
    block.append(static_cast<char>(name.size()));
    block.append(name);
}

void AppendOption(QByteArray& block, const QString& line) {
    // Only the part before the first "=" is lower-cased; a table name after it keeps its case,
    // apart from trimmed spaces.
    const QString name = line.section(QLatin1Char('='), 0, 0).trimmed().toLower();
    if (name == QLatin1String("lock_timeout")) {
        AppendLockTimeout(block, line, line.section(QLatin1Char('='), 1).trimmed());
        return;
    }
    if (name == QLatin1String("lock_write")) {
        AppendReservation(block, line, line.section(QLatin1Char('='), 1).trimmed());
        return;
    }
    for (const auto& [optionName, code] : Options) {
        // An option from the table takes no value, so "nowait=1" falls through to the error, as
        // does an empty line.
        if (name == QLatin1String(optionName) && !line.contains(QLatin1Char('='))) {
            block.append(code);
            return;
        }
    }
    throw EIBError(QStringLiteral("Неизвестный параметр транзакции: %1").arg(line));
}

// An empty block leaves every choice to the server.
QByteArray ParameterBlock(const TStrings& params) {
    QByteArray block;
    if (params.Count() == 0)
        return block;
    block.append(static_cast<char>(isc_tpb_version3));
    // The order of the lines is kept, because protected or shared applies to the lock_write line
    // before it.
    for (int i = 0; i < params.Count(); ++i)
        AppendOption(block, params[i]);
    return block;
}

} // namespace

TIBTransaction::TIBTransaction(QObject* owner) : QObject(owner) {}

TIBTransaction::~TIBTransaction() {
    RollbackSilently();
}

void TIBTransaction::StartTransaction() {
    if (InTransaction())
        throw EIBError(QStringLiteral("Транзакция уже запущена"));
    if (!DefaultDatabase || !DefaultDatabase->Connected())
        throw EIBError(QStringLiteral("База данных не подключена"));
    // Built before the library is called, so a wrong line in Params throws while nothing has been
    // started.
    const QByteArray block = ParameterBlock(Params);
    handle = FbClient::Load().StartTransaction(DefaultDatabase->Handle(), block);
    // Remembered so that Forget unregisters from this connection even if DefaultDatabase is
    // changed while the transaction runs.
    database = DefaultDatabase;
    database->TransactionStarted(this);
}

void TIBTransaction::Commit() {
    if (!InTransaction())
        throw EIBError(QStringLiteral("Транзакция не запущена"));
    // A failure throws past Forget, so the transaction stays registered with its connection and
    // can still be rolled back.
    FbClient::Load().Commit(handle);
    Forget();
}

void TIBTransaction::Rollback() {
    if (!InTransaction())
        throw EIBError(QStringLiteral("Транзакция не запущена"));
    FbClient::Load().Rollback(handle);
    Forget();
}

void TIBTransaction::EndSilently() noexcept {
    if (InTransaction() && DefaultAction == TTransactionAction::TACommit) {
        try {
            Commit();
            return;
        } catch (const Exception&) {
            // Rolled back below, as a commit that fails while the connection closes is.
        }
    }
    // Reached for TARollback and after a failed commit; with no transaction open it returns at
    // once.
    RollbackSilently();
}

void TIBTransaction::RollbackSilently() noexcept {
    if (!InTransaction())
        return;
    try {
        Rollback();
    } catch (const Exception&) {
        // Forget does not touch the handle, so it is cleared here; otherwise InTransaction() would
        // stay true and StartTransaction would refuse to run again.
        handle = 0;
        Forget();
    }
}

void TIBTransaction::Forget() {
    // Null when the connection object has already been deleted, in which case there is nobody to
    // tell.
    if (database)
        database->TransactionEnded(this);
    database = nullptr;
}
