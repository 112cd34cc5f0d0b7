#include "app/CommandLine.h"
#include "app/CommandLineProgram.h"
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

// The arguments are read before the application object exists: an answer on the command line,
// and the purge run from it, need no display, and none of Qt's screen plugins is loaded for them.
int main(int argc, char** argv) {
    const CommandLine line = CommandLine::Parse(ArgumentsOf(argc, argv));
    if (line.action == CommandLine::Action::Purge) {
        EngineLockFolder::Choose();
        return Finish(RunCommandLine(argc, argv, line.purge));
    }
    if (line.action != CommandLine::Action::OpenWindow)
        return AnswerWithoutWindow(line);
    EngineLockFolder::Choose();
    int result = 0;
    {
        QApplication qt(argc, argv);
        TApplication application(qt);
        result = RunProgram();
    }
    return Finish(result);
}
