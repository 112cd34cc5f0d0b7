// What `cmake --install` lays out for a Linux desktop, checked by the desktop's own tools: the
// launcher entry (desktop-file-validate), the software centre's description (appstreamcli)
// and the icon theme's pictures, the scalable one drawn by librsvg (rsvg-convert).
#include "tests/support/QtPrinters.h"
#include "tests/support/TestConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct ToolRun {
    int exitCode = -1;
    QString output;
};

ToolRun RunTool(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    if (!tool.waitForFinished(60000))
        return {-1, program + QStringLiteral(": ") + tool.errorString()};
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            QString::fromUtf8(tool.readAll())};
}

class DesktopFilesTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix = std::make_unique<QTemporaryDir>();
        const ToolRun install =
            RunTool(QStringLiteral("cmake"),
                    {QStringLiteral("--install"), QString::fromUtf8(testconfig::BinaryDir),
                     QStringLiteral("--prefix"), prefix->path()});
        ASSERT_EQ(install.exitCode, 0) << install.output;
    }
    static void TearDownTestSuite() { prefix.reset(); }

    static QString Installed(const QString& path) { return prefix->filePath(path); }
    static QImage Picture(int size) {
        return QImage(Installed(
                          QStringLiteral("share/icons/hicolor/%1x%1/apps/rpo-purge.png").arg(size)))
            .convertToFormat(QImage::Format_ARGB32);
    }

    static std::unique_ptr<QTemporaryDir> prefix;
};

std::unique_ptr<QTemporaryDir> DesktopFilesTest::prefix;

TEST_F(DesktopFilesTest, TheLauncherEntryIsValid) {
    const ToolRun check =
        RunTool(QStringLiteral("desktop-file-validate"),
                {Installed(QStringLiteral("share/applications/rpo-purge.desktop"))});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_TRUE(check.output.isEmpty()) << check.output;
}

TEST_F(DesktopFilesTest, TheSoftwareCentreDescriptionIsValidAndShowsBothPictures) {
    const QStringList metainfo = QDir(Installed(QStringLiteral("share/metainfo")))
                                     .entryList({QStringLiteral("*.metainfo.xml")}, QDir::Files);
    ASSERT_EQ(metainfo.size(), 1) << metainfo.join(' ');
    const QString file = Installed(QStringLiteral("share/metainfo/") + metainfo.front());
    const ToolRun check = RunTool(QStringLiteral("appstreamcli"),
                                  {QStringLiteral("validate"), QStringLiteral("--no-net"), file});
    EXPECT_EQ(check.exitCode, 0) << check.output;

    QFile text(file);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(text.readAll());
    for (const char* expected :
         {"<launchable type=\"desktop-id\">rpo-purge.desktop</launchable>", "/docs/main-window.png",
          "/docs/settings-dialog.png", "<summary>Удаление ненужных записей в бд ЖТЛ</summary>"})
        EXPECT_TRUE(xml.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_EQ(xml.count(QStringLiteral("<caption>")), 2);
}

TEST_F(DesktopFilesTest, TheIconStandsInTheThemeAtEachSize) {
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        EXPECT_EQ(Picture(size).size(), QSize(size, size)) << size;
    }
    EXPECT_TRUE(QFile::exists(
        Installed(QStringLiteral("share/icons/hicolor/scalable/apps/rpo-purge.svg"))));
}

