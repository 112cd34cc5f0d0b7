#include "app/ThemeIcons.h"

#include "forms/Glyphs.h"
#include "platform/forms/TBitmap.h"

#include <QColor>
#include <stdexcept>

namespace themeicons {

namespace {

QImage Drawing(const char* const xpm[]) {
    return TransparentBitmap(xpm).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The run of pixels of one colour that starts at `x` in `row`.
int RunLength(const QImage& image, int x, int row) {
    int length = 1;
    while (x + length < image.width() && image.pixel(x + length, row) == image.pixel(x, row))
        ++length;
    return length;
}

// Each pixel takes the colour of the drawing's pixel under its centre: the drawing's edges
// fall on whole pixels, as the SVG drawn with crisp edges at that size has them.
QImage Scaled(const QImage& drawing, int size) {
    QImage scaled(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            scaled.setPixel(x, y,
                            drawing.pixel((2 * x + 1) * drawing.width() / (2 * size),
                                          (2 * y + 1) * drawing.height() / (2 * size)));
    return scaled;
}

QByteArray Rect(int x, int y, int width, QRgb colour) {
    return QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"1\" fill=\"%4\"/>\n")
        .arg(x)
        .arg(y)
        .arg(width)
        .arg(QColor(colour).name())
        .toUtf8();
}

} // namespace

QImage Picture(int size) {
    switch (size) {
    case 16:
        return Drawing(MainIcon16);
    case 32:
        return Drawing(MainIcon32);
    case 48:
        return Scaled(Drawing(MainIcon32), size);
    default:
        throw std::invalid_argument("no icon of that size");
    }
}

QByteArray Svg() {
    const QImage drawing = Drawing(MainIcon32);
    QByteArray svg = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" "
                                    "height=\"%2\" viewBox=\"0 0 %1 %2\" "
                                    "shape-rendering=\"crispEdges\">\n")
                         .arg(drawing.width())
                         .arg(drawing.height())
                         .toUtf8();
    for (int y = 0; y < drawing.height(); ++y) {
        for (int x = 0; x < drawing.width();) {
            const int length = RunLength(drawing, x, y);
            if (qAlpha(drawing.pixel(x, y)) != 0)
                svg += Rect(x, y, length, drawing.pixel(x, y));
            x += length;
        }
    }
    return svg + "</svg>\n";
}

} // namespace themeicons
