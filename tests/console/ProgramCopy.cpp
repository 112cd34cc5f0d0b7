/*
 * Sets up a private copy of the built program in a given folder and runs it as a separate process
 * with a controlled environment. The constructor makes the folder and the copy, and WriteIni puts
 * the settings beside it, before a run that should read them. Run goes through Start, which
 * applies the environment, folder, empty input and wrapper, and then gathers the exit state and
 * output into an Outcome. Problems are recorded as non-fatal test failures, so the calling test
 * goes on.
 */
#include "tests/console/ProgramCopy.h"

#include "tests/support/TestConfig.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

namespace {
QString BuiltProgram() {
    return QString::fromUtf8(testconfig::BinaryDir) + QStringLiteral("/bin/rpo-purge");
}
} // namespace

ProgramCopy::ProgramCopy(const QString& folder) : folder(folder) {
    // Makes `folder` as well when it does not exist yet, which the copy below needs.
    QDir().mkpath(Home());
    EXPECT_TRUE(QFile::copy(BuiltProgram(), Executable())) << BuiltProgram().toStdString();
}

QString ProgramCopy::Executable() const {
    return folder + QStringLiteral("/rpo-purge");
}

QString ProgramCopy::Home() const {
    return folder + QStringLiteral("/home");
}

QString ProgramCopy::IniBeside() const {
    return folder + QStringLiteral("/data.ini");
}

void ProgramCopy::WriteIni(const QString& database, const QString& login,
                           const QString& password) const {
    // One arg() call with all three values replaces them in a single pass, so a %2 inside the path
    // stays as it is.
    testfiles::Write(IniBeside(),
                     QStringLiteral("[]\nLeft=100\nTop=100\nData1=01.01.2013\nData2=31.01.2013\n"
                                    "[Base]\nFile=%1\nLogin=%2\nPass=%3\n")
                         .arg(database, login, password)
                         .toUtf8());
}

QProcessEnvironment ProgramCopy::Environment(const QString& language,
                                             const QStringList& extra) const {
    // Starts empty: apart from the sanitizer options below, nothing comes from the test's own
    // environment.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("HOME"), Home());
    environment.insert(QStringLiteral("LANG"), language);
    environment.insert(QStringLiteral("LC_ALL"), language);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A sanitized build's program reports and checks as the suite does (tools/test-sanitized).
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    for (const char* sanitizer : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (own.contains(QLatin1String(sanitizer)))
            environment.insert(QLatin1String(sanitizer), own.value(QLatin1String(sanitizer)));
    // Cut at the first '=', so a value may hold more of them. Being inserted last, an extra
    // replaces a value set above: QT_QPA_PLATFORM=offscreen wins over xcb.
    for (const QString& each : extra)
        environment.insert(each.section(QLatin1Char('='), 0, 0), each.section(QLatin1Char('='), 1));
    return environment;
}

void ProgramCopy::Start(QProcess& process, const QStringList& arguments,
                        const QProcessEnvironment& environment) const {
    process.setProcessEnvironment(environment.isEmpty() ? Environment() : environment);
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    // A wrapper of {a, b} runs a with b, the program's path and then the arguments.
    if (wrapper.isEmpty())
        process.start(Executable(), arguments);
    else
        process.start(wrapper.first(), wrapper.mid(1) + QStringList{Executable()} + arguments);
    EXPECT_TRUE(process.waitForStarted()) << process.errorString().toStdString();
}

ProgramCopy::Outcome ProgramCopy::Run(const QStringList& arguments,
                                      const QProcessEnvironment& environment, int timeoutMs) const {
    QProcess process;
    QElapsedTimer took;
    took.start();
    Start(process, arguments, environment);
    Outcome outcome;
    // A hung program is killed and waited for, so the outcome below is still filled with what it
    // wrote.
    if (!process.waitForFinished(timeoutMs)) {
        ADD_FAILURE() << "the program did not end within " << timeoutMs << " ms";
        process.kill();
        process.waitForFinished();
    }
    outcome.ms = took.elapsed();
    // After a crash the exit code means nothing; look at this first.
    outcome.crashed = process.exitStatus() != QProcess::NormalExit;
    outcome.exitCode = process.exitCode();
    outcome.out = QString::fromUtf8(process.readAllStandardOutput());
    outcome.err = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}
