/*
 * Points the caller's component at the given file and login, then reconnects it.
 */
#include "purge/ConnectDatabase.h"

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
