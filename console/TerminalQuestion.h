#pragma once

#include "console/ConsoleOutput.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

// A question put on standard error and answered «да» or «нет» on standard input, a line at a
// time; another answer is asked again, and the end of the input is a «нет». The main thread
// waits for it in its event loop, so a stop can end it meanwhile.
class TerminalQuestion : public QObject {
    Q_OBJECT

public:
    enum class Answer { Yes, No, Stopped };

    explicit TerminalQuestion(ConsoleOutput& output) : output(output) {}

    Answer Ask(const QString& question);
    // Main thread, while Ask waits.
    void Stop();

private:
    void ReadInput();
    void Take(const QString& line);

    ConsoleOutput& output;
    QByteArray pending;
    std::optional<Answer> answer;
};
