/*
 * Writes the database and login to a temporary settings file, then runs rpo-purge with that file
 * and returns what it printed. The constructor writes the file and throws if it cannot, so an
 * object that exists has its settings in place. Each Run starts a new process on the same file,
 * with arguments such as those OnRange builds.
 */
#include "bench/CommandLineProgram.h"

#include "purge/PurgeStatements.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTextStream>
#include <stdexcept>

CommandLineProgram::CommandLineProgram(const QString& work, const QString& database,
                                       const DatabaseUser& user)
    : work(work), settings(work + QStringLiteral("/command-line-XXXXXX.ini")) {
    if (!settings.open())
        throw std::runtime_error("cannot write a settings file in " + work.toStdString());
    QTextStream(&settings) << "[Base]\nFile=" << database << "\nLogin=" << user.Name
                           << "\nPass=" << user.Password << "\n";
    // The child opens the file by its name, so the text must have left this process's buffer
    // before Run.
    if (!settings.flush())
        throw std::runtime_error("cannot write " + settings.fileName().toStdString());
}

QString CommandLineProgram::Run(const QStringList& arguments) const {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), work + QStringLiteral("/state"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    // A question from the program meets the end of input instead of waiting for an answer.
    program.setStandardInputFile(QProcess::nullDevice());
    const QStringList all =
        arguments + QStringList{QStringLiteral("--settings"), settings.fileName()};
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/rpo-purge"),
                  all);
    const bool ended = program.waitForFinished(-1);
    const QString output = QString::fromUtf8(program.readAll());
    // ended is also false when the program could not be started; the exit code has a meaning only
    // after a normal exit.
    if (!ended || program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0)
        throw std::runtime_error("rpo-purge " + all.join(u' ').toStdString() +
                                 " failed: " + output.toStdString());
    return output;
}

QStringList CommandLineProgram::OnRange(const QString& action, const bench::Range& range) {
    return {action, QStringLiteral("--from"), DateText(range.first), QStringLiteral("--to"),
            DateText(range.last)};
}
