#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

class QWidget;

// Where drawn text has left ink, to tell a text shown whole from one that a control cuts.
namespace textink {

// The smallest rectangle around the pixels of `area` that differ from `background`.
QRect Ink(const QImage& image, const QRect& area, QRgb background);
// How wide and high `text` is drawn in `font` where nothing cuts it: on one line, or, given a
// width, wrapped at its words as a word-wrapping label wraps it.
QSize UncutInk(const QString& text, const QFont& font, int wrapWidth = 0);
// Where the text of `widget` has left ink inside its contents, in its own coordinates.
QRect InkOf(QWidget& widget);

} // namespace textink
