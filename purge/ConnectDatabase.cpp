#include "purge/ConnectDatabase.h"

#include "platform/ibx/EIBError.h"

void ConnectDatabase(TIBDatabase& database, const QString& file, const QString& login,
                     const QString& password) {
    if (database.Connected())
        database.SetConnected(false);
    database.DatabaseName = file;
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
