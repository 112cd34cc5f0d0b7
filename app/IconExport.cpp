// Build step: writes the program's icon for the desktop's icon theme, as PNG files of each
// size and a scalable SVG.
#include "app/ThemeIcons.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

namespace {

bool WriteSvg(const QString& path) {
    QFile file(path);
    const QByteArray svg = themeicons::Svg();
    return file.open(QIODevice::WriteOnly) && file.write(svg) == svg.size();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: rpo-purge-icons OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    bool written = WriteSvg(out.filePath(QStringLiteral("rpo-purge.svg")));
    for (const int size : themeicons::Sizes())
        written = written && themeicons::Picture(size).save(
                                 out.filePath(QStringLiteral("rpo-purge-%1.png").arg(size)));
    return written ? 0 : 1;
}