// How far apart two colours are: the largest difference of a channel, colour counting only
// where either is not transparent.
int Distance(QRgb a, QRgb b) {
    const int alpha = std::abs(qAlpha(a) - qAlpha(b));
    if (qAlpha(a) == 0 && qAlpha(b) == 0)
        return 0;
    return std::max({alpha, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// The share of the pixels of `picture` that differ by more than `tolerance` from `drawn` read
// at `at(x, y)`.
double Differing(const QImage& picture, const QImage& drawn,
                 const std::function<QPoint(int x, int y)>& at, int tolerance = 0) {
    int differing = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            differing += Distance(picture.pixel(x, y), drawn.pixel(at(x, y))) > tolerance ? 1 : 0;
    return double(differing) / (picture.width() * picture.height());
}

QPoint Same(int x, int y) {
    return {x, y};
}

class ScalableIconTest : public DesktopFilesTest {
protected:
    static QImage Drawn(int size) {
        const QString drawn = prefix->filePath(QStringLiteral("drawn-%1.png").arg(size));
        const ToolRun render =
            RunTool(QStringLiteral("rsvg-convert"),
                    {QStringLiteral("-w"), QString::number(size), QStringLiteral("-h"),
                     QString::number(size), QStringLiteral("-o"), drawn,
                     Installed(QStringLiteral("share/icons/hicolor/scalable/apps/rpo-purge.svg"))});
        EXPECT_EQ(render.exitCode, 0) << render.output;
        return QImage(drawn).convertToFormat(QImage::Format_ARGB32);
    }
};

// librsvg draws the scalable icon as the program drew the large pictures: they are one
// drawing, and the window's own 32 pixel picture is that drawing too.
TEST_F(ScalableIconTest, IsTheDrawingOfThePictures) {
    for (const int size : {64, 128, 256}) {
        const QImage drawn = Drawn(size);
        ASSERT_EQ(drawn.size(), QSize(size, size));
        EXPECT_LT(Differing(Picture(size), drawn, Same, 64), 0.01) << size;
    }
    EXPECT_LT(Differing(Picture(32), Drawn(32), Same, 64), 0.1);
}

// Enlarged, its slanted and round edges stay smooth: the drawing at 256 pixels is not made of
// blocks of 8, as the 32 pixel picture enlarged would be.
TEST_F(ScalableIconTest, StaysSharpWhenEnlarged) {
    const QImage drawn = Drawn(256);
    const auto block = [](int x, int y) { return QPoint(x / 8 * 8, y / 8 * 8); };
    EXPECT_GT(Differing(drawn, drawn, block), 0.02);
    QFile svg(Installed(QStringLiteral("share/icons/hicolor/scalable/apps/rpo-purge.svg")));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    EXPECT_LT(svg.readAll().count("<path"), 16);
}

// The timer's example, checked by systemd itself as the administrator would put it in place,
// the program where it was installed; its command is one the program takes, in a sandbox that
// systemd rates as safe.
TEST_F(DesktopFilesTest, TheMonthlyTimerIsAnExampleSystemdTakes) {
    const QString examples = Installed(QStringLiteral("share/doc/rpo-purge/examples"));
    const QString program = Installed(QStringLiteral("bin/rpo-purge"));
    QTemporaryDir units;
    for (const QString& unit :
         {QStringLiteral("rpo-purge.service"), QStringLiteral("rpo-purge.timer")}) {
        QFile example(examples + QLatin1Char('/') + unit);
        ASSERT_TRUE(example.open(QIODevice::ReadOnly)) << unit.toStdString();
        QFile copy(units.filePath(unit));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(QString::fromUtf8(example.readAll())
                       .replace(QStringLiteral("/usr/bin/rpo-purge"), program)
                       .toUtf8());
    }
    QProcess verify;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MANPATH"), Installed(QStringLiteral("share/man")));
    verify.setProcessEnvironment(environment);
    verify.setProcessChannelMode(QProcess::MergedChannels);
    verify.start(QStringLiteral("systemd-analyze"),
                 {QStringLiteral("verify"), units.filePath(QStringLiteral("rpo-purge.service")),
                  units.filePath(QStringLiteral("rpo-purge.timer"))});
    ASSERT_TRUE(verify.waitForFinished(60000));
    EXPECT_EQ(verify.exitCode(), 0) << verify.readAll().toStdString();
    // Hardened: systemd rates what the service may reach and do at 2.0 or less of 10 (OK).
    const ToolRun security = RunTool(QStringLiteral("systemd-analyze"),
                                     {QStringLiteral("security"), QStringLiteral("--offline=yes"),
                                      QStringLiteral("--threshold=20"),
                                      units.filePath(QStringLiteral("rpo-purge.service"))});
    EXPECT_EQ(security.exitCode, 0) << security.output.toStdString();

    QFile service(units.filePath(QStringLiteral("rpo-purge.service")));
    ASSERT_TRUE(service.open(QIODevice::ReadOnly));
    const QString execStart = QString::fromUtf8(service.readAll())
                                  .section(QStringLiteral("\nExecStart="), 1)
                                  .section(QLatin1Char('\n'), 0, 0);
    QStringList command = execStart.split(QLatin1Char(' '));
    ASSERT_EQ(command.takeFirst(), program);
    EXPECT_EQ(command, (QStringList{QStringLiteral("--delete"), QStringLiteral("--older-than"),
                                    QStringLiteral("36"), QStringLiteral("--yes")}));
    // Past the reading of its options, it stops at the settings file named.
    const ToolRun run =
        RunTool(program, command + QStringList{QStringLiteral("--settings"),
                                               QStringLiteral("/nowhere/data.ini")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.output.startsWith(QStringLiteral("rpo-purge: Файл настроек /nowhere/data.ini")))
        << run.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Installed(QStringLiteral("lib/systemd"))));
}

} // namespace
