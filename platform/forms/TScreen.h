#pragma once

// The primary display and the program's cursor.
class TScreen {
public:
    int Width() const;
    int Height() const;
};

extern TScreen* Screen;

// The hourglass while the program works; the normal cursor comes back on every way out.
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};
