/*
 * Tries a plain TCP connection to the test server's host and turns the outcome into an assertion
 * result. Nothing is sent, so an accepted connection says nothing about logins or databases.
 */
#include "tests/platform/ibx/LoopbackServer.h"

#include "tests/support/TestConfig.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr in_port_t FirebirdPort = 3050;

bool PortAnswers() {
    const int socketHandle = socket(AF_INET, SOCK_STREAM, 0);
    if (socketHandle < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(FirebirdPort);
    // ServerHost has to be a numeric IPv4 address, since inet_pton resolves no host names.
    inet_pton(AF_INET, testconfig::ServerHost, &address.sin_addr);
    const bool answers =
        connect(socketHandle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(socketHandle);
    return answers;
}

} // namespace

::testing::AssertionResult LoopbackServerAnswers() {
    if (PortAnswers())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the Firebird server does not answer on " << testconfig::ServerHost << ":"
           << FirebirdPort << ": start tools/fbserver start";
}
