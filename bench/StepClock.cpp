/*
 * Records at how many seconds after construction each step was first set.
 */
#include "bench/StepClock.h"

#include "bench/BenchSupport.h"

#include <stdexcept>

StepClock::StepClock() {
    timer.start();
}

void StepClock::SetStep(const QString& step) {
    const std::lock_guard<std::mutex> lock(guard);
    // A step set at 2 s and again at 5 s stays at 2. Now takes no lock, so calling it with guard
    // held cannot deadlock.
    began.try_emplace(step, Now());
}

void StepClock::SetProgress(qint64 /*done*/, qint64 /*total*/, const QString& /*line*/) {}

double StepClock::Now() const {
    return bench::Elapsed(timer);
}

double StepClock::Began(const QString& step) const {
    const std::lock_guard<std::mutex> lock(guard);
    const auto found = began.find(step);
    if (found == began.end())
        throw std::runtime_error("the purge never began " + step.toStdString());
    return found->second;
}
