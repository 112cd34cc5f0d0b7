#pragma once

// What this process holds, as the system counts it in /proc: for the tests that something it
// left behind has ended.
namespace ownresources {

int Threads();
// The TCP sockets of this process connected to `port` on the loopback interface.
int SocketsTo(int port);

} // namespace ownresources
