/*
 * Learns whether the engine keeps a database file to one process by asking the client library for
 * its ServerMode setting. A forked child loads the library, so a hang or crash there does not take
 * this process along. The value comes back through a pipe and counts only if the child then exits
 * with 0; every failure gives no value. The child runs ordinary code after the fork, so Read
 * belongs where the process has a single thread.
 */
#include "platform/ibx/EngineServerMode.h"

#include "platform/ibx/FbClient.h"

#include <QByteArray>
#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <firebird/Interface.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A library that hangs as it loads is not waited for longer.
constexpr int AnswerTimeoutMs = 5000;

// In the child: writes the configured value, empty for none, and ends without running the
// exit handlers of anything loaded.
[[noreturn]] void AnswerFromLibrary(int out) {
    void* library = dlopen(FbClient::LibraryName, RTLD_NOW | RTLD_LOCAL);
    auto* const master =
        library == nullptr
            ? nullptr
            : reinterpret_cast<Firebird::IMaster* (*)()>(dlsym(library, "fb_get_master_interface"));
    if (master == nullptr)
        _exit(1);
    Firebird::IFirebirdConf* config = master()->getConfigManager()->getFirebirdConf();
    const char* value = config->asString(config->getKey("ServerMode"));
    const QByteArray answer(value == nullptr ? "" : value);
    // An empty value writes zero bytes and still counts as written, so the parent gets an empty
    // answer and not a failure.
    const bool written = write(out, answer.constData(), answer.size()) == answer.size();
    _exit(written ? 0 : 1);
}

std::optional<QByteArray> ReadAnswer(int in) {
    QByteArray answer;
    for (;;) {
        pollfd ready{in, POLLIN, 0};
        // The limit starts again with each poll: it bounds the silence, not the whole reading.
        const int polled = poll(&ready, 1, AnswerTimeoutMs);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return std::nullopt;
        char buffer[256];
        const ssize_t got = read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        // End of file comes once every write end is closed, which marks the answer as complete.
        if (got == 0)
            return answer;
        answer.append(buffer, got);
    }
}

bool EndedWell(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What a ServerMode value means, in any case; empty is the engine's default.
std::optional<EngineSharing> SharingOf(const QByteArray& serverMode) {
    const QByteArray mode = serverMode.trimmed().toLower();
    if (mode.isEmpty() || mode == "super" || mode == "threadeddedicated")
        return EngineSharing::Exclusive;
    if (mode == "superclassic" || mode == "threadedshared" || mode == "classic" ||
        mode == "multiprocess")
        return EngineSharing::Shared;
    return std::nullopt;
}

} // namespace

std::optional<EngineSharing> EngineServerMode::Read() {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        // Does not return, so the child never reaches the parent's steps below.
        AnswerFromLibrary(pipeEnds[1]);
    }
    // The parent's own copy of the write end must go, or the read would never see end of file.
    close(pipeEnds[1]);
    if (child < 0) {
        close(pipeEnds[0]);
        return std::nullopt;
    }
    const std::optional<QByteArray> answer = ReadAnswer(pipeEnds[0]);
    close(pipeEnds[0]);
    // The child may still hang in the library; unless it is killed, the wait in EndedWell could
    // block forever.
    if (!answer)
        kill(child, SIGKILL);
    // EndedWell stands first so that the child is reaped even when there is no answer.
    if (!EndedWell(child) || !answer)
        return std::nullopt;
    return SharingOf(*answer);
}
