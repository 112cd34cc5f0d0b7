#pragma once

#include <QString>
#include <cstdio>

// The command line's two streams: results on standard output, for a script to read; whatever
// is said to the person or the log on standard error, where, on a terminal, a progress line
// may stand that is redrawn in place. Anything written clears that line first. All of it
// UTF-8, whatever the locale, control characters but line breaks escaped (VisibleText). Main
// thread only.
class ConsoleOutput {
public:
    ConsoleOutput(FILE* results, FILE* messages);
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

    bool MessagesToTerminal() const { return terminal; }

    void Result(const QString& line);
    void Message(const QString& text);
    // A question: stays on its line, for the answer to follow.
    void Prompt(const QString& text);
    // On a terminal: `line` in place of the last one drawn, cut to the terminal's width.
    void DrawLine(const QString& line);
    void ClearLine();

private:
    int Width() const;
    static void Write(FILE* stream, const QString& text);

    FILE* results;
    FILE* messages;
    const bool terminal;
    bool lineDrawn = false;
};
