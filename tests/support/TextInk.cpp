/*
 * Measures text by its pixels: one scan boxes everything unlike the background, both for text
 * drawn freely on a white canvas and for a grabbed widget.
 */
#include "tests/support/TextInk.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace textink {

QRect Ink(const QImage& image, const QRect& area, QRgb background) {
    // Uniting with a null rectangle gives the other one, so an area without ink stays null, 0 x 0
    // in size.
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != background)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// On a canvas far larger than the text, so that nothing of it falls outside.
QSize UncutInk(const QString& text, const QFont& font, int wrapWidth) {
    // A wrapWidth of 500 gives a canvas 1500 wide, 0 gives 1000.
    const int width = std::max(1000, 3 * wrapWidth);
    QImage canvas(width, 400, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(Qt::black);
    if (wrapWidth > 0)
        painter.drawText(QRect(0, 0, wrapWidth, canvas.height()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    else
        painter.drawText(canvas.rect(), Qt::AlignCenter, text);
    painter.end();
    return Ink(canvas, canvas.rect(), qRgb(255, 255, 255)).size();
}

QRect InkOf(QWidget& widget) {
    const QImage shot = widget.grab().toImage();
    return Ink(shot, widget.contentsRect(), widget.palette().color(widget.backgroundRole()).rgb());
}

} // namespace textink
