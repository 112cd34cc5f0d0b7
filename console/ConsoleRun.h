#pragma once

#include "console/ConsoleOutput.h"
#include "platform/core/WorkProgress.h"
#include "platform/ibx/TIBDatabase.h"
#include "purge/RunCancellation.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class ProgressReport;

// One piece of the command line's database work, on a thread of its own while the main thread
// waits for it in its event loop, showing its progress and handing a stop on to it as the
// window's progress dialog does: a stop that the work accepts is asked again until it ends, so
// that it reaches a statement that had not yet begun and, where the server no longer answers,
// closes the connection.
class ConsoleRun : public QObject {
    Q_OBJECT

public:
    using TWork = std::function<void(RunCancellation& cancellation, WorkProgress& progress)>;

    static constexpr int ShowEveryMs = 200;
    static constexpr int StopRepeatMs = 100;

    // `refusal` is said when a stop comes while the work's commit runs.
    ConsoleRun(ConsoleOutput& output, TIBDatabase& database, QString refusal);

    // Runs `work` on `database`; false when it was stopped before its commit ended, whatever
    // it threw then; what it threw otherwise comes out.
    bool Execute(const TWork& work);
    // Main thread, while Execute runs: asks the work to stop, once.
    void Stop();

private:
    ConsoleOutput& output;
    TIBDatabase& database;
    const QString refusal;
    RunCancellation* cancellation = nullptr;
    // What the progress line shows, while Execute runs.
    ProgressReport* shown = nullptr;
    bool stopAsked = false;
    QTimer stopRepeat;
};
