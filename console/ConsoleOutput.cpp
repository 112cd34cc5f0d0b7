#include "console/ConsoleOutput.h"

#include "platform/core/VisibleText.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace {
constexpr int UsualWidth = 80;
// Back to the start of the line, and the rest of it erased.
constexpr QLatin1Char ReturnToStart('\r');
constexpr QLatin1StringView EraseToEnd("\x1b[K");
} // namespace

ConsoleOutput::ConsoleOutput(FILE* results, FILE* messages)
    : results(results), messages(messages), terminal(isatty(fileno(messages)) == 1) {}

void ConsoleOutput::Write(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

void ConsoleOutput::Result(const QString& line) {
    ClearLine();
    Write(results, VisibleLines(line) + QLatin1Char('\n'));
}

void ConsoleOutput::Message(const QString& text) {
    ClearLine();
    Write(messages, VisibleLines(text) + QLatin1Char('\n'));
}

void ConsoleOutput::Prompt(const QString& text) {
    ClearLine();
    Write(messages, VisibleLines(text));
}

// One column short of the width: a line that fills it would wrap on some terminals, and the
// next redraw would start on the line below.
void ConsoleOutput::DrawLine(const QString& line) {
    if (!terminal)
        return;
    const int room = Width() - 1;
    const QString shown = line.size() > room ? line.left(room - 1) + QChar(0x2026) : line;
    Write(messages, ReturnToStart + shown + EraseToEnd);
    lineDrawn = true;
}

void ConsoleOutput::ClearLine() {
    if (!lineDrawn)
        return;
    Write(messages, QString(ReturnToStart) + EraseToEnd);
    lineDrawn = false;
}

int ConsoleOutput::Width() const {
    winsize size{};
    if (ioctl(fileno(messages), TIOCGWINSZ, &size) == 0 && size.ws_col > 1)
        return size.ws_col;
    return UsualWidth;
}
