#pragma once

#include <QElapsedTimer>
#include <QTimer>

// A key held down for a while, as a keyboard sends it: a press, then every 30 ms a release and
// a press marked as repeated, then the release; each to the window that has the keyboard focus
// at that moment. It runs from timers, so that it goes on while whatever the press started
// runs; the press itself is sent from the event loop once the hold has been made.
class KeyHold {
public:
    KeyHold(int key, int ms);
    KeyHold(const KeyHold&) = delete;
    KeyHold& operator=(const KeyHold&) = delete;

    bool Released() const { return released; }

private:
    static constexpr int RepeatMs = 30;

    void Repeat();

    const int key;
    const int ms;
    QElapsedTimer held;
    QTimer repeats;
    bool released = false;
};
