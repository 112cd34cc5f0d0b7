#include "purge/ConnectDatabase.h"

#include "platform/ibx/EIBError.h"

void JoinComponents(TIBDatabase& database, TIBTransaction& transaction, TIBQuery& query,
                    std::initializer_list<const char*> options) {
    database.DefaultTransaction = &transaction;
    transaction.DefaultDatabase = &database;
    for (const char* option : options)
        transaction.Params.Add(QString::fromLatin1(option));
    query.Database = &database;
    query.Transaction = &transaction;
}

void ConnectDatabase(TIBDatabase& database, const QString& file, const QString& login,
                     const QString& password) {
    if (database.Connected())
        database.SetConnected(false);
    database.DatabaseName = file;
    // Without this, a reused component would keep the earlier login's lines.
    database.Params.Clear();
    database.Params.Add(QStringLiteral("user_name=") + login);
    database.Params.Add(QStringLiteral("password=") + password);
    database.SetConnected(true);
}

void NamingTheDatabase(const TIBDatabase& database, const std::function<void()>& work) {
    try {
        work();
    } catch (EIBError& failure) {
        if (failure.DatabaseName.isEmpty())
            failure.DatabaseName = database.DatabaseName;
        throw;
    }
}
