#include "bench/BenchConnection.h"

#include "purge/ConnectDatabase.h"

namespace bench {

BenchConnection::BenchConnection(const QString& database,
                                 std::initializer_list<const char*> options) {
    Database.DefaultTransaction = &Transaction;
    Transaction.DefaultDatabase = &Database;
    for (const char* option : options)
        Transaction.Params.Add(QString::fromLatin1(option));
    Query.Database = &Database;
    Query.Transaction = &Transaction;
    ConnectDatabase(Database, database, QStringLiteral("SYSDBA"), QString());
}

} // namespace bench
