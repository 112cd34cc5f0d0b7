#pragma once

#include <QString>
#include <future>
#include <thread>

// A gate the deletion stops at before it deletes one row, until the test opens it: a trigger of
// the test's own on the row's table that spins while a sequence stands at 0. The deletion waits
// for no row another client holds, which it keeps at once instead; a sequence, unlike a row,
// every connection sees move the moment it moves, whatever its transaction. A gate left closed
// opens by itself after a bound, so that a test that forgets it fails instead of hanging.
class DeletionGate {
public:
    DeletionGate(const QString& databaseName, const QString& table, qint64 id,
                 const QString& user = QStringLiteral("SYSDBA"),
                 const QString& password = QString());
    DeletionGate(const DeletionGate&) = delete;
    DeletionGate& operator=(const DeletionGate&) = delete;
    ~DeletionGate();

    // From a connection of its own, at once; once only.
    void Open();

    static constexpr int BoundSeconds = 30;

private:
    void Move() const;

    QString databaseName;
    QString user;
    QString password;
    QString sequence;
    std::promise<void> opened;
    bool open = false;
    std::thread opener;
};
