// The relay that stands for a long link: each chunk a fixed time late, in order, each way on
// its own; the round trips and connections counted as a program makes them. Its delays are
// checked on a clock the test sets, so that how late the machine lets anything run changes
// nothing.
#include "tests/support/TcpRelay.h"

#include "tests/support/LoopbackSocket.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Ms = std::chrono::milliseconds;

// A server that answers each chunk with the same bytes, on every connection it accepts.
class EchoServer {
public:
    EchoServer() : listening(loopback::Listen(port)), server([this] { Serve(); }) {}
    ~EchoServer() {
        shutdown(listening, SHUT_RDWR);
        server.join();
        close(listening);
    }
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

    int Port() const { return port; }

private:
    void Serve() {
        std::vector<std::thread> echoes;
        for (int connection; (connection = accept(listening, nullptr, nullptr)) >= 0;) {
            echoes.emplace_back([connection] {
                char buffer[4096];
                for (ssize_t got; (got = recv(connection, buffer, sizeof buffer, 0)) > 0;)
                    send(connection, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL);
                close(connection);
            });
        }
        for (std::thread& echo : echoes)
            echo.join();
    }

    int port = 0;
    int listening;
    std::thread server;
};

// A program's connection through the relay.
class Client {
public:
    explicit Client(const TcpRelay& relay) : socket(loopback::Connect(relay.Port())) {}
    ~Client() { Close(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void Send(const std::string& bytes) const {
        ASSERT_EQ(send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // The next `size` bytes, however they come.
    std::string Receive(std::size_t size) const {
        std::string got;
        char buffer[4096];
        while (got.size() < size) {
            const ssize_t now = recv(socket, buffer, std::min(sizeof buffer, size - got.size()), 0);
            if (now <= 0)
                break;
            got.append(buffer, static_cast<std::size_t>(now));
        }
        return got;
    }
    std::string Ask(const std::string& question) const {
        Send(question);
        return Receive(question.size());
    }
    // What has come and not been received yet, without waiting.
    std::string Waiting() const {
        char buffer[4096];
        const ssize_t now = recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
        return now > 0 ? std::string(buffer, static_cast<std::size_t>(now)) : std::string();
    }
    void Close() {
        if (socket >= 0)
            close(socket);
        socket = -1;
    }

private:
    int socket;
};

// The relay's time, set by the test: it stands where the test puts it.
class SetClock {
public:
    TcpRelay::TimeSource Source() {
        return [this] { return TcpRelay::Clock::time_point(Ms(at)); };
    }
    // Moves the time to `ms` and returns once the relay has looked at everything since, and
    // passed what was due by then.
    void MoveTo(const TcpRelay& relay, long long ms) {
        at = ms;
        const long looked = relay.Rounds();
        while (relay.Rounds() < looked + 2)
            std::this_thread::sleep_for(Ms(1));
    }
    // Whether the relay takes `bytes` in all, each stamped with the time as it stands: within
    // a minute, the bound of a relay that holds back what is due.
    static bool Taken(const TcpRelay& relay, std::size_t bytes) {
        for (int waited = 0; relay.BytesTaken() < bytes; ++waited) {
            if (waited == 60'000)
                return false;
            std::this_thread::sleep_for(Ms(1));
        }
        return true;
    }

private:
    std::atomic<long long> at{0};
};

// Once no more than `open` connections are open, or two seconds on.
TcpRelay::Traffic Settled(const TcpRelay& relay, int open = 0) {
    for (int wait = 0; wait < 200 && relay.Counted().OpenConnections() > open; ++wait)
        std::this_thread::sleep_for(Ms(10));
    return relay.Counted();
}

TEST(TcpRelay, HoldsEachChunkBackTheDelayEachWayAndKeepsTheOrder) {
    const EchoServer echo;
    SetClock clock;
    const TcpRelay relay(echo.Port(), Ms(100), clock.Source());
    const Client client(relay);
    client.Send("first ");
    ASSERT_TRUE(SetClock::Taken(relay, 6));
    clock.MoveTo(relay, 40);
    client.Send("second");
    ASSERT_TRUE(SetClock::Taken(relay, 12));
    // Each goes up a delay after it came, and comes back a delay after its echo.
    clock.MoveTo(relay, 100);
    ASSERT_TRUE(SetClock::Taken(relay, 18));
    clock.MoveTo(relay, 140);
    // Held back from when it came, not queued behind the first chunk's wait.
    ASSERT_TRUE(SetClock::Taken(relay, 24)) << "the second chunk did not go up on time";
    clock.MoveTo(relay, 199);
    EXPECT_EQ(client.Waiting(), "");
    clock.MoveTo(relay, 200);
    EXPECT_EQ(client.Waiting(), "first ");
    clock.MoveTo(relay, 239);
    EXPECT_EQ(client.Waiting(), "");
    clock.MoveTo(relay, 240);
    EXPECT_EQ(client.Waiting(), "second");
}

// While one way holds a chunk back, the other passes its own on time.
TEST(TcpRelay, HoldsTheTwoWaysBackApart) {
    const EchoServer echo;
    SetClock clock;
    const TcpRelay relay(echo.Port(), Ms(200), clock.Source());
    const Client client(relay);
    client.Send("a");
    ASSERT_TRUE(SetClock::Taken(relay, 1));
    clock.MoveTo(relay, 200);
    ASSERT_TRUE(SetClock::Taken(relay, 2));
    // "a" is on its way back now, as "b" goes up.
    client.Send("b");
    ASSERT_TRUE(SetClock::Taken(relay, 3));
    clock.MoveTo(relay, 399);
    EXPECT_EQ(client.Waiting(), "");
    clock.MoveTo(relay, 400);
    EXPECT_EQ(client.Waiting(), "a");
    ASSERT_TRUE(SetClock::Taken(relay, 4)) << "b did not go up on time";
    // One way waiting for the other would bring it at 800 ms.
    clock.MoveTo(relay, 599);
    EXPECT_EQ(client.Waiting(), "");
    clock.MoveTo(relay, 600);
    EXPECT_EQ(client.Waiting(), "b");
}

TEST(TcpRelay, CountsARoundTripForEachBurstAnsweredAndTheConnectionsBeside) {
    const EchoServer echo;
    // Late enough that both requests of a burst are in before the first answer.
    const TcpRelay relay(echo.Port(), Ms(30));
    {
        const Client first(relay);
        EXPECT_EQ(first.Ask("one"), "one");
        EXPECT_EQ(first.Ask("two"), "two");
        // Two requests sent together are answered as one burst.
        first.Send("three");
        first.Send("four");
        EXPECT_EQ(first.Receive(9), "threefour");
        const Client beside(relay);
        EXPECT_EQ(beside.Ask("five"), "five");
    }
    const Client after(relay);
    EXPECT_EQ(after.Ask("six"), "six");
    const TcpRelay::Traffic traffic = relay.Counted();
    ASSERT_EQ(traffic.Connections.size(), 3U);
    EXPECT_EQ(traffic.Connections[0].RoundTrips, 3);
    EXPECT_EQ(traffic.Connections[1].RoundTrips, 1);
    EXPECT_EQ(traffic.Connections[2].RoundTrips, 1);
    EXPECT_FALSE(traffic.Connections[0].Beside);
    EXPECT_TRUE(traffic.Connections[1].Beside);
    // The first two were closed before it came.
    EXPECT_FALSE(traffic.Connections[2].Beside);
    EXPECT_EQ(traffic.OpenConnections(), 1);
}

// A program sends its last words, closes, and opens the next connection at once, as a client
// library's detach and the next attach do.
TEST(TcpRelay, TakesAConnectionClosedJustBeforeTheNextForNoneBesideIt) {
    const EchoServer echo;
    const TcpRelay relay(echo.Port(), Ms(5));
    for (int turn = 0; turn < 20; ++turn) {
        Client leaving(relay);
        EXPECT_EQ(leaving.Ask("question"), "question");
        leaving.Send("goodbye");
        leaving.Close();
        const Client next(relay);
        EXPECT_EQ(next.Ask("again"), "again");
    }
    for (const TcpRelay::Connection& connection : Settled(relay, 1).Connections)
        EXPECT_FALSE(connection.Beside);
}

TEST(TcpRelay, TellsWhatWentThroughSinceAnEarlierCount) {
    const EchoServer echo;
    const TcpRelay relay(echo.Port());
    const Client kept(relay);
    EXPECT_EQ(kept.Ask("before"), "before");
    {
        const Client closed(relay);
        EXPECT_EQ(closed.Ask("gone"), "gone");
    }
    const TcpRelay::Traffic before = Settled(relay, 1);
    {
        const Client fresh(relay);
        EXPECT_EQ(fresh.Ask("new"), "new");
        EXPECT_EQ(fresh.Ask("again"), "again");
    }
    EXPECT_EQ(kept.Ask("later"), "later");
    const TcpRelay::Traffic since = relay.Counted().Since(before);
    // The kept connection's one round trip since, the fresh one's two; the closed one had none.
    ASSERT_EQ(since.Connections.size(), 2U);
    EXPECT_EQ(since.Connections[0].RoundTrips, 1);
    EXPECT_EQ(since.Connections[1].RoundTrips, 2);
    EXPECT_EQ(since.RoundTrips(), 3);
}

// The longest a program left its connection idle between an answer and its next request, the
// link's own delay left out.
TEST(TcpRelay, MeasuresTheLongestPauseOfEachConnection) {
    const EchoServer echo;
    SetClock clock;
    const TcpRelay relay(echo.Port(), Ms(20), clock.Source());
    const Client client(relay);
    // Each question is answered 40 ms after it came.
    const auto ask = [&](const std::string& question, long long at, std::size_t taken) {
        clock.MoveTo(relay, at);
        client.Send(question);
        ASSERT_TRUE(SetClock::Taken(relay, taken + 1));
        clock.MoveTo(relay, at + 20);
        ASSERT_TRUE(SetClock::Taken(relay, taken + 2));
        clock.MoveTo(relay, at + 40);
        EXPECT_EQ(client.Waiting(), question);
    };
    ask("a", 0, 0);
    // 200 ms idle after the answer reached the program, then none.
    ask("b", 240, 2);
    ask("c", 280, 4);
    EXPECT_EQ(relay.Counted().Connections.at(0).LongestPause, Ms(200));
}

} // namespace
