// A termination signal ends the program at any moment: before an event loop runs, at once, as
// it ends any program; once one runs, as a request the loop takes, the program ending the
// ordinary way.
#include "app/TerminationRequest.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class TerminationRequestTest : public testing::TestWithParam<int> {};

TEST_P(TerminationRequestTest, BeforeAnEventLoopRunsTheSignalEndsTheProgramAtOnce) {
    EXPECT_EXIT(
        {
            TerminationRequest request([] { _exit(3); });
            // As the program starts: the client library loaded, and asked for the engine's
            // signals.
            request.ClaimFromEngine();
            raise(GetParam());
            // What a start-up that waits in a call would come to, had the signal not ended it.
            QCoreApplication::processEvents();
            _exit(0);
        },
        testing::KilledBySignal(GetParam()), "");
}

TEST_P(TerminationRequestTest, OnceAnEventLoopRunsTheSignalIsARequestItTakes) {
    bool requested = false;
    const TerminationRequest request([&requested] { requested = true; });
    QCoreApplication::processEvents();
    raise(GetParam());
    // A hang guard only: the request is in the loop's queue already.
    const QDeadlineTimer guard(std::chrono::minutes(1));
    while (!requested && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_TRUE(requested);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationRequestTest, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM  ? "Term"
                                                : info.param == SIGINT ? "Int"
                                                                       : "Hup");
                         });

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
