#pragma once

#include <atomic>
#include <thread>
#include <vector>

// Something on a loopback port that accepts every connection and never answers: a server
// that hangs, or a firewall that swallows what comes. It reads nothing and writes nothing, and
// lets every connection go when it goes.
class SilentListener {
public:
    // Throws std::runtime_error when no port can be had.
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int Port() const { return port; }
    int Accepted() const { return accepted; }

private:
    void Accept();

    int listening = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int> accepted{0};
    std::vector<int> connections;
    std::thread acceptor;
};
