/*
 * Kills the running loopback server and starts it again through the fbserver tool, whose status
 * text supplies the process id at construction. A marker file in the state folder is there from
 * just before the kill until the new start has succeeded. If a killed server was not restarted
 * explicitly, the destructor does it.
 */
#include "tests/faults/LoopbackServerProcess.h"

#include "tests/faults/ProjectTool.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace {

// Far beyond what the kernel takes to end a killed process on a busy machine.
constexpr int GoneWithinMs = 120'000;

// tools/fbserver for the server in use and the state folder the tests read.
QProcessEnvironment ServerEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FBSERVER_STATE_DIR"), testserver::StateDir());
    return environment;
}

QString FbServer(const QString& command) {
    return RunProjectTool(QStringLiteral("fbserver"),
                          testserver::EngineArguments() + QStringList{command},
                          ServerEnvironment());
}

pid_t RunningServer() {
    QString status;
    try {
        status = FbServer(QStringLiteral("status"));
    } catch (const std::runtime_error& error) {
        throw std::runtime_error("the loopback server does not run: start it with " +
                                 (QStringList{QStringLiteral("tools/fbserver")} +
                                  testserver::EngineArguments() + QStringList{"start"})
                                     .join(' ')
                                     .toStdString() +
                                 "\n" + error.what());
    }
    // A status holding "running (pid 412), port 3050 answers" yields 412; a server that runs
    // without answering does not match and throws.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("running \\(pid (\\d+)\\), port \\d+ answers"))
            .match(status);
    if (!match.hasMatch())
        throw std::runtime_error("the loopback server does not answer: " + status.toStdString());
    return match.captured(1).toInt();
}

} // namespace

LoopbackServerProcess::LoopbackServerProcess()
    : pid(RunningServer()),
      downOnPurpose(QDir(testserver::StateDir()).filePath(QStringLiteral("down-on-purpose"))) {}

LoopbackServerProcess::~LoopbackServerProcess() {
    if (!killed || restarted)
        return;
    // An exception leaving a destructor would end the whole test program, so a failed start is
    // only reported.
    try {
        Restart();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "could not start the loopback server again: %s\n", error.what());
    }
}

void LoopbackServerProcess::Kill() {
    // Written before the signal, so the server is never down by this kill without its marker; a
    // failed kill takes the marker away again.
    testfiles::Write(downOnPurpose, QByteArray::number(getpid()) + '\n');
    if (::kill(pid, SIGKILL) == 0)
        killed = true;
    else
        QFile::remove(downOnPurpose);
}

void LoopbackServerProcess::WaitGone() const {
    QElapsedTimer waited;
    waited.start();
    // Signal 0 delivers nothing and only asks whether the process exists. ESRCH alone means it is
    // gone; any other error, such as EPERM, keeps the loop waiting.
    while (::kill(pid, 0) == 0 || errno != ESRCH) {
        if (waited.elapsed() > GoneWithinMs)
            throw std::runtime_error("the killed server (pid " + std::to_string(pid) +
                                     ") is still there");
        QThread::msleep(20);
    }
}

void LoopbackServerProcess::Restart() {
    WaitGone();
    FbServer(QStringLiteral("start"));
    // Reached only when neither call above threw; otherwise the marker stays and the destructor
    // tries once more.
    restarted = true;
    QFile::remove(downOnPurpose);
}
