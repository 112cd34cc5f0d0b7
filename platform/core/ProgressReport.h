#pragma once

#include "platform/core/ProgressEstimate.h"
#include "platform/core/WorkProgress.h"

#include <QElapsedTimer>
#include <QString>
#include <mutex>

// What slow work has told of itself, kept for whoever shows it from another thread: the step it
// is at and, where it counts its units, how far it has come, against the time since Start().
class ProgressReport : public WorkProgress {
public:
    struct Reading {
        QString Step;
        ProgressEstimate Progress;
        // How far the work is, in words.
        QString Line;
    };

    ProgressReport() { Start(); }

    // The work begins now.
    void Start() { elapsed.start(); }
    qint64 ElapsedMs() const { return elapsed.elapsed(); }

    // From any thread.
    void SetStep(const QString& step) override;
    void SetProgress(qint64 done, qint64 total, const QString& line) override;
    // The work has accepted a stop; from now on no time left is known.
    void StopAccepted();
    Reading Read() const;

private:
    QElapsedTimer elapsed;
    mutable std::mutex guard;
    Reading reading;
};
