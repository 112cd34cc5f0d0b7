#include "tests/faults/TcpRelay.h"

#include "tests/faults/LoopbackSocket.h"

#include <array>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TcpRelay::TcpRelay(int targetPort) : targetPort(targetPort) {
    listening = loopback::Listen(port);
    server = std::thread([this] { Serve(); });
}

TcpRelay::~TcpRelay() {
    stopping = true;
    server.join();
    for (auto& pair : pairs)
        Close(pair);
    close(listening);
}

// One thread for all: the tests open a connection or two at a time.
void TcpRelay::Serve() {
    constexpr int PollMs = 20;
    while (!stopping) {
        std::vector<pollfd> waiting{{listening, POLLIN, 0}};
        if (!frozen) {
            // A closed pair's -1 is skipped by poll.
            for (const auto& [program, target] : pairs) {
                waiting.push_back({program, POLLIN, 0});
                waiting.push_back({target, POLLIN, 0});
            }
        }
        if (poll(waiting.data(), waiting.size(), PollMs) <= 0)
            continue;
        if ((waiting[0].revents & POLLIN) != 0) {
            const int program = accept(listening, nullptr, nullptr);
            if (program >= 0)
                pairs.emplace_back(program, loopback::Connect(targetPort));
        }
        if (frozen)
            continue;
        // Pairs accepted just now have no entry yet.
        for (std::size_t index = 0; 2 + 2 * index < waiting.size(); ++index) {
            auto& pair = pairs[index];
            const bool fromProgram = (waiting[1 + 2 * index].revents & (POLLIN | POLLHUP)) != 0;
            const bool fromTarget = (waiting[2 + 2 * index].revents & (POLLIN | POLLHUP)) != 0;
            if ((fromProgram && !Pass(pair.first, pair.second)) ||
                (fromTarget && !Pass(pair.second, pair.first)))
                Close(pair);
        }
    }
}

bool TcpRelay::Pass(int from, int to) {
    std::array<char, 16384> buffer{};
    const ssize_t got = recv(from, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (got <= 0)
        return false;
    ssize_t sent = 0;
    while (sent < got) {
        const ssize_t now =
            send(to, buffer.data() + sent, static_cast<std::size_t>(got - sent), MSG_NOSIGNAL);
        if (now <= 0)
            return false;
        sent += now;
    }
    return true;
}

void TcpRelay::Close(std::pair<int, int>& pair) {
    for (int* side : {&pair.first, &pair.second}) {
        if (*side >= 0)
            close(*side);
        *side = -1;
    }
}
