/*
 * Runs a program from the source tree's tools folder and blocks until it ends or the time limit
 * passes. Both output streams are merged, so the text returned or thrown holds errors in place
 * among the normal output.
 */
#include "tests/faults/ProjectTool.h"

#include "tests/support/TestConfig.h"

#include <QDir>
#include <QProcess>
#include <stdexcept>

QString RunProjectTool(const QString& tool, const QStringList& arguments,
                       const QProcessEnvironment& environment, int timeoutMs) {
    const QString program =
        QDir(QString::fromUtf8(testconfig::SourceDir)).filePath(QStringLiteral("tools/") + tool);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(timeoutMs);
    // The second wait lets the killed process be reaped before its remaining output is read; what
    // it printed until then still goes into the exception.
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    const QString output = QString::fromLocal8Bit(process.readAll());
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(
            QStringLiteral("%1 %2 failed (%3):\n%4")
                .arg(program, arguments.join(' '),
                     finished ? QStringLiteral("exit code %1").arg(process.exitCode())
                              : QStringLiteral("timed out"),
                     output)
                .toStdString());
    return output;
}
