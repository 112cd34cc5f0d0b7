/*
 * Forwards TCP bytes between accepted programs and a target port on one background thread, holding
 * each chunk in a queue until it is due. A round polls the sockets, takes what has arrived,
 * accepts at most one connection, then sends what is due and closes finished links. The links
 * belong to that thread until it is joined; the counts are shared under countGuard, and the
 * controls are atomics. A link finds its counts by an index that stays valid because the list of
 * counted connections only grows.
 */
#include "tests/support/TcpRelay.h"

#include "tests/support/LoopbackSocket.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <numeric>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

int TcpRelay::Traffic::RoundTrips() const {
    return std::accumulate(
        Connections.begin(), Connections.end(), 0,
        [](int total, const Connection& connection) { return total + connection.RoundTrips; });
}

int TcpRelay::Traffic::OpenConnections() const {
    return static_cast<int>(std::count_if(Connections.begin(), Connections.end(),
                                          [](const Connection& c) { return c.Open; }));
}

TcpRelay::Traffic TcpRelay::Traffic::Since(const Traffic& earlier) const {
    Traffic since;
    for (std::size_t index = 0; index < Connections.size(); ++index) {
        Connection connection = Connections[index];
        // The same index is the same connection in both. One with 3 round trips earlier and 5 now
        // is kept with 2; one still at 3 is left out. Later ones are new and kept even with none.
        if (index < earlier.Connections.size()) {
            connection.RoundTrips -= earlier.Connections[index].RoundTrips;
            if (connection.RoundTrips == 0)
                continue;
        }
        since.Connections.push_back(connection);
    }
    return since;
}

TcpRelay::TcpRelay(int targetPort, std::chrono::microseconds delay, TimeSource timeSource)
    : targetPort(targetPort), delay(delay), timeSource(std::move(timeSource)) {
    // Listening before the thread starts means Port() is valid once the constructor returns.
    listening = loopback::Listen(port);
    server = std::thread([this] { Serve(); });
}

TcpRelay::~TcpRelay() {
    // Serve checks the flag once a round, and a poll lasts 20 ms at most. The links may be touched
    // here only after the join.
    stopping = true;
    server.join();
    for (Link& link : links)
        Close(link);
    close(listening);
}

TcpRelay::Traffic TcpRelay::Counted() const {
    const std::scoped_lock lock(countGuard);
    return traffic;
}

// One thread for all, which never waits on a way: each chunk goes when it is due, whatever
// the other way carries meanwhile.
void TcpRelay::Serve() {
    while (!stopping) {
        // Read once, so that the poll set and the steps of this round agree even if Freeze() or
        // Thaw() comes in between.
        const bool passing = !frozen;
        Watch watch = Watched(passing);
        const timespec timeout{0, static_cast<long>(TimeToWait(passing).count())};
        if (ppoll(watch.waiting.data(), watch.waiting.size(), &timeout, nullptr) < 0)
            continue;
        // The watch points into links, so it must be used before PassDue can remove any of them.
        if (passing)
            TakeReady(watch);
        // Done while frozen too: a program still gets its connection, but no bytes.
        if ((watch.waiting.front().revents & POLLIN) != 0)
            Accept();
        if (passing)
            PassDue();
        ++rounds;
    }
}

TcpRelay::Watch TcpRelay::Watched(bool passing) {
    Watch watch;
    watch.waiting.push_back({listening, POLLIN, 0});
    if (!passing)
        return watch;
    for (Link& link : links) {
        for (Way* way : {&link.up, &link.down}) {
            if (!way->ended) {
                watch.waiting.push_back({way->from, POLLIN, 0});
                watch.readers.emplace_back(&link, way);
            }
            if (way->blocked) {
                watch.waiting.push_back({way->to, POLLOUT, 0});
                // An empty pair keeps readers in step with waiting, one place behind because of
                // the listening socket. A receiver with room again only has to wake the poll, as
                // PassDue tries every way.
                watch.readers.emplace_back(nullptr, nullptr);
            }
        }
    }
    return watch;
}

std::chrono::nanoseconds TcpRelay::TimeToWait(bool passing) const {
    // Something due in 5 ms gives 5 ms, something overdue 0, and 60 ms is cut to 20, so the flags
    // and a clock set by the test are looked at again soon.
    constexpr std::chrono::nanoseconds Tick = std::chrono::milliseconds(20);
    if (!passing)
        return Tick;
    return std::clamp(std::chrono::duration_cast<std::chrono::nanoseconds>(NextDue() - Now()),
                      std::chrono::nanoseconds::zero(), Tick);
}

