#pragma once

#include <QString>
#include <atomic>
#include <future>
#include <thread>

// A gate the deletion stops at before it deletes one row, until the test opens it: a trigger of
// the test's own on the row's table that spins while a sequence stands at 0. The deletion waits
// for no row another client holds, which it keeps at once instead; a sequence, unlike a row,
// every connection sees move the moment it moves, whatever its transaction. A gate left closed
// opens by itself after a bound far beyond what a busy machine takes, so that a test that forgets
// it fails instead of hanging; whether it did tells a stop that never came.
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

    // Whether the bound, not the test, opened it.
    bool OpenedByItself() const { return openedByItself; }

    static constexpr int BoundSeconds = 120;

private:
    void Move() const;

    QString databaseName;
    QString user;
    QString password;
    QString sequence;
    std::promise<void> opened;
    bool open = false;
    std::atomic<bool> openedByItself = false;
    std::thread opener;
};
