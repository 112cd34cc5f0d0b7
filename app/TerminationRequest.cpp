#include "app/TerminationRequest.h"

#include "platform/ibx/FbClient.h"

#include <QSocketNotifier>
#include <array>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Written from a signal handler: only write(2) may be used there.
std::array<int, 2> wakeUp{-1, -1};

constexpr std::array terminationSignals{SIGTERM, SIGINT, SIGHUP};

} // namespace

TerminationRequest::TerminationRequest(std::function<void()> onRequest)
    : onRequest(std::move(onRequest)) {
    if (pipe2(wakeUp.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier = new QSocketNotifier(wakeUp[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char drained[16];
        while (read(wakeUp[0], drained, sizeof drained) > 0) {
        }
        this->onRequest();
    });
    CatchSignals();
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
    for (int& end : wakeUp) {
        if (end >= 0)
            close(end);
        end = -1;
    }
}

void TerminationRequest::ClaimFromEngine() const {
    // The engine put its own handlers in place when it started; the program's come back.
    CatchSignals();
    FbClient::Load().OnShutdownRequest(&TerminationRequest::OnEngineShutdown, nullptr);
}

void TerminationRequest::Post() {
    const char byte = 1;
    if (wakeUp[1] >= 0) [[maybe_unused]]
        const auto written = write(wakeUp[1], &byte, 1);
}

void TerminationRequest::OnSignal(int /*signal*/) {
    Post();
}

int TerminationRequest::OnEngineShutdown(int reason, int /*mask*/, void* /*argument*/) {
    if (reason != fb_shutrsn_signal)
        return 0;
    Post();
    // The program ends by itself, closing its connection first.
    return 1;
}
