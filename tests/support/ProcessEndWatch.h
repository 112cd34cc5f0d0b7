#pragma once

#include <chrono>

// The end of a test process, once its tests have run. It first waits, as the program does, for
// the client library's work that nobody waits for, whose end the library's exit handlers would
// otherwise wait for while the process ends. A process that then still has not ended after
// `bound` tells what each of its threads is waiting in and aborts: a hang at the end shows its
// cause in the test's output, not as the runner's time-out.
class ProcessEndWatch {
public:
    // Call first thing in main, while the process has one thread: the watch's own thread is
    // started now, so that none starts while the process ends.
    explicit ProcessEndWatch(std::chrono::seconds bound);
    ProcessEndWatch(const ProcessEndWatch&) = delete;
    ProcessEndWatch& operator=(const ProcessEndWatch&) = delete;

    // The tests have run; whatever follows, up to the end of exit handlers, is watched.
    void Ending();

private:
    std::chrono::seconds bound;
};
