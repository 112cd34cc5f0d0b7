#include "forms/WindowPlacement.h"

#include <cstdint>

namespace {

// Whether a window from `start`, `length` long, stays within 0 to `screen`; done in 64 bits, so
// that any start data.ini may hold is judged without wrapping round.
bool FitsOnScreen(int start, int length, int screen) {
    return start >= 0 && std::int64_t{start} + length <= screen;
}

} // namespace

WindowPosition DefaultWindowPosition(QSize screen, QSize window) {
    return {screen.width() / 2 - window.width() / 2, screen.height() / 3 - window.height() / 2};
}

WindowPosition ClampWindowPosition(WindowPosition position, QSize screen, QSize window) {
    if (!FitsOnScreen(position.Left, window.width(), screen.width()))
        position.Left = 0;
    if (!FitsOnScreen(position.Top, window.height(), screen.height()))
        position.Top = 0;
    return position;
}
