#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A relay on a loopback port in front of another: what stands between the program and its
// server on a real network. It passes every byte both ways, each chunk a fixed delay after it
// came (none unless asked: a long link), in order, the two ways apart from each other. From
// Freeze() until Thaw() it passes nothing and keeps every connection open, as a network that
// stops answering does. Going, it closes every connection, as a network that drops them.
//
// It counts what goes through: the connections, and each one's round trips, a burst from the
// program answered by a burst from the server.
//
// Its time is the steady clock's, or that of a clock its test sets: a chunk is stamped with
// the time it is taken at and passes once that time has moved on by the delay.
class TcpRelay {
public:
    using Clock = std::chrono::steady_clock;
    using TimeSource = std::function<Clock::time_point()>;

    // One connection through the relay.
    struct Connection {
        int RoundTrips = 0;
        // Opened while another was open: a second connection beside the first.
        bool Beside = false;
        // Neither its program nor the server has closed it.
        bool Open = true;
        // The longest its program took between an answer, as it reached the program, and
        // its next request: a connection held idle while its program waits for something else.
        std::chrono::microseconds LongestPause{};
    };
    // The connections in the order they came.
    struct Traffic {
        std::vector<Connection> Connections;

        int RoundTrips() const;
        int OpenConnections() const;
        // What went through since `earlier`: the connections opened since, and those of
        // `earlier` that have had round trips since, with those alone.
        Traffic Since(const Traffic& earlier) const;
    };

    // Throws std::runtime_error when no port can be had.
    explicit TcpRelay(int targetPort, std::chrono::microseconds delay = {},
                      TimeSource timeSource = {});
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int Port() const { return port; }
    // Any thread.
    void Freeze() { frozen = true; }
    // Passes bytes again; a connection its program gave up meanwhile closes then.
    void Thaw() { frozen = false; }
    // Freezes as a connection opens beside another, before anything of it passes: the network
    // fails as the program opens its second connection.
    void FreezeAtASecondConnection() { freezeBeside = true; }
    bool Frozen() const { return frozen; }
    // The first answer that keeps its program waiting `wait` or longer is passed, and then its
    // connection is dropped: the network fails just after the server has answered.
    void DropAfterSlowAnswer(std::chrono::milliseconds wait) { dropAfter = wait.count(); }
    // Whether it has dropped a connection so.
    bool Dropped() const { return dropped; }
    // Any thread: what has gone through so far.
    Traffic Counted() const;
    // Any thread: the bytes taken in so far, both ways; and how many times the relay has
    // looked at everything, taking and passing what was due.
    std::size_t BytesTaken() const { return bytesTaken; }
    long Rounds() const { return rounds; }

private:
    // Bytes on their way; an empty chunk is the end of its way.
    struct Chunk {
        Clock::time_point due;
        std::string bytes;
    };
    // One way of a connection: what came from `from` and waits to go to `to`.
    struct Way {
        int from = -1;
        int to = -1;
        std::deque<Chunk> waiting;
        // Of the first chunk, when `to` could take no more for now.
        std::size_t sent = 0;
        bool blocked = false;
        // The end has come from `from`, or nothing more is to be read from it.
        bool ended = false;
    };
    // The program's side and the server's side of a connection.
    struct Link {
        Way up;
        Way down;
        // When the program last sent something, whether the server has answered since, and
        // when that answer came.
        Clock::time_point asked;
        bool answered = true;
        std::optional<Clock::time_point> answeredAt;
        std::size_t index = 0;
        bool closed = false;
        // Dropped once the answer that is on its way has been passed.
        bool dropping = false;
    };

    // What the relay's thread waits on: the listening socket first, then each way's source
    // (or, for a way blocked on its receiver, that receiver), with the way it belongs to.
    struct Watch {
        std::vector<pollfd> waiting;
        std::vector<std::pair<Link*, Way*>> readers;
    };

    void Serve();
    Watch Watched(bool passing);
    std::chrono::nanoseconds TimeToWait(bool passing) const;
    void TakeReady(const Watch& watch);
    void PassDue();
    void Accept();
    // Takes what waits on the way's source into its queue.
    void Take(Link& link, Way& way);
    void Asked(Link& link, Clock::time_point now);
    void Answered(Link& link, Way& down, Clock::time_point now);
    // Passes the chunks that are due; false once the connection is to close.
    bool Pass(Way& way, Clock::time_point now);
    void Close(Link& link);
    // The connection is open no more, as its program sees it.
    void Release(const Link& link);
    Clock::time_point NextDue() const;
    Clock::time_point Now() const { return timeSource ? timeSource() : Clock::now(); }

    int targetPort;
    const std::chrono::microseconds delay;
    const TimeSource timeSource;
    std::atomic<std::size_t> bytesTaken{0};
    std::atomic<long> rounds{0};
    int listening = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<bool> frozen{false};
    std::atomic<bool> freezeBeside{false};
    // Milliseconds; negative for never.
    std::atomic<long long> dropAfter{-1};
    std::atomic<bool> dropped{false};
    // The open connections; the relay's thread alone.
    std::list<Link> links;
    mutable std::mutex countGuard;
    Traffic traffic;
    std::thread server;
};
