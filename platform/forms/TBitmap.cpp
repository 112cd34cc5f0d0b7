/*
 * Prepares small pictures for buttons: magenta is masked out, and the copy for the disabled state
 * is greyed pixel by pixel with its alpha kept.
 */
#include "platform/forms/TBitmap.h"

#include <QBitmap>
#include <QImage>

QPixmap TransparentBitmap(const char* const xpm[]) {
    QPixmap pixmap(xpm);
    pixmap.setMask(pixmap.createMaskFromColor(QColor(255, 0, 255), Qt::MaskInColor));
    return pixmap;
}

QPixmap GreyedBitmap(const QPixmap& bitmap) {
    // This format holds one QRgb per pixel, which the cast of each scan line relies on.
    QImage image = bitmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Maps greys into the lighter half: black 0 gives 128, white 255 gives 128 + 127 =
            // 255.
            const int grey = 128 + qGray(line[x]) / 2;
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
    return QPixmap::fromImage(image);
}

QIcon GlyphIcon(const QPixmap& bitmap) {
    QIcon icon(bitmap);
    icon.addPixmap(GreyedBitmap(bitmap), QIcon::Disabled);
    return icon;
}
