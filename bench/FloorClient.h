#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// The fewest round trips the work of an action can take: a connection of its own, one
// statement, the commit and the detach, straight on the client library, nothing asked that
// the work does not need. The bench sets the program's actions beside it.
class FloorClient {
public:
    FloorClient(const QString& database, const QString& user, const QString& password);

    // Runs `statement`, which answers with one row of `columns` integers (a singleton select,
    // or an execute block that returns them), in a transaction of its own, and commits; then,
    // where given, `thenRead`, a select of one integer, in a read-only transaction of its own,
    // as the program's collection reads after its commit. Throws std::runtime_error with the
    // library's text.
    std::vector<qint64> Run(const QString& statement, int columns,
                            const QString& thenRead = QString()) const;

private:
    QByteArray database;
    QByteArray parameters;
};
