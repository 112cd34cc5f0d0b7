// The built program, as the field starts it, on a data.ini beside it that is no settings file:
// the window on Qt's offscreen platform, the command line without a display. A pipe holds
// neither up, and a termination signal ends both; nothing it cannot read is rewritten; the
// database the defaults tried is named, with why the defaults hold, and a path's control
// characters reach the terminal escaped.
#include "tests/console/ProgramCopy.h"
#include "tests/support/TestFiles.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const QStringList countArguments{QStringLiteral("--count"), QStringLiteral("--from"),
                                 QStringLiteral("01.01.2013"), QStringLiteral("--to"),
                                 QStringLiteral("31.01.2013")};
// Far beyond what any start takes: only a program that hangs meets it.
constexpr int HangGuardMs = 120000;

bool IsPipe(const QString& path) {
    struct stat status {};
    return lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

class UnusableSettingsFile : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        program.emplace(dir.filePath(QStringLiteral("program")));
    }

    void MakePipe() const {
        ASSERT_EQ(mkfifo(QFile::encodeName(program->IniBeside()).constData(), 0644), 0);
    }

    QProcessEnvironment Window() const {
        return program->Environment(QStringLiteral("ru_RU.UTF-8"),
                                    {QStringLiteral("QT_QPA_PLATFORM=offscreen")});
    }

    // Ends it with SIGTERM once `ready` holds of what it wrote to standard error, or at once
    // where nothing is awaited; what it wrote, once it has ended.
    QString Terminate(QProcess& process, const QString& awaited = {}) const {
        QString err;
        const QDeadlineTimer guard(HangGuardMs);
        while (!awaited.isEmpty() && !err.contains(awaited) && !guard.hasExpired() &&
               process.state() == QProcess::Running) {
            process.waitForReadyRead(1000);
            err += QString::fromUtf8(process.readAllStandardError());
        }
        EXPECT_TRUE(awaited.isEmpty() || err.contains(awaited)) << err.toStdString();
        if (process.state() == QProcess::Running)
            kill(static_cast<pid_t>(process.processId()), SIGTERM);
        const bool ended =
            process.state() == QProcess::NotRunning || process.waitForFinished(HangGuardMs);
        EXPECT_TRUE(ended) << "SIGTERM did not end the program";
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        return err + QString::fromUtf8(process.readAllStandardError());
    }

    // The window, ended by SIGTERM once its event loop runs, so that it closes the ordinary
    // way, saving its settings. A signal that came before it ran ended it at once: it is
    // started again, the signal put off longer each time. What it wrote to standard error.
    QString CloseTheWindowAsTheSessionEnds() const {
        for (int waitMs = 250; waitMs <= 32000; waitMs *= 2) {
            QProcess process;
            program->Start(process, {}, Window());
            process.waitForFinished(waitMs);
            const QString err = Terminate(process);
            if (process.exitStatus() == QProcess::NormalExit)
                return err;
        }
        ADD_FAILURE() << "the window never ran its event loop";
        return {};
    }

    QTemporaryDir dir;
    std::optional<ProgramCopy> program;
};

TEST_F(UnusableSettingsFile, APipeHoldsTheCommandLineUpNeitherWhileItReadsNorAfter) {
    ASSERT_NO_FATAL_FAILURE(MakePipe());
    QProcess process;
    program->Start(process, countArguments);
    const QString err =
        Terminate(process, program->IniBeside() + QStringLiteral(" — канал (FIFO)"));
    EXPECT_TRUE(IsPipe(program->IniBeside()));
    EXPECT_NE(process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 0, 0)
        << err.toStdString();
}

// Before the window's loop runs, the signal ends it at once; once it waits in the loop, it
// closes the ordinary way, its save refused.
TEST_F(UnusableSettingsFile, APipeHoldsTheWindowUpNeitherWhileItReadsNorAfter) {
    ASSERT_NO_FATAL_FAILURE(MakePipe());
    QProcess early;
    program->Start(early, {}, Window());
    Terminate(early);
    EXPECT_TRUE(IsPipe(program->IniBeside()));

    const QString err = CloseTheWindowAsTheSessionEnds();
    EXPECT_TRUE(err.contains(program->IniBeside() + QStringLiteral(" — канал (FIFO)")))
        << err.toStdString();
    EXPECT_TRUE(IsPipe(program->IniBeside()));
}

