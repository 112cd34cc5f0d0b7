#pragma once

#include "platform/forms/TProgressDialog.h"

#include <QString>
#include <QTimer>
#include <functional>

// Hands the progress dialog to `action` once it shows `step`, then watches no more.
class ProgressWatch {
public:
    ProgressWatch(const QString& step, std::function<void(TProgressDialog&)> action);
    bool Seen() const { return seen; }

private:
    QTimer timer;
    bool seen = false;
};
