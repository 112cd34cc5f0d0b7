#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The built program as a scheduler or an administrator runs it from the command line: a copy
// of its own in a folder of the test's, so that data.ini beside it is the test's; no display
// (no DISPLAY, and Qt told to use X, so that a GUI object would abort the run); a home of its
// own, where the user's configuration, key and locks live; and a language of the test's
// choosing.
class ProgramCopy {
public:
    struct Outcome {
        int exitCode = -1;
        bool crashed = false;
        QString out;
        QString err;
        qint64 ms = 0;
    };

    // Copies the program into `folder`.
    explicit ProgramCopy(const QString& folder);

    QString Executable() const;
    QString Home() const;
    QString IniBeside() const;
    // Writes data.ini beside the program with the tricky fixture's main range.
    void WriteIni(const QString& database, const QString& login = QStringLiteral("SYSDBA"),
                  const QString& password = QString()) const;

    // The environment a timer's service gives it, in `language`, with `extra` added
    // ("NAME=value"), and a sanitized run's options.
    QProcessEnvironment Environment(const QString& language = QStringLiteral("ru_RU.UTF-8"),
                                    const QStringList& extra = {}) const;
    // From now on it runs through `wrapper` (setpriv, say), which gets its command after it.
    void RunThrough(const QStringList& wrapper) { this->wrapper = wrapper; }

    // Runs it to its end (at most `timeoutMs`, far beyond what a busy machine takes), its
    // standard input empty.
    Outcome Run(const QStringList& arguments, const QProcessEnvironment& environment = {},
                int timeoutMs = 120'000) const;
    // Starts it; the caller waits for it.
    void Start(QProcess& process, const QStringList& arguments,
               const QProcessEnvironment& environment = {}) const;

private:
    QString folder;
    QStringList wrapper;
};
