#include "app/TerminationRequest.h"

#include "platform/ibx/FbClient.h"

#include <QSocketNotifier>
#include <QTimer>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Read from a signal handler: only write(2) may be used there, on a descriptor that is still
// the pipe's.
std::array<std::atomic<int>, 2> wakeUp{-1, -1};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr std::array terminationSignals{SIGTERM, SIGINT, SIGHUP};

} // namespace

TerminationRequest::TerminationRequest(std::function<void()> onRequest)
    : onRequest(std::move(onRequest)) {
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    wakeUp[0] = ends[0];
    wakeUp[1] = ends[1];
    notifier = new QSocketNotifier(wakeUp[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char drained[16];
        while (read(wakeUp[0], drained, sizeof drained) > 0) {
        }
        this->onRequest();
    });
    // Until an event loop runs, nothing would take a request: the signals end the program as
    // they end any, in whatever call it waits.
    QTimer::singleShot(0, this, [this] {
        loopRuns = true;
        CatchSignals();
    });
}

void TerminationRequest::CatchSignals() {
    struct sigaction action {};
    action.sa_handler = &TerminationRequest::OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : terminationSignals)
        sigaction(signal, &action, nullptr);
}

TerminationRequest::~TerminationRequest() {
    for (const int signal : terminationSignals)
        std::signal(signal, SIG_DFL);
    // Marked closed first: a signal meanwhile must not write to a descriptor reused since.
    for (std::atomic<int>& end : wakeUp) {
        const int closing = end.exchange(-1);
        if (closing >= 0)
            close(closing);
    }
}

void TerminationRequest::ClaimFromEngine() {
    // The client library puts its own handlers in place as it first connects, and the engine
    // as it starts; the program's come back.
    if (loopRuns)
        CatchSignals();
    if (askedEngine)
        return;
    FbClient::Load().OnShutdownRequest(&TerminationRequest::OnEngineShutdown, nullptr);
    askedEngine = true;
}

void TerminationRequest::Post() {
    const char byte = 1;
    const int end = wakeUp[1];
    if (end >= 0) [[maybe_unused]]
        const auto written = write(end, &byte, 1);
}

void TerminationRequest::OnSignal(int /*signal*/) {
    // The code the signal interrupted may be about to read errno.
    const int interrupted = errno;
    Post();
    errno = interrupted;
}

int TerminationRequest::OnEngineShutdown(int reason, int /*mask*/, void* /*argument*/) {
    if (reason != fb_shutrsn_signal)
        return 0;
    Post();
    // The program ends by itself, closing its connection first.
    return 1;
}
