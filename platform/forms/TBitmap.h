#pragma once

#include <QIcon>
#include <QPixmap>

// A small picture drawn as XPM text, with its magenta (#FF00FF) pixels transparent.
QPixmap TransparentBitmap(const char* const xpm[]);

// The same picture as a disabled control shows it: grey, the transparent pixels kept.
QPixmap GreyedBitmap(const QPixmap& bitmap);

// A button's picture: the bitmap, and its greyed copy for the disabled state.
QIcon GlyphIcon(const QPixmap& bitmap);
