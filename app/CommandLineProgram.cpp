#include "app/CommandLineProgram.h"

#include "app/TerminationRequest.h"
#include "console/CommandLinePurge.h"
#include "console/ConsoleOutput.h"
#include "console/EUsage.h"
#include "console/PurgeArguments.h"
#include "purge/ErrorAdvice.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

const QString ProgramName = QStringLiteral("rpo-purge");

QString Help() {
    return QStringLiteral("Использование: rpo-purge [ПАРАМЕТРЫ]\n"
                          "Без параметров открывает окно: удаление ненужных записей в базе ЖТЛ.\n"
                          "\n") +
           PurgeArguments::Usage() +
           QStringLiteral("\n"
                          "  --help              эта справка\n"
                          "  --version           версия программы\n");
}

int RunPurge(const PurgeOrder& order, ConsoleOutput& output) {
    CommandLinePurge* purge = nullptr;
    TerminationRequest termination([&purge] {
        if (purge)
            purge->Stop();
    });
    termination.ClaimFromEngine();
    CommandLinePurge run(order, output, [&termination] { termination.ClaimFromEngine(); });
    purge = &run;
    return static_cast<int>(run.Run());
}

} // namespace

int RunCommandLine(int argc, char** argv) {
    const QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(RPO_PURGE_FILE_VERSION));
    ConsoleOutput output(stdout, stderr);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments == QStringList{QStringLiteral("--help")}) {
        output.Result(Help());
        return static_cast<int>(ExitStatus::Done);
    }
    if (arguments == QStringList{QStringLiteral("--version")}) {
        output.Result(ProgramName + QLatin1Char(' ') + QCoreApplication::applicationVersion());
        return static_cast<int>(ExitStatus::Done);
    }
    try {
        return RunPurge(PurgeArguments::Parse(arguments), output);
    } catch (const EUsage& error) {
        output.Message(PurgeArguments::Refusal(error));
        return static_cast<int>(ExitStatus::WrongUsage);
    } catch (const Exception& error) {
        // The client library could not be loaded.
        output.Message(AdvisedMessage(error));
        return static_cast<int>(ExitStatus::Failed);
    }
}
