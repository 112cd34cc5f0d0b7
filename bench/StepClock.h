#pragma once

#include "platform/core/WorkProgress.h"

#include <QElapsedTimer>
#include <QString>
#include <map>
#include <mutex>

// Progress that nobody watches, keeping when each step first began: where the purge's time
// goes between its steps.
class StepClock : public WorkProgress {
public:
    StepClock();

    void SetStep(const QString& step) override;
    void SetProgress(qint64 done, qint64 total, const QString& line) override;

    // Seconds since the clock began.
    double Now() const;
    // When `step` first began; throws std::runtime_error when it never did.
    double Began(const QString& step) const;

private:
    QElapsedTimer timer;
    mutable std::mutex guard;
    std::map<QString, double> began;
};