struct UnreadCase {
    const char* name;
    std::function<void(const QString& path)> make;
};

void PrintTo(const UnreadCase& c, std::ostream* out) {
    *out << c.name;
}

class UnreadFile : public UnusableSettingsFile, public testing::WithParamInterface<UnreadCase> {};

// The window's settings are saved as it closes: not into a file it could not read, which it
// named.
TEST_P(UnreadFile, IsLeftAsItWasWhenTheWindowCloses) {
    GetParam().make(program->IniBeside());
    const QFileInfo before(program->IniBeside());
    const QByteArray bytes = before.isSymLink() ? QByteArray() : testfiles::Read(before.filePath());
    const QString err = CloseTheWindowAsTheSessionEnds();
    EXPECT_TRUE(err.contains(QStringLiteral("Файл настроек ") + program->IniBeside()))
        << err.toStdString();
    const QFileInfo after(program->IniBeside());
    EXPECT_EQ(after.isSymLink(), before.isSymLink());
    if (!after.isSymLink())
        EXPECT_EQ(testfiles::Read(after.filePath()), bytes) << err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Window, UnreadFile,
    testing::Values(UnreadCase{"RandomBytes",
                               [](const QString& path) {
                                   testfiles::Write(path, testfiles::NoiseBytes(4096));
                               }},
                    UnreadCase{"Utf16BigEndian",
                               [](const QString& path) {
                                   testfiles::Write(path, QStringEncoder(QStringConverter::Utf16BE)(
                                                              u"[]\nLeft=5\n"_qs));
                               }},
                    UnreadCase{"LinkToItself",
                               [](const QString& path) {
                                   ASSERT_TRUE(QFile::link(QFileInfo(path).fileName(), path));
                               }}),
    testing::PrintToStringParamName());

// None there: the user hears where the settings were looked for and what the defaults tried.
TEST_F(UnusableSettingsFile, TheCommandLineNamesTheDefaultsAndTheDatabaseTheyTried) {
    const ProgramCopy::Outcome outcome = program->Run(countArguments, {}, HangGuardMs);
    EXPECT_TRUE(outcome.err.contains(QStringLiteral("Файла настроек ") + program->IniBeside() +
                                     QStringLiteral(" нет. Программа подключается к базе данных "
                                                    "по умолчанию localhost:/opt/zhtl/db/ZHTL.IB "
                                                    "как пользователь sysdba.")))
        << outcome.err.toStdString();
    EXPECT_TRUE(
        outcome.err.contains(QStringLiteral("\nБаза данных: localhost:/opt/zhtl/db/ZHTL.IB\n")))
        << outcome.err.toStdString();
}

// A carriage return in the path, which data.ini can hold, would send the terminal's cursor back
// over the line.
TEST_F(UnusableSettingsFile, TheCommandLineShowsControlCharactersOfThePathEscaped) {
    testfiles::Write(program->IniBeside(),
                     "[Base]\nFile=" + dir.filePath(QStringLiteral("no\rsuch\tbase.fdb")).toUtf8() +
                         "\nLogin=SYSDBA\n");
    const ProgramCopy::Outcome outcome = program->Run(countArguments, {}, HangGuardMs);
    EXPECT_TRUE(outcome.err.contains(QStringLiteral("База данных: ") + dir.path() +
                                     QStringLiteral("/no\\rsuch\\tbase.fdb\n")))
        << outcome.err.toStdString();
    EXPECT_FALSE(outcome.err.contains(QLatin1Char('\r'))) << outcome.err.toStdString();
    EXPECT_FALSE(outcome.err.contains(QLatin1Char('\t'))) << outcome.err.toStdString();
}

} // namespace
