/*
 * Joins database, transaction and query before opening the connection, so a constructed object is
 * ready for queries.
 */
#include "bench/BenchConnection.h"

#include "purge/ConnectDatabase.h"

namespace bench {

BenchConnection::BenchConnection(const QString& database,
                                 std::initializer_list<const char*> options) {
    JoinComponents(Database, Transaction, Query, options);
    ConnectDatabase(Database, database, QStringLiteral("SYSDBA"), QString());
}

} // namespace bench
