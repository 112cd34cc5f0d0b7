// The program's arguments: what each asks, and the built program answering on a machine
// without a display, where any attempt to open a window would abort it.
#include "app/CommandLine.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestConfig.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

using Action = CommandLine::Action;

// Checks the reading of the arguments from two sides. Table rows go straight to CommandLine::Parse
// in this process, and each is compared in three results: the action, the refusal text and the
// options gathered for the purge. The built program is then started as a child through
// RunWithoutDisplay, which hands back the exit code and the two output streams apart, so a test
// can require one stream to hold the text and the other to be empty.
struct ParseCase {
    const char* name;
    QStringList arguments;
    Action action;
    QString refusal;
    // The purge's options it gathers.
    QStringList purge{};
};

// GoogleTest finds this function by the parameter's type, and PrintToStringParamName below builds
// each test's name from what it prints. A row's name must therefore be unique and hold only
// letters, digits and underscores.
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

class CommandLineParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineParseTest, TellsWhatTheArgumentsAsk) {
    // Parse expects the program's name first, as in argv, so the rows list only what follows it.
    const CommandLine line =
        CommandLine::Parse(QStringList{QStringLiteral("rpo-purge")} + GetParam().arguments);
    EXPECT_EQ(line.action, GetParam().action);
    EXPECT_EQ(line.refusal, GetParam().refusal);
    // Compared in every row, so a row that lists no purge options requires that none come back.
    // UnknownBesideThePurge begins with a valid --count, yet its refusal must leave this list
    // empty.
    EXPECT_EQ(line.purge, GetParam().purge);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, CommandLineParseTest,
    testing::Values(
        ParseCase{"None", {}, Action::OpenWindow, {}},
        ParseCase{"Help", {"--help"}, Action::PrintHelp, {}},
        ParseCase{"ShortHelp", {"-h"}, Action::PrintHelp, {}},
        ParseCase{"Version", {"--version"}, Action::PrintVersion, {}},
        ParseCase{"TheFirstOptionDecides", {"--version", "--help"}, Action::PrintVersion, {}},
        // A session manager restores the program with the options Qt registered for it.
        ParseCase{"QtsSessionWithItsValue", {"-session", "10d4f2c3"}, Action::OpenWindow, {}},
        ParseCase{
            "QtsStyleAfterAnEqualsSign", {"-style=fusion", "-reverse"}, Action::OpenWindow, {}},
        ParseCase{"QtsPlatformBeforeOurs",
                  {"-platform", "offscreen", "--version"},
                  Action::PrintVersion,
                  {}},
        ParseCase{"Unknown", {"--counts"}, Action::Refuse, "неизвестный параметр «--counts»"},
        ParseCase{
            "UnknownAfterAKnownOne", {"--help", "-x"}, Action::Refuse, "неизвестный параметр «-x»"},
        ParseCase{"AValueForAnOptionWithout",
                  {"--version=2"},
                  Action::Refuse,
                  "параметр «--version» не принимает значения"},
        // The purge's options with their values, Qt's left out, for the purge to read.
        ParseCase{"Purge",
                  {"--count", "--from", "01.01.2013", "-platform", "offscreen", "--to=31.01.2013"},
                  Action::Purge,
                  {},
                  {"--count", "--from", "01.01.2013", "--to=31.01.2013"}},
        ParseCase{"PurgeAfterQts",
                  {"-session", "10d4f2c3", "--delete", "--older-than", "36", "--yes"},
                  Action::Purge,
                  {},
                  {"--delete", "--older-than", "36", "--yes"}},
        ParseCase{"HelpBeforeThePurge", {"--help", "--count"}, Action::PrintHelp, {}, {"--count"}},
        ParseCase{"UnknownBesideThePurge",
                  {"--count", "--older-than", "3", "--frobnicate"},
                  Action::Refuse,
                  "неизвестный параметр «--frobnicate»"},
        ParseCase{"AFile",
                  {"/var/lib/zhtl/ZHTL.IB"},
                  Action::Refuse,
                  "лишний аргумент «/var/lib/zhtl/ZHTL.IB»"}),
    testing::PrintToStringParamName());

struct ProgramRun {
    // Stays -1 for a run that did not end by itself, which matches neither of the codes expected
    // below, 0 and 2.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The built program with nothing to show a window on: no display of either kind, and Qt
// told to use X, so that an application object would abort it; Qt says each plugin it loads.
ProgramRun RunWithoutDisplay(const QStringList& arguments) {
    // Starts empty and not as a copy of this process's environment: the child sees just the four
    // variables set here, so a DISPLAY of the desktop running the tests cannot reach it.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Qt writes these messages to standard error, so the tests that expect that stream to be empty
    // also prove that no plugin was looked for.
    environment.insert(QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QString::fromUtf8(testconfig::BinaryDir) + QStringLiteral("/bin/rpo-purge"),
                  arguments);
    // False after 30 seconds and also when the program could not be started. The second wait
    // collects the killed child before its QProcess is destroyed.
    if (!program.waitForFinished(30'000)) {
        program.kill();
        program.waitForFinished();
        return {};
    }
    // The exit code means something only after a normal exit; a run that crashed or was aborted is
    // reported as -1.
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            program.readAllStandardOutput(), program.readAllStandardError()};
}

TEST(CommandLineRun, HelpIsPrintedWithoutADisplay) {
    const ProgramRun run = RunWithoutDisplay({QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Decoded as UTF-8 although the child runs under LANG=C: the Russian text must not depend on
    // the locale. The next check pins the beginning itself, since Usage() alone would follow a
    // change of the text.
    EXPECT_EQ(QString::fromUtf8(run.out), CommandLine::Usage());
    EXPECT_TRUE(run.out.startsWith("Использование: rpo-purge")) << run.out.toStdString();
    EXPECT_EQ(run.err, QByteArray());
}

TEST(CommandLineRun, VersionIsPrintedWithoutADisplay) {
    const ProgramRun run = RunWithoutDisplay({QStringLiteral("--version")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The version macro is a string literal, joined with its neighbours when the test is compiled.
    EXPECT_EQ(run.out, QByteArray("rpo-purge " RPO_PURGE_VERSION "\n"));
    EXPECT_EQ(run.err, QByteArray());
}

TEST(CommandLineRun, AWrongOptionIsRefusedWithoutADisplay) {
    const ProgramRun run = RunWithoutDisplay({QStringLiteral("--wrong")});
    EXPECT_EQ(run.exitCode, 2);
    // A refusal goes to standard error alone, so a script reading the results never takes the
    // message for one.
    EXPECT_EQ(run.out, QByteArray());
    EXPECT_EQ(QString::fromUtf8(run.err),
              QStringLiteral("rpo-purge: неизвестный параметр «--wrong»\n"
                             "Справка: rpo-purge --help\n"));
}

// The purge's run has Qt's application object; on a locale that is not UTF-8, as under cron,
// only the program's own message reaches standard error, in UTF-8.
TEST(CommandLineRun, APurgeOnTheCLocaleSaysOnlyItsOwnMessage) {
    const ProgramRun run = RunWithoutDisplay({QStringLiteral("--count")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, QByteArray());
    EXPECT_EQ(QString::fromUtf8(run.err),
              QStringLiteral("rpo-purge: Укажите период: --from и --to или --older-than.\n"
                             "Справка: rpo-purge --help\n"));
}

} // namespace
