#pragma once

#include <atomic>
#include <sys/types.h>
#include <thread>

// The highest resident memory of a process while this lives, sampled every few milliseconds
// from a thread of its own; for a process whose lifetime peak says nothing of one run.
class PeakSampler {
public:
    explicit PeakSampler(pid_t pid);
    ~PeakSampler();
    PeakSampler(const PeakSampler&) = delete;
    PeakSampler& operator=(const PeakSampler&) = delete;

    // Stops sampling; the peak in kB (-1 when the process could not be read).
    long Stop();

private:
    void Sample();

    const pid_t pid;
    std::atomic<bool> stopping{false};
    std::atomic<long> peak{-1};
    std::thread thread;
};
