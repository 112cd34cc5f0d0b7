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
    // `done` of the `total` units the work counted on, which `line` tells in words. Work may go
    // on past its total, with units it could not count beforehand: once `done` has reached
    // `total`, how much is left is unknown.
    virtual void SetProgress(qint64 done, qint64 total, const QString& line) = 0;
};
