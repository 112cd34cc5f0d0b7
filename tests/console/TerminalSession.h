#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <sys/types.h>

// A program run on a pseudo-terminal of its own, as a person runs it at a terminal: its
// standard input, output and error are the terminal, 100 columns wide. What it writes is read
// as the terminal shows it, control characters included.
class TerminalSession {
public:
    TerminalSession(const QString& program, const QStringList& arguments,
                    const QProcessEnvironment& environment, const QString& folder);
    // Kills the program if it still runs.
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    pid_t Pid() const { return pid; }
    // Reads until what was read contains `text`, for at most `timeoutMs`; whether it came. The
    // bounds are far beyond what a busy machine takes: only a hang reaches them.
    bool WaitFor(const QByteArray& text, int timeoutMs = 120'000);
    // What it has written so far.
    const QByteArray& Output() const { return output; }
    void Type(const QByteArray& keys);
    void Signal(int signal) const;
    // Reads to its end and waits for it, for at most `timeoutMs`; its exit code, or -1 when it
    // did not end or ended by a signal.
    int Wait(int timeoutMs = 120'000);

private:
    // Reads what is there within `timeoutMs`; false at the end of the output.
    bool ReadSome(int timeoutMs);

    pid_t pid = -1;
    int terminal = -1;
    QByteArray output;
};
