/*
 * Measures what an action sends through a relay as the difference between two snapshots of the
 * relay's counters. Each snapshot is taken once no connection is open or the settling time has run
 * out, so late closings still count towards the action that caused them. The difference is then
 * summed per connection into separate totals for the work and for what ran beside it.
 */
#include "tests/faults/CountedLink.h"

#include "tests/support/TestServer.h"

#include <QElapsedTimer>
#include <thread>

namespace {

// A watcher's thread is waited for two seconds, and its detach may take a round trip more; a
// busy machine may take far longer, and only what stays open for good reaches the bound.
constexpr qint64 SettleMs = 60'000;

TcpRelay::Traffic Settled(const TcpRelay& relay) {
    QElapsedTimer waited;
    waited.start();
    TcpRelay::Traffic traffic = relay.Counted();
    while (traffic.OpenConnections() > 0 && waited.elapsed() < SettleMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        traffic = relay.Counted();
    }
    // After the time limit this still returns normally, with connections open; During reports
    // those as LeftOpen instead of failing.
    return traffic;
}

} // namespace

CountedLink::CountedLink(std::chrono::microseconds delay) : relay(testserver::Port(), delay) {}

QString CountedLink::ConnectionString(const QString& path) const {
    return QStringLiteral("localhost/%1:%2").arg(relay.Port()).arg(path);
}

CountedLink::ActionTraffic CountedLink::During(const std::function<void()>& action) {
    const TcpRelay::Traffic before = Settled(relay);
    action();
    const TcpRelay::Traffic since = Settled(relay).Since(before);
    ActionTraffic traffic;
    // Each conditional yields the counter itself, so a connection with Beside set and 3 round
    // trips adds 1 and 3 to the Beside totals only.
    for (const TcpRelay::Connection& connection : since.Connections) {
        (connection.Beside ? traffic.BesideConnections : traffic.Connections) += 1;
        (connection.Beside ? traffic.BesideRoundTrips : traffic.RoundTrips) +=
            connection.RoundTrips;
        traffic.LeftOpen += connection.Open ? 1 : 0;
    }
    return traffic;
}

void PrintTo(const CountedLink::ActionTraffic& traffic, std::ostream* out) {
    *out << traffic.Connections << " connection(s), " << traffic.RoundTrips << " round trips";
    if (traffic.BesideConnections > 0)
        *out << "; beside them " << traffic.BesideConnections << " connection(s), "
             << traffic.BesideRoundTrips << " round trips";
    if (traffic.LeftOpen > 0)
        *out << "; " << traffic.LeftOpen << " left open";
}
