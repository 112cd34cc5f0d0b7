/*
 * Runs a helper program as a separate process and learns from its first output whether it got the
 * lock. Exactly "held" and a line break means yes; the output is kept as the refusal text in
 * either case. Letting go closes the helper's input and waits up to ten seconds before killing it.
 */
#include "tests/purge/ForeignLockHolder.h"

#include "tests/support/TestConfig.h"

#include <stdexcept>

ForeignLockHolder::ForeignLockHolder(const QString& database) {
    process.start(QString::fromUtf8(testconfig::BinaryDir) +
                      QStringLiteral("/tests/purge/purge_lock_holder"),
                  {database});
    if (!process.waitForStarted())
        throw std::runtime_error("the lock holder did not start");
    pid = process.processId();
    QByteArray said;
    while (!said.contains('\n') && process.state() == QProcess::Running &&
           process.waitForReadyRead(10000))
        said += process.readAllStandardOutput();
    // After a full line this is a mere poll, since a holder keeps running. Without one the process
    // gets up to ten seconds to end, so that the rest of its output can be read.
    process.waitForFinished(said.contains('\n') ? 0 : 10000);
    said += process.readAllStandardOutput();
    holds = said == "held\n";
    refusal = QString::fromUtf8(said);
}

ForeignLockHolder::~ForeignLockHolder() {
    Release();
}

void ForeignLockHolder::Release() {
    if (process.state() == QProcess::NotRunning)
        return;
    process.closeWriteChannel();
    if (!process.waitForFinished(10000))
        Kill();
}

void ForeignLockHolder::Kill() {
    process.kill();
    process.waitForFinished();
}
