#include "app/CommandLine.h"
#include "app/Program.h"
#include "platform/forms/TApplication.h"
#include "platform/ibx/ConnectionAttempt.h"
#include "platform/ibx/EngineLockFolder.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace {

QStringList ArgumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int at = 0; at < argc; ++at)
        arguments.append(QString::fromLocal8Bit(argv[at]));
    return arguments;
}

int AnswerWithoutWindow(const CommandLine& line) {
    const CommandLine::Answer answer = line.Reply();
    std::fputs(answer.out.toLocal8Bit().constData(), stdout);
    std::fputs(answer.err.toLocal8Bit().constData(), stderr);
    return answer.exitCode;
}

} // namespace

// The arguments are read before the application object exists: an answer on the command line
// needs no display, and none of Qt's screen plugins is loaded for it.
int main(int argc, char** argv) {
    const CommandLine line = CommandLine::Parse(ArgumentsOf(argc, argv));
    if (line.action != CommandLine::Action::OpenWindow)
        return AnswerWithoutWindow(line);
    EngineLockFolder::Choose();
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
