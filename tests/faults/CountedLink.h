#pragma once

#include "tests/support/TcpRelay.h"

#include <QString>
#include <chrono>
#include <functional>
#include <ostream>

// The test server as a branch office reaches it: through a relay, `delay` late each way, that
// counts what each action sends over the link. A round trip is what a long link makes the user
// wait for, once each.
class CountedLink {
public:
    // What one action sent over the link.
    struct ActionTraffic {
        // The connections it opened one after another, and their round trips.
        int Connections = 0;
        int RoundTrips = 0;
        // Those opened while another was open (a watcher beside the work), and theirs.
        int BesideConnections = 0;
        int BesideRoundTrips = 0;
        // Still open a while after the action had ended.
        int LeftOpen = 0;
    };

    // Throws std::runtime_error when the test server's port cannot be read.
    explicit CountedLink(std::chrono::microseconds delay = {});

    // How the program names `path`, a database of the test server, through the link.
    QString ConnectionString(const QString& path) const;
    // Runs `action` and counts what it sent, once every connection it opened has closed or
    // a minute has passed.
    ActionTraffic During(const std::function<void()>& action);

private:
    TcpRelay relay;
};

void PrintTo(const CountedLink::ActionTraffic& traffic, std::ostream* out);
