/*
 * Runs a benchmark body inside an offscreen Qt application and turns its exceptions into exit
 * codes.
 */
#include "bench/WindowBenchMain.h"

#include "platform/forms/TApplication.h"

#include <QApplication>
#include <cstdio>
#include <stdexcept>

int RunWindowBench(int argc, char** argv, const std::function<void(const QStringList&)>& run) {
    // Set before the QApplication, which chooses its platform plugin during construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    TApplication application(qt);
    try {
        application.Initialize();
        run(QCoreApplication::arguments());
    } catch (const std::invalid_argument& error) {
        // Must precede the std::exception handler, its base.
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
