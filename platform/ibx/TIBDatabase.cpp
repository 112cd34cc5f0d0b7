#include "platform/ibx/TIBDatabase.h"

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
    return block;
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

void TIBDatabase::SetConnected(bool connected) {
    if (connected == Connected())
        return;
    if (connected)
        Attach();
    else
        Detach();
}

void TIBDatabase::Attach() {
    // The library reads the name up to its first zero: what followed would be dropped
    // silently and another file opened than the one the user sees.
    if (DatabaseName.contains(QChar(0)))
        throw EIBError(QStringLiteral("Путь к базе данных содержит нулевой символ"));
    handle = client.Attach(DatabaseName.toUtf8(), ParameterBlock(Params));
    try {
        serverVersion =
            FirebirdVersion::FromInfo(client.DatabaseInfo(handle, FirebirdVersion::InfoItems()));
    } catch (const Exception&) {
        // A connection that fails its first question is not kept for the next one.
        DetachSilently();
        throw;
    }
}

void TIBDatabase::Detach() {
    serverVersion.reset();
    CloseQueries();
    EndTransactions();
    try {
        client.Detach(handle);
    } catch (const Exception&) {
        handle = 0;
        throw;
    }
}

void TIBDatabase::DetachSilently() noexcept {
    serverVersion.reset();
    try {
        client.Detach(handle);
    } catch (const Exception&) {
        handle = 0;
    }
}

void TIBDatabase::CancelOperation() {
    if (Connected())
        client.CancelOperation(handle, fb_cancel_raise);
}

void TIBDatabase::AbortConnection() {
    if (Connected())
        client.CancelOperation(handle, fb_cancel_abort);
}

void TIBDatabase::DisableCancel() {
    if (Connected())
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
