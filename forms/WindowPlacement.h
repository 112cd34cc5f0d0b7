#pragma once

#include <QSize>

// Where the main window opens: centred across the primary screen, a third of the way down,
// and back at the screen's edge when a stored position would put it off the screen.
struct WindowPosition {
    int Left = 0;
    int Top = 0;

    friend bool operator==(const WindowPosition&, const WindowPosition&) = default;
};

WindowPosition DefaultWindowPosition(QSize screen, QSize window);

// A window that sticks out of the screen on one axis goes to 0 on that axis; one that ends
// exactly at the edge stays.
WindowPosition ClampWindowPosition(WindowPosition position, QSize screen, QSize window);
