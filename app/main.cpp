#include "app/Program.h"
#include "platform/forms/TApplication.h"
#include "platform/ibx/ConnectionAttempt.h"

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
    int result = 0;
    {
        QApplication qt(argc, argv);
        TApplication application(qt);
        result = RunProgram();
    }
    // An opening given up may still wait for a silent server in the client library, whose
    // exit handlers would wait for it; the settings are saved and every window is closed.
    if (ConnectionAttempt::Abandoned() > 0)
        std::_Exit(result);
    return result;
}
