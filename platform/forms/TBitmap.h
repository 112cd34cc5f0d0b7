#pragma once

#include <QPixmap>

// A small picture drawn as XPM text, with its magenta (#FF00FF) pixels transparent.
QPixmap TransparentBitmap(const char* const xpm[]);

// The same picture as a disabled control shows it: grey, the transparent pixels kept.
QPixmap GreyedBitmap(const QPixmap& bitmap);
