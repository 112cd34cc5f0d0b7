#pragma once

#include "platform/ibx/TIBDatabase.h"
#include "platform/ibx/TIBQuery.h"
#include "platform/ibx/TIBTransaction.h"
#include "tests/support/TestServer.h"

#include <QString>
#include <QTemporaryDir>

// The three components wired as the main window wires them, for one connection of a test.
class IbxConnection {
public:
    IbxConnection();
    IbxConnection(const IbxConnection&) = delete;
    IbxConnection& operator=(const IbxConnection&) = delete;

    // Opens `databaseName` with the given login (embedded: any password does).
    void Open(const QString& databaseName, const QString& user = QStringLiteral("SYSDBA"),
              const QString& password = QString());
    // Runs a select through the query and returns its column `n`; the query is closed again.
    int Integer(const QString& select);
    void Execute(const QString& statement);
    // Opens `databaseName` and checks that the connection read what the server tells of it as
    // it opened, and forgets it as it closes: the server's version (the engine's own version
    // text, ENGINE_VERSION, starts with its numbers), the connection's id (CURRENT_CONNECTION)
    // and whether it goes through the network.
    void ExpectInfoWhileOpen(const QString& databaseName, bool remote,
                             const QString& user = QStringLiteral("SYSDBA"),
                             const QString& password = QString());

    TIBDatabase Database{nullptr};
    TIBTransaction Transaction{nullptr};
    TIBQuery Query{nullptr};
};

// A database file in a temporary folder holding table ITEMS with the ids 1 to 3, opened by path
// with the embedded engine or, owned by the test user, through the test server in use
// (UseServerOf).
class ItemsDatabase {
public:
    explicit ItemsDatabase(Reach reach = Reach::Embedded);
    // The path, or the server's connection string.
    const QString& Name() const { return name; }
    // The rows of ITEMS, counted by isql-fb. The embedded engine of another process cannot open
    // a file this one holds, so no embedded connection of ours may be open then.
    qint64 ItemCountByIsql() const;
    // From now on every commit of a transaction that leaves an ITEMS row with a negative id
    // fails, with the text "commit refused".
    void RefuseCommitsOfNegativeIds() const;

    static constexpr int ItemCount = 3;

private:
    QTemporaryDir folder;
    QString name;
};
