#pragma once

#include "platform/core/TStrings.h"
#include "platform/ibx/FirebirdVersion.h"

#include <QObject>
#include <QPointer>
#include <ibase.h>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class ConnectionAttempt;
class FbClient;
class TIBQuery;
class TIBTransaction;

// A connection to a Firebird database. DatabaseName goes to the client library unchanged: a
// local path opens the file with the embedded engine, "host:path" goes to that server. The
// Params lines user_name and password give the login; no character set is sent.
// The connection, its transactions and its queries may be deleted in any order: what refers
// to one that is gone reads null.
class TIBDatabase : public QObject {
    Q_OBJECT

public:
    // Loads the client library; throws EIBError naming it when it cannot be loaded.
    explicit TIBDatabase(QObject* owner);
    // Rolls back and closes whatever is still open; never throws.
    ~TIBDatabase() override;
    TIBDatabase(const TIBDatabase&) = delete;
    TIBDatabase& operator=(const TIBDatabase&) = delete;

    QString DatabaseName;
    TStrings Params;
    // Kept for the form's settings: there is no login dialog, the login comes from Params.
    bool LoginPrompt = false;
    // The transaction of the queries that name none of their own.
    QPointer<TIBTransaction> DefaultTransaction;
    QString ServerType = QStringLiteral("IBServer");

    // Whether the client library reaches `databaseName` through a server ("host:path",
    // "host/port:path") rather than opening the file with the embedded engine: a host name in
    // front of the first colon, as the library reads it. A plain path that the library, lacking
    // the embedded engine, sends to a server on this machine reads as none.
    static bool NamesServer(const QString& databaseName);

    // How long an opening waits for the server to answer before it gives up.
    static constexpr int ConnectTimeoutSeconds = 15;
    // The longest database name, in UTF-8, that the client library takes; a longer one is
    // refused before the library is asked.
    static constexpr qsizetype MaxNameBytes = 65534;

    bool Connected() const { return handle != 0; }
    // Opening attaches with the login of Params, and gives up with EIBError after
    // ConnectTimeoutSeconds without an answer. Closing closes the open queries, ends the
    // open transactions with their default action (a commit that fails is rolled back
    // unreported) and detaches; a failed detach raises EIBError and leaves the component
    // not connected all the same. Setting the current value does nothing.
    void SetConnected(bool connected);
    // Creates the database file DatabaseName in dialect 3, owned by the user_name of Params, and
    // opens it; an existing file is refused with EIBError, never overwritten. Its pages go to
    // the system's cache, not straight to the disk (forced writes off), and are filled whole
    // (no room kept for later versions of rows): whoever needs the file on the disk syncs it
    // once closed. Not while connected.
    void CreateDatabase();
    // Rolls back what is open, closes the connection and removes the database's file; a
    // failure raises EIBError and leaves the connection open.
    void DropDatabase();
    // What the server tells of the open connection is asked once, in one question, the first
    // time one of these three is read while connected: a connection that needs none of them
    // costs no round trip for it. Read on the thread that works on the connection; a question
    // that fails raises EIBError.
    // The version of the Firebird server; none while not connected, and none from a server
    // that does not tell it (InterBase).
    const std::optional<FirebirdVersion>& ServerVersion() const { return Info().Version; }
    // The id the server knows the connection by (CURRENT_CONNECTION, MON$ATTACHMENT_ID); 0
    // while not connected.
    qint64 AttachmentId() const { return Info().AttachmentId; }
    // Whether the connection goes to a server over the network rather than to the embedded
    // engine in this process, as the version answer tells (each network layer adds its own
    // text); false while not connected.
    bool Remote() const { return Info().Remote; }

    // Stops the call that another thread runs on this connection: it fails at once with the
    // engine's "operation was cancelled" (a statement waiting for a locked row included); an
    // opening is given up. With no call running it does nothing. Any thread, at any time.
    void CancelOperation();
    // Closes the connection on this side at once, from another thread: the call that runs
    // there fails, and so does every later one until the connection is closed; the server
    // rolls its transactions back; an opening is given up. For a server or a network that no
    // longer answers. Any thread, at any time.
    void AbortConnection();
    // From now until the connection closes, CancelOperation has no effect, and a stop that
    // came too late to catch its call, which would fail the next one, is dropped.
    void DisableCancel();

    // For the transactions and queries that work on this connection.
    isc_db_handle& Handle() { return handle; }
    void TransactionStarted(TIBTransaction* transaction);
    void TransactionEnded(TIBTransaction* transaction);
    void QueryOpened(TIBQuery* query);
    void QueryClosed(TIBQuery* query);

private:
    struct ServerInfo {
        std::optional<FirebirdVersion> Version;
        qint64 AttachmentId = 0;
        bool Remote = false;
    };
    // What the server tells of the open connection, asked for unless it was.
    const ServerInfo& Info() const;
    void CheckName(const QByteArray& name) const;
    void Attach();
    void Detach();
    // Sets the handle as other threads see it.
    void SetHandle(isc_db_handle value);
    void Stop(ISC_USHORT option);
    // Gives the handle up whether or not the library could detach it.
    void DetachSilently() noexcept;
    void CloseQueries() noexcept;
    void EndTransactions() noexcept;

    FbClient& client;
    isc_db_handle handle = 0;
    // Guards the handle and the opening in progress against a stop from another thread; never
    // held during a call that waits for the server.
    std::mutex stopGuard;
    std::shared_ptr<ConnectionAttempt> opening;
    // Of the open connection, once asked.
    mutable std::optional<ServerInfo> info;
    std::vector<QPointer<TIBTransaction>> openTransactions;
    std::vector<QPointer<TIBQuery>> openQueries;
};
