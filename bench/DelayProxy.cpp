// A long link in front of a server on this machine: listens on a free loopback port, passes
// everything to the server's port, each way a fixed time late, and counts the connections and
// round trips. It prints "port=N" once it listens; each line "traffic" on its input is answered
// with one line of what has gone through so far:
//
//   traffic connections=N round_trips=A,B,… beside=0,1,… open=0,1,… pause_ms=P,Q,…
//
// (for each connection in the order they came: its round trips, whether it was opened while
// another was open, whether it is open still, the longest its program kept it idle between an
// answer and its next request). It ends when its input ends, when its parent goes, on SIGTERM or
// SIGINT, and by itself after --max-seconds.
//
//   delay_proxy --target PORT --delay-ms MS [--max-seconds S]
#include "tests/support/TcpRelay.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

struct Arguments {
    int target = 0;
    std::chrono::microseconds delay{};
    std::chrono::seconds lifetime{3600};
};

long Number(const char* text, long low, long high, const char* what) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high)
        throw std::invalid_argument(std::string("not a valid ") + what + ": " + text);
    return value;
}

Arguments ReadArguments(int argc, char** argv) {
    Arguments arguments;
    bool targetGiven = false;
    bool delayGiven = false;
    for (int index = 1; index < argc; index += 2) {
        const std::string name = argv[index];
        if (index + 1 >= argc)
            throw std::invalid_argument(name + " needs a value");
        const char* value = argv[index + 1];
        if (name == "--target") {
            arguments.target = static_cast<int>(Number(value, 1, 65535, "port"));
            targetGiven = true;
        } else if (name == "--delay-ms") {
            arguments.delay = std::chrono::milliseconds(Number(value, 0, 10000, "delay"));
            delayGiven = true;
        } else if (name == "--max-seconds") {
            arguments.lifetime = std::chrono::seconds(Number(value, 1, 86400, "lifetime"));
        } else {
            throw std::invalid_argument("unknown argument " + name);
        }
    }
    if (!targetGiven || !delayGiven)
        throw std::invalid_argument(
            "usage: delay_proxy --target PORT --delay-ms MS [--max-seconds S]");
    return arguments;
}

std::string Describe(const TcpRelay::Traffic& traffic) {
    std::string roundTrips;
    std::string beside;
    std::string open;
    std::string pause;
    for (const TcpRelay::Connection& connection : traffic.Connections) {
        const char* separator = roundTrips.empty() ? "" : ",";
        roundTrips += separator + std::to_string(connection.RoundTrips);
        beside += separator + std::string(connection.Beside ? "1" : "0");
        open += separator + std::string(connection.Open ? "1" : "0");
        pause += separator + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                connection.LongestPause)
                                                .count());
    }
    return "traffic connections=" + std::to_string(traffic.Connections.size()) +
           " round_trips=" + roundTrips + " beside=" + beside + " open=" + open +
           " pause_ms=" + pause;
}

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int /*signal*/) {
    stopRequested = 1;
}

// Reads its input a line at a time and answers each; false once the input has ended or the
// parent has gone.
class Console {
public:
    explicit Console(const TcpRelay& relay) : relay(relay), parent(getppid()) {}

    bool Serve(std::chrono::milliseconds wait) {
        if (getppid() != parent)
            return false;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, static_cast<int>(wait.count())) <= 0)
            return true;
        char buffer[256];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        pending.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end = pending.find('\n'); end != std::string::npos;
             end = pending.find('\n')) {
            Answer(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
        return true;
    }

private:
    void Answer(const std::string& line) const {
        if (line == "traffic")
            std::printf("%s\n", Describe(relay.Counted()).c_str());
        else
            std::printf("unknown command %s\n", line.c_str());
        std::fflush(stdout);
    }

    const TcpRelay& relay;
    const pid_t parent;
    std::string pending;
};

int Serve(const Arguments& arguments) {
    // A parent that dies without closing our input still ends us.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    std::signal(SIGTERM, RequestStop);
    std::signal(SIGINT, RequestStop);
    const TcpRelay relay(arguments.target, arguments.delay);
    std::printf("port=%d\n", relay.Port());
    std::fflush(stdout);
    Console console(relay);
    const auto deadline = std::chrono::steady_clock::now() + arguments.lifetime;
    while (stopRequested == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            std::fprintf(stderr, "delay_proxy: ended after %lld s\n",
                         static_cast<long long>(arguments.lifetime.count()));
            return 3;
        }
        if (!console.Serve(std::chrono::milliseconds(100)))
            break;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Serve(ReadArguments(argc, argv));
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "delay_proxy: %s\n", error.what());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "delay_proxy: %s\n", error.what());
        return 1;
    }
}
