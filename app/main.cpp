#include "app/CommandLineProgram.h"
#include "app/Program.h"
#include "platform/forms/TApplication.h"
#include "platform/ibx/ConnectionAttempt.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace {

// An opening given up may still wait for a silent server in the client library, whose exit
// handlers would wait for it; the work is over by then, the window's settings saved.
int Finish(int result) {
    if (ConnectionAttempt::Abandoned() > 0) {
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}

} // namespace

int main(int argc, char** argv) {
    // Arguments are the command line's, before any GUI object exists.
    if (argc > 1)
        return Finish(RunCommandLine(argc, argv));
    int result = 0;
    {
        QApplication qt(argc, argv);
        TApplication application(qt);
        result = RunProgram();
    }
    return Finish(result);
}
