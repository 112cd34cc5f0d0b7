/*
 * A background thread keeps the largest resident memory it reads of a process; Stop ends its loop,
 * joins it and returns that peak.
 */
#include "bench/PeakSampler.h"

#include "bench/ProcessMemory.h"

#include <algorithm>
#include <chrono>

namespace {
constexpr std::chrono::milliseconds Interval{10};
} // namespace

PeakSampler::PeakSampler(pid_t pid) : pid(pid), thread([this] { Sample(); }) {}

PeakSampler::~PeakSampler() {
    Stop();
}

long PeakSampler::Stop() {
    stopping = true;
    // Already joined on a second call, such as the destructor's after an explicit Stop.
    if (thread.joinable())
        thread.join();
    return peak;
}

void PeakSampler::Sample() {
    while (!stopping) {
        peak = std::max(peak.load(), ResidentKb(pid));
        std::this_thread::sleep_for(Interval);
    }
}
