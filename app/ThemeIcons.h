#pragma once

#include <QByteArray>
#include <QImage>

// The program's icon for a desktop's icon theme, all of one drawing: the window's 16 and 32
// pixel pictures, the 32 pixel one at 48 pixels (without blur), and the same 32 pixel drawing
// as a scalable SVG, one rectangle per run of like pixels.
namespace themeicons {

// The picture of `size` pixels: 16, 32 or 48.
QImage Picture(int size);
QByteArray Svg();

} // namespace themeicons
