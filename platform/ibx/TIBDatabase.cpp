#include "platform/ibx/TIBDatabase.h"

#include "platform/ibx/ConnectionAttempt.h"
#include "platform/ibx/EIBError.h"
#include "platform/ibx/FbClient.h"
#include "platform/ibx/TIBQuery.h"
#include "platform/ibx/TIBTransaction.h"

#include <algorithm>
#include <limits>

namespace {

void AppendItem(QByteArray& block, char code, const QString& name, const QString& value) {
    const QByteArray bytes = value.toUtf8();
    if (bytes.size() > std::numeric_limits<unsigned char>::max())
        throw EIBError(
            QStringLiteral("Слишком длинное значение параметра подключения %1").arg(name));
    block.append(code);
    block.append(static_cast<char>(bytes.size()));
    block.append(bytes);
}

// The file name and the login are UTF-8, as the utf8_filename flag tells the client library
// (without it the library would convert them from the locale's encoding). Empty values are
// sent as they are: the server, not this side, judges the login.
QByteArray ParameterBlock(const TStrings& params) {
    QByteArray block(1, static_cast<char>(isc_dpb_version1));
    block.append(static_cast<char>(isc_dpb_utf8_filename));
    block.append('\0');
    const QString user = QStringLiteral("user_name");
    const QString password = QStringLiteral("password");
    AppendItem(block, isc_dpb_user_name, user, params.Values(user));
    AppendItem(block, isc_dpb_password, password, params.Values(password));
    // The library's own bound, later than the component's, lets an opening that was given up
    // end by itself.
    constexpr unsigned LibraryTimeoutSeconds = TIBDatabase::ConnectTimeoutSeconds + 5;
    block.append(static_cast<char>(isc_dpb_connect_timeout));
    block.append(static_cast<char>(4));
    // Four bytes, least significant first.
    for (unsigned shift = 0; shift < 32; shift += 8)
        block.append(static_cast<char>((LibraryTimeoutSeconds >> shift) & 0xFFU));
    return block;
}

// The creation's own items after the login's.
QByteArray CreationBlock(const TStrings& params) {
    QByteArray block = ParameterBlock(params);
    block.append(static_cast<char>(isc_dpb_sql_dialect)).append('\1').append('\3');
    block.append(static_cast<char>(isc_dpb_force_write)).append('\1').append('\0');
    block.append(static_cast<char>(isc_dpb_no_reserve)).append('\1').append('\1');
    return block;
}

// The value of `item` in an answer of isc_database_info: each item's code, its length in two
// bytes (low byte first) and its value, up to isc_info_end. None when the server did not give
// it; the lengths are checked against the bytes there are, as the answer comes from outside.
std::optional<QByteArray> InfoValue(const QByteArray& answer, char item) {
    qsizetype at = 0;
    while (at + 3 <= answer.size() && answer[at] != static_cast<char>(isc_info_end) &&
           answer[at] != static_cast<char>(isc_info_truncated)) {
        const qsizetype length = static_cast<unsigned char>(answer[at + 1]) |
                                 static_cast<unsigned char>(answer[at + 2]) << 8;
        if (at + 3 + length > answer.size())
            return std::nullopt;
        if (answer[at] == item)
            return answer.mid(at + 3, length);
        at += 3 + length;
    }
    return std::nullopt;
}

// An integer of up to eight bytes, least significant first; 0 when there is none.
qint64 InfoInteger(const std::optional<QByteArray>& value) {
    if (!value || value->size() > 8)
        return 0;
    quint64 number = 0;
    for (qsizetype at = value->size() - 1; at >= 0; --at)
        number = number << 8 | static_cast<unsigned char>(value->at(at));
    return static_cast<qint64>(number);
}

template <class Item> void Remove(std::vector<QPointer<Item>>& items, Item* item) {
    items.erase(std::remove(items.begin(), items.end(), item), items.end());
}

// On a copy of the list, which ending an item changes; an item already gone is skipped.
template <class Item, class Action>
void ForEachLeft(const std::vector<QPointer<Item>>& items, Action action) {
    for (const QPointer<Item>& item : std::vector(items)) {
        if (item)
            action(*item);
    }
}

} // namespace

TIBDatabase::TIBDatabase(QObject* owner) : QObject(owner), client(FbClient::Load()) {}

TIBDatabase::~TIBDatabase() {
    if (!Connected())
        return;
    CloseQueries();
    ForEachLeft(openTransactions,
                [](TIBTransaction& transaction) { transaction.RollbackSilently(); });
    DetachSilently();
}

bool TIBDatabase::NamesServer(const QString& databaseName) {
    const qsizetype colon = databaseName.indexOf(QLatin1Char(':'));
    return colon > 0 && colon < databaseName.size() - 1;
}

void TIBDatabase::SetConnected(bool connected) {
    if (connected == Connected())
        return;
    if (connected)
        Attach();
    else
        Detach();
}

