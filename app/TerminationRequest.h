#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// A request from outside to end the program: SIGTERM from the session, SIGINT, SIGHUP. Once an
// event loop runs, it is handed to the loop, which ends the program the ordinary way (settings
// saved, a running deletion cancelled and rolled back first); before, when there is nothing to
// save or roll back yet, the signal ends the program at once, as it would without this. The
// embedded database engine takes these signals for itself once loaded; it is asked to pass
// them on instead of shutting itself down.
class TerminationRequest : public QObject {
    Q_OBJECT

public:
    explicit TerminationRequest(std::function<void()> onRequest);
    ~TerminationRequest() override;
    TerminationRequest(const TerminationRequest&) = delete;
    TerminationRequest& operator=(const TerminationRequest&) = delete;

    // Takes the signals back from the client library and its engine, once an event loop runs:
    // before the first connection, and again once the engine may have started. Loads the
    // library.
    void ClaimFromEngine();

private:
    static void CatchSignals();
    static void Post();
    static void OnSignal(int signal);
    static int OnEngineShutdown(int reason, int mask, void* argument);

    std::function<void()> onRequest;
    QSocketNotifier* notifier = nullptr;
    bool askedEngine = false;
    bool loopRuns = false;
};
