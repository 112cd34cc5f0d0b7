// Build step: writes the program's icon as PNG files for the desktop's icon theme.
#include "forms/Glyphs.h"
#include "platform/forms/TBitmap.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: rpo-purge-icons OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const bool written =
        TransparentBitmap(MainIcon32).save(out.filePath(QStringLiteral("rpo-purge-32.png"))) &&
        TransparentBitmap(MainIcon16).save(out.filePath(QStringLiteral("rpo-purge-16.png")));
    return written ? 0 : 1;
}
