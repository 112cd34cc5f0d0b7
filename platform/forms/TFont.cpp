/*
 * Colours a control's text through its palette, for the three roles that different widgets draw
 * text with.
 */
#include "platform/forms/TFont.h"

#include <QApplication>
#include <QWidget>

void TFont::SetColor(TColor value) {
    color = value;
    QPalette palette = owner->palette();
    // Resolved from the application's palette, since the owner's may still hold a colour set
    // earlier.
    const QColor resolved = value.Resolve(QApplication::palette(owner));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, resolved);
    owner->setPalette(palette);
}
