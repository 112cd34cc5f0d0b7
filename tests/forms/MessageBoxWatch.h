#pragma once

#include <QStringList>
#include <QTimer>

// Records and closes every message box that opens while it lives: for steps that must ask and
// tell nothing. The progress dialog is left alone.
class MessageBoxWatch {
public:
    MessageBoxWatch();
    QStringList Seen() const { return seen; }

private:
    QTimer timer;
    QStringList seen;
};
