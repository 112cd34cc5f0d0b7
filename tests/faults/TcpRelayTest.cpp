// The relay that stands for a long link: each chunk a fixed time late, in order, each way on
// its own; the round trips and connections counted as a program makes them.
#include "tests/support/TcpRelay.h"

#include "tests/support/LoopbackSocket.h"

#include <QElapsedTimer>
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
    void Close() {
        if (socket >= 0)
            close(socket);
        socket = -1;
    }

private:
    int socket;
};

// Once no more than `open` connections are open, or two seconds on.
TcpRelay::Traffic Settled(const TcpRelay& relay, int open = 0) {
    for (int wait = 0; wait < 200 && relay.Counted().OpenConnections() > open; ++wait)
        std::this_thread::sleep_for(Ms(10));
    return relay.Counted();
}

TEST(TcpRelay, HoldsEachChunkBackTheDelayEachWayAndKeepsTheOrder) {
    const EchoServer echo;
    const TcpRelay relay(echo.Port(), Ms(100));
    const Client client(relay);
    QElapsedTimer timer;
    timer.start();
    client.Send("first ");
    std::this_thread::sleep_for(Ms(40));
    const qint64 secondSent = timer.elapsed();
    client.Send("second");
    EXPECT_EQ(client.Receive(6), "first ");
    EXPECT_GE(timer.elapsed(), 200);
    EXPECT_EQ(client.Receive(6), "second");
    // Held back from when it came, not queued behind the first chunk's wait.
    EXPECT_GE(timer.elapsed() - secondSent, 200);
    EXPECT_LT(timer.elapsed() - secondSent, 300);
}

// While one way holds a chunk back, the other passes its own on time.
TEST(TcpRelay, HoldsTheTwoWaysBackApart) {
    const EchoServer echo;
    const TcpRelay relay(echo.Port(), Ms(200));
    const Client client(relay);
    QElapsedTimer timer;
    timer.start();
    client.Send("a");
    std::this_thread::sleep_for(Ms(200));
    // "a" is on its way back now, as "b" goes up.
    client.Send("b");
    EXPECT_EQ(client.Receive(1), "a");
    EXPECT_GE(timer.elapsed(), 400);
    EXPECT_LT(timer.elapsed(), 520);
    // One way waiting for the other would bring it at 800 ms.
    EXPECT_EQ(client.Receive(1), "b");
    EXPECT_GE(timer.elapsed(), 600);
    EXPECT_LT(timer.elapsed(), 720);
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
    const TcpRelay relay(echo.Port(), Ms(20));
    {
        const Client client(relay);
        EXPECT_EQ(client.Ask("a"), "a");
        std::this_thread::sleep_for(Ms(200));
        EXPECT_EQ(client.Ask("b"), "b");
        EXPECT_EQ(client.Ask("c"), "c");
    }
    const auto pause = Settled(relay).Connections.at(0).LongestPause;
    EXPECT_GE(pause, Ms(200));
    EXPECT_LT(pause, Ms(300));
}

} // namespace
