#include "app/CommandLine.h"
#include "app/Program.h"
#include "platform/forms/TApplication.h"
#include "platform/ibx/EngineLockFolder.h"
#include "platform/ibx/LingeringWork.h"

#include <QApplication>
#include <chrono>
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
    // Work with the client library that is left (an opening given up, a connection closing
    // on its own thread) ends by itself, on a silent network only within the library's
    // time-outs, and its exit handlers would wait for it. The settings are saved and every
    // window is closed: a moment for work that is about to end, then no more.
    constexpr std::chrono::milliseconds LingerAtMost{500};
    if (!LingeringWork::AwaitNone(LingerAtMost))
        std::_Exit(result);
    return result;
}
