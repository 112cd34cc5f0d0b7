/*
 * Relays TCP between a loopback port and the target port on one background thread, which polls
 * with a 20 ms timeout and is the only one to touch the links until the destructor has joined it.
 * Other threads steer it and read its results through atomics. Each accepted connection becomes a
 * link of two sockets, and a closed link keeps its place in the list with both ends at -1.
 */
#include "tests/faults/TcpRelay.h"

#include "tests/faults/LoopbackSocket.h"

#include <algorithm>
#include <array>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TcpRelay::TcpRelay(int targetPort) : targetPort(targetPort) {
    listening = loopback::Listen(port);
    // Started last, since Serve() polls the listening socket from its first turn.
    server = std::thread([this] { Serve(); });
}

TcpRelay::~TcpRelay() {
    // The flag ends the loop after its current turn. Sockets are closed only after the join, so
    // none goes while the thread still uses it.
    stopping = true;
    server.join();
    for (Link& link : links)
        Close(link);
    close(listening);
}

// One thread for all: the tests open a connection or two at a time. The links go first, so
// that one the program has just closed is known closed before a new one is accepted.
void TcpRelay::Serve() {
    constexpr int PollMs = 20;
    while (!stopping) {
        std::vector<pollfd> waiting{{listening, POLLIN, 0}};
        if (!frozen) {
            // A closed link's -1 is skipped by poll.
            for (const Link& link : links) {
                waiting.push_back({link.program, POLLIN, 0});
                waiting.push_back({link.target, POLLIN, 0});
            }
        }
        if (poll(waiting.data(), waiting.size(), PollMs) <= 0)
            continue;
        // Entry 0 is the listener and link n has entries 1 + 2n and 2 + 2n: two links make five
        // entries, so 0 and 1 are visited. While frozen there is one entry and no link is visited.
        for (std::size_t index = 0; 2 + 2 * index < waiting.size(); ++index) {
            Link& link = links[index];
            if ((waiting[1 + 2 * index].revents & (POLLIN | POLLHUP)) != 0) {
                link.asked = Clock::now();
                link.awaiting = true;
                if (!Pass(link.program, link.target))
                    Close(link);
            }
            if ((waiting[2 + 2 * index].revents & (POLLIN | POLLHUP)) != 0)
                PassFromServer(link);
        }
        if ((waiting[0].revents & POLLIN) != 0)
            Accept();
    }
}

void TcpRelay::Accept() {
    const int program = accept(listening, nullptr, nullptr);
    if (program < 0)
        return;
    // Asked before the new link is added, which would otherwise count as the open one.
    if (freezeAtSecond && AnyOpen())
        frozen = true;
    links.push_back({program, loopback::Connect(targetPort), Clock::now(), false});
}

bool TcpRelay::AnyOpen() const {
    return std::any_of(links.begin(), links.end(),
                       [](const Link& link) { return link.program >= 0; });
}

void TcpRelay::PassFromServer(Link& link) {
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - link.asked);
    // Read once, as another thread may set it between the two comparisons.
    const long long drop = dropAfter;
    const bool slow = drop >= 0 && waited.count() >= drop;
    // Counted before it passes, so that the program never sees an answer not yet counted.
    if (link.awaiting && Waits(link.target)) {
        ++roundTrips;
        link.awaiting = false;
    }
    if (!Pass(link.target, link.program) || slow)
        Close(link);
    if (slow) {
        dropAfter = -1;
        dropped = true;
    }
}

bool TcpRelay::Waits(int from) {
    // Peeking leaves the byte for Pass(). At the end of the stream recv gives 0, so a server that
    // closes is not counted as answering.
    char next = 0;
    return recv(from, &next, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

bool TcpRelay::Pass(int from, int to) {
    std::array<char, 16384> buffer{};
    const ssize_t got = recv(from, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (got <= 0)
        return false;
    ssize_t sent = 0;
    // send may take only part of the chunk, so the rest is offered again.
    while (sent < got) {
        const ssize_t now =
            send(to, buffer.data() + sent, static_cast<std::size_t>(got - sent), MSG_NOSIGNAL);
        if (now <= 0)
            return false;
        sent += now;
    }
    return true;
}

void TcpRelay::Close(Link& link) {
    for (int* side : {&link.program, &link.target}) {
        // The -1 makes closing a link twice harmless.
        if (*side >= 0)
            close(*side);
        *side = -1;
    }
}
