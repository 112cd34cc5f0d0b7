#pragma once

#include <QString>
#include <atomic>
#include <sys/types.h>

// The process of the loopback test server (tools/fbserver), for a test that kills it in the
// middle of work. Others' tests share that server: one this object killed is started again
// before it goes, whatever failed meanwhile. From the kill until the server serves again its
// state folder holds down-on-purpose, naming this process, so that the watch of the servers
// while the tests run (tools/test-server-watch) leaves it to this object.
class LoopbackServerProcess {
public:
    // The running server; throws std::runtime_error when none runs.
    LoopbackServerProcess();
    ~LoopbackServerProcess();
    LoopbackServerProcess(const LoopbackServerProcess&) = delete;
    LoopbackServerProcess& operator=(const LoopbackServerProcess&) = delete;

    // SIGKILL, as a crash or the out-of-memory killer would end it; callable from any thread.
    void Kill();
    bool Killed() const { return killed; }
    // Waits until the killed process is gone and starts the server again.
    void Restart();

private:
    void WaitGone() const;

    pid_t pid;
    QString downOnPurpose;
    std::atomic<bool> killed{false};
    bool restarted = false;
};