// A name the library would misread or refuse without naming it is refused before it is asked.
void TIBDatabase::CheckName(const QByteArray& name) const {
    QString refusal;
    // The library reads the name up to its first zero: what followed would be dropped
    // silently and another file opened than the one the user sees.
    if (DatabaseName.contains(QChar(0)))
        refusal = QStringLiteral("Путь к базе данных содержит нулевой символ");
    // Beyond it the library says in English alone that a string is too long.
    else if (name.size() > MaxNameBytes)
        refusal = QStringLiteral("Путь к базе данных слишком длинный: %1 байт, а Firebird "
                                 "принимает не больше %2.\nПроверьте путь к базе данных в "
                                 "настройках.")
                      .arg(name.size())
                      .arg(MaxNameBytes);
    if (refusal.isEmpty())
        return;
    EIBError failure(refusal);
    failure.DatabaseName = DatabaseName;
    throw failure;
}

void TIBDatabase::Attach() {
    const QByteArray name = DatabaseName.toUtf8();
    CheckName(name);
    const auto attempt = ConnectionAttempt::Start(client, name, ParameterBlock(Params));
    {
        const std::scoped_lock lock(stopGuard);
        opening = attempt;
    }
    isc_db_handle attached = 0;
    try {
        attached = attempt->Wait(std::chrono::seconds(ConnectTimeoutSeconds));
    } catch (Exception& error) {
        const std::scoped_lock lock(stopGuard);
        opening.reset();
        if (auto* failure = dynamic_cast<EIBError*>(&error))
            failure->DatabaseName = DatabaseName;
        throw;
    }
    const std::scoped_lock lock(stopGuard);
    opening.reset();
    handle = attached;
}

void TIBDatabase::CreateDatabase() {
    if (Connected())
        throw EIBError(QStringLiteral("База данных уже подключена"));
    if (DatabaseName.contains(QChar(0)))
        throw EIBError(QStringLiteral("Путь к базе данных содержит нулевой символ"));
    try {
        SetHandle(client.Create(DatabaseName.toUtf8(), CreationBlock(Params)));
    } catch (EIBError& error) {
        error.DatabaseName = DatabaseName;
        throw;
    }
}

void TIBDatabase::DropDatabase() {
    if (!Connected())
        throw EIBError(QStringLiteral("База данных не подключена"));
    info.reset();
    CloseQueries();
    ForEachLeft(openTransactions,
                [](TIBTransaction& transaction) { transaction.RollbackSilently(); });
    isc_db_handle dropped = handle;
    client.Drop(dropped);
    SetHandle(0);
}

// One question for all: the version must come first, where FromInfo reads it.
const TIBDatabase::ServerInfo& TIBDatabase::Info() const {
    static const ServerInfo none;
    if (!Connected())
        return none;
    if (!info) {
        // The library only reads the handle it is given.
        isc_db_handle asked = handle;
        const QByteArray answer = client.DatabaseInfo(
            asked, FirebirdVersion::InfoItems() + static_cast<char>(isc_info_attachment_id));
        // The value starts with the number of texts.
        const auto versions = InfoValue(answer, static_cast<char>(isc_info_firebird_version));
        info = ServerInfo{FirebirdVersion::FromInfo(answer),
                          InfoInteger(InfoValue(answer, static_cast<char>(isc_info_attachment_id))),
                          versions && !versions->isEmpty() &&
                              static_cast<unsigned char>(versions->at(0)) > 1};
    }
    return *info;
}

void TIBDatabase::Detach() {
    info.reset();
    CloseQueries();
    EndTransactions();
    // A copy: the library clears what it is given, which a stop may be reading.
    isc_db_handle detached = handle;
    try {
        client.Detach(detached);
    } catch (const Exception&) {
        SetHandle(0);
        throw;
    }
    SetHandle(0);
}

void TIBDatabase::DetachSilently() noexcept {
    info.reset();
    isc_db_handle detached = handle;
    try {
        client.Detach(detached);
    } catch (const Exception&) {
        // Given up all the same.
    }
    SetHandle(0);
}

void TIBDatabase::SetHandle(isc_db_handle value) {
    const std::scoped_lock lock(stopGuard);
    handle = value;
}

void TIBDatabase::CancelOperation() {
    Stop(fb_cancel_raise);
}

void TIBDatabase::AbortConnection() {
    Stop(fb_cancel_abort);
}

void TIBDatabase::Stop(ISC_USHORT option) {
    const std::scoped_lock lock(stopGuard);
    if (opening)
        opening->GiveUp();
    else if (handle != 0)
        client.CancelOperation(handle, option);
}

void TIBDatabase::DisableCancel() {
    const std::scoped_lock lock(stopGuard);
    if (handle != 0)
        client.CancelOperation(handle, fb_cancel_disable);
}

void TIBDatabase::CloseQueries() noexcept {
    ForEachLeft(openQueries, [](TIBQuery& query) { query.CloseSilently(); });
}

void TIBDatabase::EndTransactions() noexcept {
    ForEachLeft(openTransactions, [](TIBTransaction& transaction) { transaction.EndSilently(); });
}

void TIBDatabase::TransactionStarted(TIBTransaction* transaction) {
    openTransactions.push_back(transaction);
}

void TIBDatabase::TransactionEnded(TIBTransaction* transaction) {
    Remove(openTransactions, transaction);
}

void TIBDatabase::QueryOpened(TIBQuery* query) {
    openQueries.push_back(query);
}

void TIBDatabase::QueryClosed(TIBQuery* query) {
    Remove(openQueries, query);
}
