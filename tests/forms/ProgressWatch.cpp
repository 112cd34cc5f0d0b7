/*
 * Polls the active modal widget until its step caption matches.
 */
#include "tests/forms/ProgressWatch.h"

#include <QApplication>

ProgressWatch::ProgressWatch(const QString& step, std::function<void(TProgressDialog&)> action) {
    QObject::connect(&timer, &QTimer::timeout, [this, step, action = std::move(action)] {
        auto* dialog = qobject_cast<TProgressDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->StepLabel->Caption() != step)
            return;
        // Stopped first: an action that spins the event loop would otherwise be entered again.
        timer.stop();
        seen = true;
        action(*dialog);
    });
    timer.start(20);
}
