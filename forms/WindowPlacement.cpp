#include "forms/WindowPlacement.h"

WindowPosition DefaultWindowPosition(QSize screen, QSize window) {
    return {screen.width() / 2 - window.width() / 2, screen.height() / 3 - window.height() / 2};
}

WindowPosition ClampWindowPosition(WindowPosition position, QSize screen, QSize window) {
    if (position.Left < 0 || position.Left + window.width() > screen.width())
        position.Left = 0;
    if (position.Top < 0 || position.Top + window.height() > screen.height())
        position.Top = 0;
    return position;
}
