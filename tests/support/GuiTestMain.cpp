// Entry of the window tests: real widgets on Qt's offscreen platform, whose primary screen is
// 1024 x 768 at 96 dpi unless the caller chose a platform itself, or, with RPO_TEST_X_SERVER,
// on an X server of their own (Xvfb, as large): "bare", or with the window manager it names.
// The user's private data and state folders are fresh ones, so no test touches a real key or
// lock. The desktop's locale is the one CTest names, if it names one.
#include "platform/forms/TApplication.h"
#include "tests/support/ProcessEndWatch.h"
#include "tests/support/TestConfig.h"
#include "tests/support/XDisplay.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

namespace {

QByteArray OffscreenPlatform(const QTemporaryDir& dir) {
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (file.open(QIODevice::WriteOnly))
        file.write(R"({"windowFrameMargins": true, "screens": [{"name": "primary", "x": 0, "y": 0,
            "width": 1024, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    return "offscreen:configfile=" + QFile::encodeName(config);
}

// A server that cannot be had ends the process, which fails every test of it.
std::unique_ptr<XDisplay> OwnXServer() {
    const QString server = qEnvironmentVariable("RPO_TEST_X_SERVER");
    if (server.isEmpty())
        return nullptr;
    auto display = std::make_unique<XDisplay>(server == QLatin1String("bare") ? QString() : server);
    qputenv("DISPLAY", display->Name().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    return display;
}

// The locale a desktop session would start the program with, RPO_TEST_DESKTOP: LANG, or
// LANG+LC_TIME. Set before anything reads it.
void UseDesktopLocale() {
    const QByteArray desktop = qgetenv("RPO_TEST_DESKTOP");
    if (desktop.isEmpty())
        return;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_COLLATE",
                             "LC_MONETARY", "LC_MESSAGES", "LC_PAPER", "LC_NAME", "LC_ADDRESS",
                             "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION", "LANGUAGE"})
        qunsetenv(name);
    const QList<QByteArray> categories = desktop.split('+');
    qputenv("LANG", categories.constFirst());
    if (categories.size() > 1)
        qputenv("LC_TIME", categories.constLast());
    qputenv("LOCPATH", testconfig::LocaleDir);
}

} // namespace

int main(int argc, char** argv) {
    UseDesktopLocale();
    ProcessEndWatch end(std::chrono::seconds(60));
    testing::InitGoogleTest(&argc, argv);
    const QTemporaryDir dir;
    const std::unique_ptr<XDisplay> xServer = OwnXServer();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", OffscreenPlatform(dir));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
    QApplication app(argc, argv);
    TApplication application(app);
    const int failed = RUN_ALL_TESTS();
    end.Ending();
    if (application.HasPendingAnswers()) {
        fprintf(stderr, "a queued answer to a modal window was never used\n");
        return 1;
    }
    return failed;
}
