#pragma once

#include <QString>
#include <QStringList>

// What the arguments ask of the program, read before anything needs a display. Its own
// options are long ones ("--version"), a few with a short form ("-h"); the purge's ("--count",
// "--from DATE"…) are gathered for the purge run without a window, which reads them itself;
// Qt's own ("-session ID", "-platform NAME", "-style=NAME"…) are left to the application
// object, which reads them from the same arguments. Anything else is refused.
class CommandLine {
public:
    enum class Action { OpenWindow, PrintHelp, PrintVersion, Purge, Refuse };

    // The exit codes of a run without a window.
    static constexpr int Success = 0;
    static constexpr int UsageError = 2;

    // What the program answers without opening its window: the exit code and the texts for
    // standard output and standard error.
    struct Answer {
        int exitCode = Success;
        QString out;
        QString err;
    };

    // `arguments` as the program got them, its own name first.
    static CommandLine Parse(const QStringList& arguments);
    static QString Usage();

    Action action = Action::OpenWindow;
    // What was refused and why, for Refuse.
    QString refusal;
    // The purge's options with their values, in their order, for Purge.
    QStringList purge;

    // For every action but OpenWindow and Purge.
    Answer Reply() const;
};
