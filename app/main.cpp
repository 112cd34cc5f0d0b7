#include "app/Program.h"
#include "platform/forms/TApplication.h"
#include "platform/ibx/LingeringWork.h"

#include <QApplication>
#include <chrono>
#include <cstdlib>

int main(int argc, char** argv) {
    int result = 0;
    {
        QApplication qt(argc, argv);
        TApplication application(qt);
        result = RunProgram();
    }
    // Work with the client library that is left (an opening given up, a connection closing
    // on its own thread) ends by itself, on a silent network only within the library's
    // time-outs, and its exit handlers would wait for it. The settings are saved and every
    // window is closed: a moment for work that is about to end, then no more.
    constexpr std::chrono::milliseconds LingerAtMost{500};
    if (!LingeringWork::AwaitNone(LingerAtMost))
        std::_Exit(result);
    return result;
}
