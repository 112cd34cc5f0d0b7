#pragma once

#include <QString>
#include <QtGlobal>

// What slow work tells whoever waits for it, from the thread it runs on: the step it is at
// and, where it can count its units, how far it has come.
class WorkProgress {
public:
    WorkProgress() = default;
    virtual ~WorkProgress() = default;
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    virtual void SetStep(const QString& step) = 0;
    // `done` of `total` units; `format` carries the units done as %1 and the total as %2.
    virtual void SetProgress(qint64 done, qint64 total, const QString& format) = 0;
};
