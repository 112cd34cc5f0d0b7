#pragma once

// Plain TCP sockets on 127.0.0.1 for the network fault tests. Each throws std::runtime_error
// when the system refuses.
namespace loopback {

// A socket listening on a free loopback port, which is stored in `port`.
int Listen(int& port);
// A socket connected to the loopback port.
int Connect(int port);

} // namespace loopback
