/*
 * Accepts connections on a thread and keeps their descriptors open, unread, until destruction. The
 * destructor joins that thread before it walks the list of connections, which therefore needs no
 * lock.
 */
#include "tests/faults/SilentListener.h"

#include "tests/support/LoopbackSocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

SilentListener::SilentListener() {
    listening = loopback::Listen(port);
    acceptor = std::thread([this] { Accept(); });
}

SilentListener::~SilentListener() {
    stopping = true;
    acceptor.join();
    for (const int connection : connections)
        close(connection);
    close(listening);
}

void SilentListener::Accept() {
    constexpr int PollMs = 50;
    while (!stopping) {
        pollfd waiting{listening, POLLIN, 0};
        // A timeout returns 0, so the stop flag is checked about every 50 ms.
        if (poll(&waiting, 1, PollMs) <= 0)
            continue;
        const int connection = accept(listening, nullptr, nullptr);
        if (connection < 0)
            continue;
        connections.push_back(connection);
        ++accepted;
    }
}
