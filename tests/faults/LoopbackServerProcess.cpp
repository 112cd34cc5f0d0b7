#include "tests/faults/LoopbackServerProcess.h"

#include "tests/faults/ProjectTool.h"
#include "tests/support/TestConfig.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <stdexcept>

namespace {

constexpr int GoneWithinMs = 10'000;

// tools/fbserver for the state folder the tests read.
QProcessEnvironment ServerEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FBSERVER_STATE_DIR"),
                       QString::fromUtf8(testconfig::ServerStateDir));
    return environment;
}

pid_t RunningServer() {
    QString status;
    try {
        status = RunProjectTool(QStringLiteral("fbserver"), {QStringLiteral("status")},
                                ServerEnvironment());
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(std::string("the loopback server does not run: start it with "
                                             "tools/fbserver start\n") +
                                 error.what());
    }
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("running \\(pid (\\d+)\\), port \\d+ answers"))
            .match(status);
    if (!match.hasMatch())
        throw std::runtime_error("the loopback server does not answer: " + status.toStdString());
    return match.captured(1).toInt();
}

} // namespace

LoopbackServerProcess::LoopbackServerProcess() : pid(RunningServer()) {}

LoopbackServerProcess::~LoopbackServerProcess() {
    if (!killed || restarted)
        return;
    try {
        Restart();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "could not start the loopback server again: %s\n", error.what());
    }
}

void LoopbackServerProcess::Kill() {
    if (::kill(pid, SIGKILL) == 0)
        killed = true;
}

void LoopbackServerProcess::WaitGone() const {
    QElapsedTimer waited;
    waited.start();
    while (::kill(pid, 0) == 0 || errno != ESRCH) {
        if (waited.elapsed() > GoneWithinMs)
            throw std::runtime_error("the killed server (pid " + std::to_string(pid) +
                                     ") is still there");
        QThread::msleep(20);
    }
}

void LoopbackServerProcess::Restart() {
    WaitGone();
    RunProjectTool(QStringLiteral("fbserver"), {QStringLiteral("start")}, ServerEnvironment());
    restarted = true;
}
