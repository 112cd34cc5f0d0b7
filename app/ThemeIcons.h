#pragma once

#include <QByteArray>
#include <QImage>
#include <vector>

// The program's icon for a desktop's icon theme, all of one drawing, the window's: its 16 and
// 32 pixel pictures, the 32 pixel one at 48 pixels (without blur), and, from 64 pixels up and
// as a scalable SVG, the same drawing in shapes, which stay sharp however large.
namespace themeicons {

// Every size the theme gets a picture of.
const std::vector<int>& Sizes();
// The picture of `size` pixels, one of Sizes().
QImage Picture(int size);
QByteArray Svg();

} // namespace themeicons
