/*
 * Puts a question on the terminal and turns the event loop until an answer is set. Ask clears what
 * an earlier question left, then a notifier calls ReadInput when standard input is readable.
 * ReadInput collects bytes in `pending` and hands whole lines to Take; Take, Stop or the end of
 * the input sets `answer`, which ends the loop.
 */
#include "console/TerminalQuestion.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <unistd.h>

namespace {
const QString Choices = QStringLiteral(" (да/нет): ");
const QString AskAgain = QStringLiteral("Ответьте «да» или «нет»: ");
} // namespace

TerminalQuestion::Answer TerminalQuestion::Ask(const QString& question) {
    answer.reset();
    pending.clear();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    connect(&input, &QSocketNotifier::activated, this, [this] { ReadInput(); });
    output.Prompt(question + Choices);
    while (!answer)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return *answer;
}

void TerminalQuestion::Stop() {
    // An answer already given wins over a stop.
    if (!answer)
        answer = Answer::Stopped;
}

void TerminalQuestion::ReadInput() {
    std::array<char, 256> chunk{};
    const ssize_t length = read(STDIN_FILENO, chunk.data(), chunk.size());
    if (length < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (length <= 0) {
        // The line the prompt stands on ends here.
        output.Message(QString());
        answer = Answer::No;
        return;
    }
    // Bytes are decoded only as whole lines, since a read may end inside a two-byte Cyrillic
    // letter.
    pending.append(chunk.data(), length);
    qsizetype end = 0;
    // When one read brings the lines «нет» and «да», the first decides and the next Ask clears the
    // second.
    while (!answer && (end = pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(pending.left(end));
        pending.remove(0, end + 1);
        Take(line);
    }
}

void TerminalQuestion::Take(const QString& line) {
    const QString word = line.trimmed().toLower();
    if (word == QStringLiteral("да"))
        answer = Answer::Yes;
    else if (word == QStringLiteral("нет"))
        answer = Answer::No;
    else
        output.Prompt(AskAgain);
}