void TcpRelay::TakeReady(const Watch& watch) {
    for (std::size_t index = 0; index < watch.readers.size(); ++index) {
        auto [link, way] = watch.readers[index];
        if (link && !link->closed &&
            (watch.waiting[index + 1].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            Take(*link, *way);
    }
}

// A closed connection is forgotten; what it carried stays counted.
void TcpRelay::PassDue() {
    const auto passing = Now();
    for (Link& link : links) {
        // If the first way asks for the close, the second is not tried, and Close discards what
        // both still hold.
        if (!Pass(link.up, passing) || !Pass(link.down, passing))
            Close(link);
    }
    links.remove_if([](const Link& link) { return link.closed; });
}

void TcpRelay::Accept() {
    const int program = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    if (program < 0)
        return;
    Link link;
    try {
        link.up.to = loopback::Connect(targetPort);
    } catch (const std::runtime_error&) {
        // No server behind: the program sees its connection closed, as a refused one.
        close(program);
        return;
    }
    link.up.from = program;
    link.down.from = link.up.to;
    link.down.to = program;
    link.asked = Now();
    // An end that came before this connection counts as before it.
    for (Link& other : links) {
        if (!other.closed)
            Take(other, other.up);
    }
    {
        // Beside is worked out before the new connection is added, or it would count itself as
        // open.
        const std::scoped_lock lock(countGuard);
        link.index = traffic.Connections.size();
        Connection connection;
        connection.Beside = traffic.OpenConnections() > 0;
        traffic.Connections.push_back(connection);
        // Nothing has been read from the new link yet, and the next round sees the freeze.
        if (connection.Beside && freezeBeside)
            frozen = true;
    }
    links.push_back(std::move(link));
}

// All that waits, and the end if it came with it: a program that closes one connection and
// opens the next must be seen to have closed the first before.
void TcpRelay::Take(Link& link, Way& way) {
    std::array<char, 65536> buffer{};
    while (!way.ended) {
        const ssize_t got = recv(way.from, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN)
            return;
        const auto taken = Now();
        // An end and a failed read are treated alike: an empty chunk queued behind the bytes
        // already taken, so those are sent before the connection closes.
        if (got <= 0) {
            way.ended = true;
            way.waiting.push_back({taken + delay, {}});
            // The program's end counts at once, without the delay; the server's end counts when
            // Close runs.
            if (&way == &link.up)
                Release(link);
            return;
        }
        way.waiting.push_back(
            {taken + delay, std::string(buffer.data(), static_cast<std::size_t>(got))});
        bytesTaken += static_cast<std::size_t>(got);
        if (&way == &link.up)
            Asked(link, taken);
        else
            Answered(link, way, taken);
    }
}

void TcpRelay::Asked(Link& link, Clock::time_point now) {
    // Only the first chunk after an answer is measured. A connection's first request has no
    // answeredAt and is skipped.
    if (link.answered && link.answeredAt) {
        // The answer reached the program one delay after it was taken: taken at 100 ms with a
        // delay of 30 ms, and a request at 180 ms, the pause is 50 ms.
        const auto pause =
            std::chrono::duration_cast<std::chrono::microseconds>(now - *link.answeredAt) - delay;
        const std::scoped_lock lock(countGuard);
        auto& longest = traffic.Connections[link.index].LongestPause;
        longest = std::max(longest, pause);
    }
    link.asked = now;
    link.answered = false;
}

void TcpRelay::Answered(Link& link, Way& down, Clock::time_point now) {
    // Later chunks of the same answer add no round trip, nor does a server that speaks first, as
    // answered starts true.
    if (!link.answered) {
        link.answered = true;
        link.answeredAt = now;
        const std::scoped_lock lock(countGuard);
        ++traffic.Connections[link.index].RoundTrips;
    }
    // The wait runs from the last chunk the program sent: with 500 set, an answer 620 ms after it
    // sets off the drop. Resetting to -1 limits it to one connection.
    const long long drop = dropAfter;
    if (drop >= 0 &&
        std::chrono::duration_cast<std::chrono::milliseconds>(now - link.asked).count() >= drop) {
        dropAfter = -1;
        link.dropping = true;
        // Take has just queued the answer, so this end goes out behind it, and nothing more is
        // read from the server.
        down.ended = true;
        down.waiting.push_back({now + delay, {}});
    }
}

bool TcpRelay::Pass(Way& way, Clock::time_point now) {
    way.blocked = false;
    while (!way.waiting.empty() && way.waiting.front().due <= now) {
        const std::string& bytes = way.waiting.front().bytes;
        if (bytes.empty())
            return false;
        while (way.sent < bytes.size()) {
            const ssize_t sent = send(way.to, bytes.data() + way.sent, bytes.size() - way.sent,
                                      MSG_NOSIGNAL | MSG_DONTWAIT);
            // The chunk stays in front and way.sent keeps the place: with 400 of 1000 bytes gone,
            // the next try sends the other 600.
            if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
                way.blocked = true;
                return true;
            }
            if (sent <= 0)
                return false;
            way.sent += static_cast<std::size_t>(sent);
        }
        way.waiting.pop_front();
        way.sent = 0;
    }
    return true;
}

void TcpRelay::Close(Link& link) {
    if (link.closed)
        return;
    link.closed = true;
    // The two sources are the link's two sockets, each being the other way's receiver, so each is
    // closed once.
    for (const int side : {link.up.from, link.down.from})
        close(side);
    link.up.waiting.clear();
    link.down.waiting.clear();
    if (link.dropping)
        dropped = true;
    Release(link);
}

void TcpRelay::Release(const Link& link) {
    const std::scoped_lock lock(countGuard);
    // May run twice, from Take and later from Close; the second changes nothing.
    traffic.Connections[link.index].Open = false;
}

// A way blocked on its receiver waits for it instead.
TcpRelay::Clock::time_point TcpRelay::NextDue() const {
    // With nothing to pass this stays at the maximum, which TimeToWait cuts to its tick.
    auto next = Clock::time_point::max();
    for (const Link& link : links) {
        for (const Way* way : {&link.up, &link.down}) {
            if (!way->blocked && !way->waiting.empty())
                next = std::min(next, way->waiting.front().due);
        }
    }
    return next;
}
