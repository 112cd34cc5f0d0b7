#include "app/CommandLine.h"
#include "app/CommandLineProgram.h"
#include "app/Program.h"
#include "app/QtLocaleNotice.h"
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

// Work with the client library that is left (an opening given up, a connection closing on its
// own thread) ends by itself, on a silent network only within the library's time-outs, and its
// exit handlers would wait for it. The work is over by then, the window's settings saved, the
// command line's results written: a moment for work that is about to end, then no more.
int Finish(int result) {
    constexpr std::chrono::milliseconds LingerAtMost{500};
    if (!LingeringWork::AwaitNone(LingerAtMost)) {
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}

} // namespace

// The arguments are read before the application object exists: an answer on the command line,
// and the purge run from it, need no display, and none of Qt's screen plugins is loaded for them.
int main(int argc, char** argv) {
    QuietQtLocaleNotice();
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
