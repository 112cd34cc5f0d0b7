#include "app/ThemeIcons.h"

#include "forms/Glyphs.h"
#include "platform/forms/TBitmap.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRegularExpression>
#include <cmath>
#include <stdexcept>

namespace themeicons {

namespace {

// The side of the window's 32 pixel picture, in which the shapes are drawn.
constexpr int DrawingSide = 32;

QImage PixelDrawing(const char* const xpm[]) {
    return TransparentBitmap(xpm).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Each pixel takes the colour of the drawing's pixel under its centre: the drawing's edges
// fall on whole pixels.
QImage Scaled(const QImage& drawing, int size) {
    QImage scaled(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            scaled.setPixel(x, y,
                            drawing.pixel((2 * x + 1) * drawing.width() / (2 * size),
                                          (2 * y + 1) * drawing.height() / (2 * size)));
    return scaled;
}

// One shape of the drawing: filled, outlined, or both; the shapes lie one over the other in
// their order. The outline is centred on the path, as SVG and QPainter both draw it.
struct Shape {
    QPainterPath path;
    QColor fill;    // invalid: not filled
    QColor outline; // invalid: not outlined
    qreal outlineWidth = 1;
};

QPainterPath Rectangle(qreal x, qreal y, qreal width, qreal height) {
    QPainterPath path;
    path.addRect(x, y, width, height);
    return path;
}

// The cylinder's side, from its top face's middle line down to its foot, between `fromX` and
// its right edge.
QPainterPath CylinderSide(const QRectF& top, qreal height, qreal fromX) {
    const QRectF foot = top.translated(0, height);
    const qreal fromAngle =
        qRadiansToDegrees(std::acos((fromX - foot.center().x()) / (foot.width() / 2)));
    QPainterPath path;
    path.moveTo(fromX, top.center().y());
    path.lineTo(top.right(), top.center().y());
    path.lineTo(foot.right(), foot.center().y());
    path.arcTo(foot, 0, -fromAngle);
    path.closeSubpath();
    return path;
}

// MainIcon32 in shapes, in its coordinates and colours: a window with a blue title bar, a
// database cylinder in it, lit from the left, and a red cross over the cylinder's foot.
std::vector<Shape> Shapes() {
    const QColor dark(0x20, 0x20, 0x40);
    const QRectF top(9.5, 10.5, 12, 4);
    constexpr qreal height = 10;
    const QPainterPath side = CylinderSide(top, height, top.left());
    QPainterPath face;
    face.addEllipse(top);
    QPainterPath cross;
    cross.moveTo(19.5, 18.5);
    cross.lineTo(27.5, 26.5);
    cross.moveTo(27.5, 18.5);
    cross.lineTo(19.5, 26.5);
    return {
        {Rectangle(2.5, 3.5, 27, 24), QColor(0xF0, 0xF0, 0xF0), dark},
        {Rectangle(3, 4, 26, 4), QColor(0x20, 0x50, 0xB0), {}},
        {side, QColor(0xA0, 0xA8, 0xD0), {}},
        {CylinderSide(top, height, 18), QColor(0x70, 0x78, 0xA8), {}},
        {side, {}, dark},
        {face, QColor(0xD0, 0xD8, 0xF8), dark},
        {cross, {}, QColor(0xE0, 0x00, 0x00), 2.5},
    };
}

QPen OutlinePen(const Shape& shape) {
    QPen pen(shape.outline, shape.outlineWidth);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

QImage Painted(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(qreal(size) / DrawingSide, qreal(size) / DrawingSide);
    for (const Shape& shape : Shapes()) {
        if (shape.fill.isValid())
            painter.fillPath(shape.path, shape.fill);
        if (shape.outline.isValid())
            painter.strokePath(shape.path, OutlinePen(shape));
    }
    return image;
}

QString Number(qreal value) {
    return QString::number(value, 'f', 3).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

// The path as SVG path data: its moves, lines and cubic curves, each curve's two control
// points and end point following one another in the path's elements. A subpath that ends
// where it began is closed, so that its outline has a corner there as everywhere else.
QString PathData(const QPainterPath& path) {
    QString data;
    QPointF subpathStart;
    for (int at = 0; at < path.elementCount(); ++at) {
        const QPainterPath::Element element = path.elementAt(at);
        const QString point = Number(element.x) + QLatin1Char(' ') + Number(element.y);
        switch (element.type) {
        case QPainterPath::MoveToElement:
            data += QStringLiteral("M") + point;
            subpathStart = element;
            break;
        case QPainterPath::LineToElement:
            data += QStringLiteral("L") + point;
            break;
        case QPainterPath::CurveToElement:
            data += QStringLiteral("C") + point;
            break;
        case QPainterPath::CurveToDataElement:
            data += QLatin1Char(' ') + point;
            break;
        }
        const bool subpathEnds = at + 1 == path.elementCount() || path.elementAt(at + 1).isMoveTo();
        if (subpathEnds && !element.isMoveTo() && QPointF(element) == subpathStart)
            data += QLatin1Char('Z');
    }
    return data;
}

QByteArray SvgPath(const Shape& shape) {
    const QString fill = shape.fill.isValid() ? shape.fill.name() : QStringLiteral("none");
    const QString outline =
        shape.outline.isValid()
            ? QStringLiteral(" stroke=\"%1\" stroke-width=\"%2\" stroke-linecap=\"butt\" "
                             "stroke-linejoin=\"miter\"")
                  .arg(shape.outline.name(), Number(shape.outlineWidth))
            : QString();
    return QStringLiteral("<path fill=\"%1\"%2 d=\"%3\"/>\n")
        .arg(fill, outline, PathData(shape.path))
        .toUtf8();
}

} // namespace

const std::vector<int>& Sizes() {
    static const std::vector<int> sizes{16, 32, 48, 64, 128, 256};
    return sizes;
}

QImage Picture(int size) {
    switch (size) {
    case 16:
        return PixelDrawing(MainIcon16);
    case 32:
        return PixelDrawing(MainIcon32);
    case 48:
        return Scaled(PixelDrawing(MainIcon32), size);
    case 64:
    case 128:
    case 256:
        return Painted(size);
    default:
        throw std::invalid_argument("no icon of that size");
    }
}

QByteArray Svg() {
    QByteArray svg = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" "
                                    "height=\"%1\" viewBox=\"0 0 %1 %1\">\n")
                         .arg(DrawingSide)
                         .toUtf8();
    for (const Shape& shape : Shapes())
        svg += SvgPath(shape);
    return svg + "</svg>\n";
}

} // namespace themeicons
