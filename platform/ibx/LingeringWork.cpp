/*
 * Keeps a process-wide count of living tokens under one mutex and wakes the waiters in AwaitNone
 * whenever a token is destroyed.
 */
#include "platform/ibx/LingeringWork.h"

#include <condition_variable>
#include <mutex>

namespace {

struct Pieces {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
};

// Never destroyed: a piece may end on its thread while the process ends.
Pieces& Left() {
    static auto* const pieces = new Pieces;
    return *pieces;
}

} // namespace

LingeringWork::Token::Token() {
    const std::scoped_lock lock(Left().mutex);
    ++Left().count;
}

LingeringWork::Token::~Token() {
    Pieces& pieces = Left();
    const std::scoped_lock lock(pieces.mutex);
    --pieces.count;
    pieces.ended.notify_all();
}

int LingeringWork::Count() {
    const std::scoped_lock lock(Left().mutex);
    return Left().count;
}

bool LingeringWork::AwaitNone(std::chrono::milliseconds bound) {
    Pieces& pieces = Left();
    std::unique_lock lock(pieces.mutex);
    // The count is tested before sleeping and after each wake, so 0 returns at once; when the
    // bound runs out, the last test decides.
    return pieces.ended.wait_for(lock, bound, [&pieces] { return pieces.count == 0; });
}
