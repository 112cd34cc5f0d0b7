#include "app/CommandLineProgram.h"
#include "app/Program.h"
#include "platform/forms/TApplication.h"
#include "platform/ibx/ConnectionAttempt.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// The program's own options are long ones; Qt's own, which the window takes (-session ID from
// the session manager, say), have one dash.
bool AsksTheCommandLine(int argc, char** argv) {
    return std::any_of(argv + 1, argv + argc,
                       [](const char* argument) { return std::strncmp(argument, "--", 2) == 0; });
}

} // namespace

int main(int argc, char** argv) {
    // Read before any GUI object exists: the command line needs no display.
    if (AsksTheCommandLine(argc, argv))
        return Finish(RunCommandLine(argc, argv));
    int result = 0;
    {
        QApplication qt(argc, argv);
        TApplication application(qt);
        result = RunProgram();
    }
    return Finish(result);
}
