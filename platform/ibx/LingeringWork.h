#pragma once

#include <chrono>

// Work with the client library that nobody waits for: an opening given up, a connection that
// closes on a thread of its own. Each piece ends by itself, at worst within the library's
// time-outs; the library's exit handlers would wait for it, so the process ends without them
// while some is left.
class LingeringWork {
public:
    // Counts one piece while it lives; any thread.
    class Token {
    public:
        Token();
        ~Token();
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
    };

    // The pieces that have not yet ended, in this process.
    static int Count();
    // Waits up to `bound` for every piece to end; whether none is left.
    static bool AwaitNone(std::chrono::milliseconds bound);
};
