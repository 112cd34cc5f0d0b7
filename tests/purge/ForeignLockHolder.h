#pragma once

#include <QProcess>
#include <QString>

// Another process of the same user that takes the purge lock of a database and holds it until
// it is let go or killed: a run of the program elsewhere, as the lock sees it.
class ForeignLockHolder {
public:
    explicit ForeignLockHolder(const QString& database);
    // Lets go, unless it has already.
    ~ForeignLockHolder();
    ForeignLockHolder(const ForeignLockHolder&) = delete;
    ForeignLockHolder& operator=(const ForeignLockHolder&) = delete;

    // Whether it got the lock; what it was told otherwise.
    bool Holds() const { return holds; }
    const QString& Refusal() const { return refusal; }
    qint64 Pid() const { return pid; }

    // Ends the holder the ordinary way, which lets the lock go.
    void Release();
    // Ends it without a chance to clean up.
    void Kill();

private:
    QProcess process;
    qint64 pid = 0;
    bool holds = false;
    QString refusal;
};
