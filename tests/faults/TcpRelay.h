#pragma once

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

// A relay on a loopback port in front of another: what stands between the program and its
// server on a real network. Until Freeze() it passes every byte both ways; from then on until
// Thaw() it passes nothing and keeps every connection open, as a network that stops answering
// does. Going, it closes every connection, as a network that drops them. It counts the round
// trips: each answer of the server's to what the program sent since the last one.
class TcpRelay {
public:
    // Throws std::runtime_error when no port can be had.
    explicit TcpRelay(int targetPort);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int Port() const { return port; }
    // Any thread.
    void Freeze() { frozen = true; }
    // Freezes as a connection opens while another is open, before anything of it passes: the
    // network fails as the program opens its second connection.
    void FreezeAtASecondConnection() { freezeAtSecond = true; }
    bool Frozen() const { return frozen; }
    // Passes bytes again; a connection its program gave up meanwhile closes then.
    void Thaw() { frozen = false; }
    // The first answer that keeps its program waiting `wait` or longer is passed, and then its
    // connection is dropped: the network fails just after the server has answered.
    void DropAfterSlowAnswer(std::chrono::milliseconds wait) { dropAfter = wait.count(); }
    // Whether it has dropped a connection so.
    bool Dropped() const { return dropped; }
    // Any thread: the round trips passed so far, on every connection.
    int RoundTrips() const { return roundTrips; }

private:
    using Clock = std::chrono::steady_clock;
    // The program's side and the server's side of a connection, -1 once closed.
    struct Link {
        int program;
        int target;
        // When the program last sent something.
        Clock::time_point asked;
        // Whether it has sent something the server has not yet answered.
        bool awaiting;
    };

    void Serve();
    void Accept();
    bool AnyOpen() const;
    void PassFromServer(Link& link);
    // Passes what waits on `from` to `to`; false once either side has closed.
    static bool Pass(int from, int to);
    // Whether something waits on `from` to be passed.
    static bool Waits(int from);
    static void Close(Link& link);

    int targetPort;
    int listening = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<bool> frozen{false};
    std::atomic<bool> freezeAtSecond{false};
    std::atomic<int> roundTrips{0};
    // Milliseconds; negative for never.
    std::atomic<long long> dropAfter{-1};
    std::atomic<bool> dropped{false};
    std::vector<Link> links;
    std::thread server;
};
