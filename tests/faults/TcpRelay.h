#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// A relay on a loopback port in front of another: what stands between the program and its
// server on a real network. Until Freeze() it passes every byte both ways; from then on until
// Thaw() it passes nothing and keeps every connection open, as a network that stops answering
// does.
// Going, it closes every connection, as a network that drops them.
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
    // Passes bytes again; a connection its program gave up meanwhile closes then.
    void Thaw() { frozen = false; }

private:
    void Serve();
    // Passes what waits on `from` to `to`; false once either side has closed.
    static bool Pass(int from, int to);
    static void Close(std::pair<int, int>& pair);

    int targetPort;
    int listening = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<bool> frozen{false};
    // The program's side, the server's side; -1 once closed.
    std::vector<std::pair<int, int>> pairs;
    std::thread server;
};
