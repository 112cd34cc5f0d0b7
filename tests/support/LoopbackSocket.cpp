/*
 * Opens listening and connected TCP sockets on the loopback address. The caller owns the returned
 * handle and has to close it.
 */
#include "tests/support/LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace loopback {

namespace {

sockaddr_in Address(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

int NewSocket() {
    // Close-on-exec keeps the socket out of programs a test starts, which could otherwise hold the
    // port or connection open.
    const int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle < 0)
        throw std::runtime_error("no socket");
    return handle;
}

} // namespace

int Listen(int& port) {
    const int handle = NewSocket();
    // Port 0 lets the system choose a free port; getsockname then writes the chosen one back into
    // `address`.
    sockaddr_in address = Address(0);
    socklen_t length = sizeof address;
    if (bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(handle, 16) != 0 ||
        getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // No caller has the handle yet, so it must be closed here before throwing.
        close(handle);
        throw std::runtime_error("cannot listen on a loopback port");
    }
    port = ntohs(address.sin_port);
    return handle;
}

int Connect(int port) {
    const int handle = NewSocket();
    const sockaddr_in address = Address(port);
    if (connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(handle);
        throw std::runtime_error("cannot connect to the loopback port");
    }
    return handle;
}

} // namespace loopback
