// The built program from the command line, as a scheduler or an administrator runs it: its own
// process without a display, with the embedded engine and through the test servers. Its
// counts and deletions, the range an age stands for, its exit codes, its stops by signal, its
// progress and question on a terminal and its plain lines without one, one deletion at a
// time, and the settings it shares with the window without ever saving them.
#include "console/CommandLinePurge.h"

#include "platform/core/Clock.h"
#include "purge/OlderThanRange.h"
#include "purge/PurgeStatements.h"
#include "settings/SettingsFile.h"
#include "tests/console/ProgramCopy.h"
#include "tests/console/TerminalSession.h"
#include "tests/faults/CountedLink.h"
#include "tests/faults/RunningStatementWatch.h"
#include "tests/faults/SilentListener.h"
#include "tests/forms/TableRows.h"
#include "tests/platform/ibx/DeletionGate.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/FixedClock.h"
#include "tests/support/HeldRow.h"
#include "tests/support/SlowWork.h"
#include "tests/support/TestConfig.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace {

using namespace firebird;

// Runs the built program as a child process against a database made for the test, and judges it by
// its exit code, its two output streams and the rows left in the tables. The CommandLine fixture
// keeps a copy of the program, its data.ini and the database in one temporary folder; a database
// or other settings must be in place before the program starts, because it reads them from there.
// Run waits for the end, AtTerminal gives the program a terminal, and Start leaves it running
// while the test interferes. Derived fixtures repeat a test over reaches, exit cases, signals and
// typed answers. One test calls CommandLinePurge in this process instead, since it needs a stopped
// clock.
const QString Russian = QStringLiteral("ru_RU.UTF-8");
const QString Plain = QStringLiteral("C");
// Both days belong to the range. In the "tricky" fixture it selects nine items and three
// transfers, the numbers many expectations below start from.
const QStringList MainRange{QStringLiteral("--from"), QStringLiteral("01.01.2013"),
                            QStringLiteral("--to"), QStringLiteral("31.01.2013")};
// The step's name in the progress line. Tests wait for it to know that the items are being
// deleted; the ellipsis is a single character.
const QString ItemsStep = QStringLiteral("Удаление РПО…");

// Puts the action first and the extra options last: With("--delete", {"--yes"}) gives --delete
// --from 01.01.2013 --to 31.01.2013 --yes.
QStringList With(const QString& action, const QStringList& more = {}) {
    return QStringList{action} + MainRange + more;
}

// Each item's deletion takes `ms` milliseconds: a deletion of the main range that lasts.
QString SlowDeletionScript(int ms) {
    // The trigger burns the time in a loop on the clock. It casts 'NOW' anew at each turn because
    // CURRENT_TIMESTAMP keeps one value through a statement, and the loop would never end. The
    // terminator is changed around the body, which has semicolons of its own.
    return QStringLiteral("set term ^;\n"
                          "create trigger SLOW_ITEM for RPO before delete as\n"
                          "  declare started timestamp;\n"
                          "begin\n"
                          "  started = cast('NOW' as timestamp);\n"
                          "  while (datediff(millisecond from started to cast('NOW' as timestamp))"
                          " < %1) do\n"
                          "    started = started;\n"
                          "end^\n"
                          "set term ;^\n")
        .arg(ms);
}

// Gives the form the SQL literals take, such as "2038-02-28 12:00".
QString Timestamp(const QDate& date, const char* time) {
    return date.toString(Qt::ISODate) + QLatin1Char(' ') + QLatin1String(time);
}

// Rows about the last day an age of 36 months keeps nothing of, `last`: a transfer ten days
// before the earliest item is the earliest record; of the last day, the item at midnight and
// the transfer are older, the item at noon is not, nor the rows of the day after.
// What the deletion of the tricky range tells: its items 111 and 170 lost their last children.
const QString FreedParents =
    QStringLiteral("Теперь в периоде можно удалить ещё РПО: 2, переводов: 0 — у них больше нет "
                   "подчинённых записей. Их удалит следующее удаление.");

// Rows about the last day an age of 36 months keeps nothing of, `last`: a transfer ten days
// before the earliest item is the earliest record; of the last day, the item at midnight and
// the transfer are older, the item at noon is not, nor the rows of the day after.
QString AgedRowsScript(const QDate& last) {
    // With 28.02.2038 as the last day, the earliest item is of 28.02.2033 and transfer 1 of
    // 18.02.2033, where the reported range must begin. Items 10 and 11 and transfers 1 and 2 are
    // old enough to go; items 12 and 13 and transfer 3 stay.
    const QDate earliestItem = last.addYears(-5);
    // The schema comes first so that the tables exist, and the commit at the end makes the rows
    // visible to the program's own connection.
    return HostSchema() + QStringLiteral("insert into REMITTANCE values (1, '%1', 1.00, null);\n"
                                         "insert into REMITTANCE values (2, '%2', 1.00, null);\n"
                                         "insert into REMITTANCE values (3, '%3', 1.00, null);\n"
                                         "insert into RPO values (10, '%4', 'A', 1, null, null);\n"
                                         "insert into RPO values (11, '%5', 'B', 1, null, null);\n"
                                         "insert into RPO values (12, '%6', 'C', 1, null, null);\n"
                                         "insert into RPO values (13, '%7', 'D', 1, null, null);\n"
                                         "commit;\n")
                              .arg(earliestItem.addDays(-10).toString(Qt::ISODate),
                                   last.toString(Qt::ISODate),
                                   last.addDays(1).toString(Qt::ISODate),
                                   Timestamp(earliestItem, "10:00"), Timestamp(last, "00:00"),
                                   Timestamp(last, "12:00"), Timestamp(last.addDays(1), "00:00"));
}

class CommandLine : public testing::Test {
protected:
    // The runs in this process keep their locks where the programs' do.
    void SetUp() override {
        // Built here and not with the fixture's other members, since it needs the path of the
        // temporary folder.
        program.emplace(dir.path());
        // The environment belongs to the whole test process, so the old value is kept and put back
        // for the tests that follow.
        savedStateHome = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME",
                QFile::encodeName(program->Home() + QStringLiteral("/.local/state")));
    }
    void TearDown() override { qputenv("XDG_STATE_HOME", savedStateHome); }

    // `script` in a database of this test's, with the embedded engine or on the server, named
    // in data.ini beside the program.
    void UseDatabase(Reach reach, const QString& script) {
        const QString path = dir.filePath(QStringLiteral("zhtl.fdb"));
        ASSERT_TRUE(UseServerOf(reach));
        // The embedded engine opens the file by its path and needs no login in data.ini. Through a
        // server the database has the name CreateServerDatabase returns, and the settings carry
        // the test user. Either way `database` is the name that both the program and Rows() use.
        if (!ThroughServer(reach)) {
            CreateDatabase(path, script);
            database = path;
            program->WriteIni(database);
            return;
        }
        database = CreateServerDatabase(path, script);
        program->WriteIni(database, testserver::User(), testserver::Password());
    }
    void UseTricky(Reach reach, const QString& extra = QString()) {
        UseDatabase(reach, FixtureScript(QStringLiteral("tricky")) + extra);
    }

    // Waits for the program to end. `extra` holds further variables for its environment, each
    // written as NAME=VALUE.
    ProgramCopy::Outcome Run(const QStringList& arguments, const QString& language = Russian,
                             const QStringList& extra = {}) const {
        return program->Run(arguments, program->Environment(language, extra));
    }

    // For the tests that need the question, the redrawn progress line or a key such as Ctrl+C,
    // none of which exist without a terminal. The session is returned still running.
    std::unique_ptr<TerminalSession> AtTerminal(const QStringList& arguments,
                                                const QString& language = Russian) const {
        return std::make_unique<TerminalSession>(program->Executable(), arguments,
                                                 program->Environment(language), dir.path());
    }

    // Reads the tables anew at each call, so call it once the run under test has ended.
    TableRows Rows() const { return TableRows::Of(database); }

    // Declared before the program's copy: members are destroyed in reverse order, so the folder
    // outlives what lies in it.
    QTemporaryDir dir;
    QByteArray savedStateHome;
    std::optional<ProgramCopy> program;
    QString database;
};

class CommandLineAtReach : public CommandLine, public testing::WithParamInterface<Reach> {};

// The count of each range is that of the status line, on standard output alone, and the
// settings file is left as it was: a run of the command line never saves.
TEST_P(CommandLineAtReach, CountsARangeAsTheStatusLineShowsIt) {
    UseTricky(GetParam());
    const QByteArray ini = testfiles::Read(program->IniBeside());
    const struct {
        const char* from;
        const char* to;
        const char* counts;
    } ranges[] = {{"01.01.2013", "31.01.2013", "РПО/Переводы=10/3\n"},
                  {"01.01.2013", "30.01.2013", "РПО/Переводы=8/2\n"},
                  {"01.01.2013", "01.01.2013", "РПО/Переводы=1/1\n"},
                  {"01.01.2000", "31.12.2000", "РПО/Переводы=0/0\n"}};
    for (const auto& range : ranges) {
        for (const QString& language : {Russian, Plain}) {
            const auto outcome = Run({QStringLiteral("--count"), QStringLiteral("--from"),
                                      QString::fromLatin1(range.from), QStringLiteral("--to"),
                                      QString::fromLatin1(range.to)},
                                     language);
            EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
            EXPECT_EQ(outcome.out, QString::fromUtf8(range.counts))
                << range.from << language.toStdString();
            EXPECT_EQ(outcome.err, QString());
        }
    }
    EXPECT_EQ(testfiles::Read(program->IniBeside()), ini);
    EXPECT_FALSE(QFileInfo::exists(program->Home() + QStringLiteral("/.config/rpo-purge")));
}

// Transfer 3 goes with the two items that alone referred to it; items 111 and 170 have lost
// their last children and are the range's to delete now.
TEST_P(CommandLineAtReach, DeletesARangeWithYesAndSaysWhatItDeletedAndWhatRemains) {
    UseTricky(GetParam());
    const QByteArray ini = testfiles::Read(program->IniBeside());
    const auto outcome = Run(With(QStringLiteral("--delete"), {QStringLiteral("--yes")}));
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    EXPECT_EQ(outcome.out, QStringLiteral("Удалено РПО: 10, переводов: 4\nРПО/Переводы=2/0\n"));
    EXPECT_EQ(Rows(), TableRows::MainSurvivors());
    EXPECT_EQ(testfiles::Read(program->IniBeside()), ini);
}

TEST_P(CommandLineAtReach, OlderThanTakesTheRangeFromTheEarliestRecordToTheMonthsAgo) {
    const QDate today = QDate::currentDate();
    const QDate last = LastDayMonthsBefore(today, 36);
    UseDatabase(GetParam(), AgedRowsScript(last));
    const QString earliest = DateText(last.addYears(-5).addDays(-10));
    const auto counted =
        Run({QStringLiteral("--count"), QStringLiteral("--older-than"), QStringLiteral("36")});
    const auto deleted = Run(
        {QStringLiteral("--delete"), QStringLiteral("--older-than=36"), QStringLiteral("--yes")});
    if (QDate::currentDate() != today)
        GTEST_SKIP() << "the day changed during the test";
    const QString range = QStringLiteral("Период: с %1 по %2\n").arg(earliest, DateText(last));
    EXPECT_EQ(counted.exitCode, 0) << counted.err.toStdString();
    EXPECT_EQ(counted.out, range + QStringLiteral("РПО/Переводы=3/2\n"));
    EXPECT_EQ(deleted.exitCode, 0) << deleted.err.toStdString();
    EXPECT_EQ(deleted.out,
              range + QStringLiteral("Удалено РПО: 3, переводов: 2\nРПО/Переводы=0/0\n"));
    EXPECT_EQ(Rows().rpo, (QList<qint64>{13}));
    EXPECT_EQ(Rows().remittance, (QList<qint64>{3}));
}

QString ReadBack(FILE* stream) {
    // Rewinding also writes out what is still buffered, and C requires such a step between writing
    // to a stream and reading from it.
    std::rewind(stream);
    QByteArray bytes;
    // `c` must be an int: as a char, the byte 0xFF could not be told from EOF.
    for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream))
        bytes.append(static_cast<char>(c));
    return QString::fromUtf8(bytes);
}

// The run itself, in this process, on the program's clock stopped at 28 February 2041.
TEST_P(CommandLineAtReach, AnAgeIsCountedFromTheProgramsToday) {
    const FixedClock clock;
    const QDate last(2038, 2, 28);
    ASSERT_EQ(LastDayMonthsBefore(Clock::Today(), 36), last);
    UseDatabase(GetParam(), AgedRowsScript(last));
    FILE* results = std::tmpfile();
    FILE* messages = std::tmpfile();
    ConsoleOutput output(results, messages);
    PurgeOrder order;
    order.OlderThanMonths = 36;
    order.SettingsFile = program->IniBeside();
    CommandLinePurge purge(order, output);
    EXPECT_EQ(purge.Run(), ExitStatus::Done) << ReadBack(messages).toStdString();
    EXPECT_EQ(ReadBack(results),
              QStringLiteral("Период: с 18.02.2033 по 28.02.2038\nРПО/Переводы=3/2\n"));
    std::fclose(results);
    std::fclose(messages);
}

TEST_P(CommandLineAtReach, AnAgeOlderThanEveryRecordDeletesNothing) {
    // 1200 months are a hundred years, long before the fixture's records, so there is no earliest
    // record to begin the range with. The report then gives only its last day, and finding nothing
    // to delete still ends with code 0.
    const QDate last = LastDayMonthsBefore(QDate::currentDate(), 1200);
    UseTricky(GetParam());
    const auto outcome = Run({QStringLiteral("--delete"), QStringLiteral("--older-than"),
                              QStringLiteral("1200"), QStringLiteral("--yes")});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    EXPECT_EQ(outcome.out, QStringLiteral("Период: по %1 — записей нет\nУдалено РПО: 0, "
                                          "переводов: 0\nРПО/Переводы=0/0\n")
                               .arg(DateText(last)));
    EXPECT_EQ(Rows(), TableRows::AllTricky());
}

INSTANTIATE_TEST_SUITE_P(Reaches, CommandLineAtReach, testing::ValuesIn(EveryReach), ReachCaseName);

// The exit codes a scheduler acts on, with the message on standard error: what happened and
// what to do first, the engine's own text after it. Nothing is deleted in any of them.
class CommandLineExit;

// One way to fail. `prepare` is a function because the table is built before any test runs, while
// the database and its name exist only once the fixture is set up.
struct ExitCase {
    const char* name;
    // Prepares the test's database and settings; returns the arguments.
    std::function<QStringList(CommandLineExit& test)> prepare;
    int exitCode;
    // The start of standard error.
    const char* says;
    QString language = Russian;
};

// The helpers are public because the lambdas in the table below stand outside the class and cannot
// reach the protected members of CommandLine. Settings overwrites the data.ini that Embedded or
// Served wrote, so a case that needs both calls it last.
class CommandLineExit : public CommandLine, public testing::WithParamInterface<ExitCase> {
public:
    void Embedded() { UseTricky(Reach::Embedded); }
    void Served() { UseTricky(Reach::Firebird3Server); }
    void Settings(const QString& file, const QString& login, const QString& password) const {
        program->WriteIni(file, login, password);
    }
    QString Database() const { return database; }
};

const ExitCase ExitCases[] = {
    {"BadRange",
     [](CommandLineExit&) {
         // Both dates are valid and only their order is wrong, by a single day.
         return QStringList{QStringLiteral("--count"), QStringLiteral("--from"),
                            QStringLiteral("10.03.2013"), QStringLiteral("--to"),
                            QStringLiteral("09.03.2013")};
     },
     2, "rpo-purge: Неверный период: первый день 10.03.2013 позже последнего 09.03.2013."},
    {"NoSuchDay",
     [](CommandLineExit&) {
         // Well formed but not in the calendar: it must be refused and not rolled over to 3 March.
         return QStringList{QStringLiteral("--count"), QStringLiteral("--from=31.02.2013"),
                            QStringLiteral("--to=31.03.2013")};
     },
     2, "rpo-purge: Неверная дата для --from: «31.02.2013». Нужна дата вида ДД.ММ.ГГГГ."},
    {"UnknownOption", [](CommandLineExit&) { return QStringList{QStringLiteral("--frobnicate")}; },
     2, "rpo-purge: неизвестный параметр «--frobnicate»\nСправка: rpo-purge --help\n", Plain},
    {"NoAction", [](CommandLineExit&) { return MainRange; }, 2,
     "rpo-purge: Укажите одно из трёх: --count, --delete или --restore."},
    {"DeleteWithoutATerminalOrYes",
     [](CommandLineExit& test) {
         test.Embedded();
         return With(QStringLiteral("--delete"));
     },
     2, "rpo-purge: Без терминала подтвердить удаление некому: добавьте --yes"},
    {"MissingSettingsFile",
     [](CommandLineExit&) {
         return With(QStringLiteral("--count"),
                     {QStringLiteral("--settings"), QStringLiteral("/nowhere/data.ini")});
     },
     2,
     "rpo-purge: Файл настроек /nowhere/data.ini не найден или недоступен.\nСправка: "
     "rpo-purge --help\n"},
    {"ServerDown",
     [](CommandLineExit& test) {
         test.Settings(
             QStringLiteral("localhost/%1:/nowhere/zhtl.fdb").arg(testserver::ClosedPort()),
             QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
         return With(QStringLiteral("--delete"), {QStringLiteral("--yes")});
     },
     4,
     "Сервер базы данных недоступен.\nПроверьте, что сервер запущен и сеть до него "
     "работает, и повторите.\nБаза данных: localhost/",
     Plain},
    {"MissingDatabaseFile",
     [](CommandLineExit& test) {
         test.Settings(QDir::tempPath() + QStringLiteral("/nowhere/zhtl.fdb"),
                       QStringLiteral("SYSDBA"), QString());
         return With(QStringLiteral("--count"));
     },
     1, "База данных не найдена."},
    {"WrongPassword",
     [](CommandLineExit& test) {
         test.Served();
         test.Settings(test.Database(), testserver::User(),
                       testserver::Password() + QStringLiteral("-wrong"));
         return With(QStringLiteral("--delete"), {QStringLiteral("--yes")});
     },
     1, "Неверный логин или пароль.\nПроверьте их в настройках.\nБаза данных: ", Plain},
};

TEST_P(CommandLineExit, EndsWithTheCodeAndSaysWhy) {
    const ExitCase& exit = GetParam();
    // Must come before the run and before `database` is looked at, since it may set both the
    // settings and that name.
    const QStringList arguments = exit.prepare(*this);
    const auto outcome = Run(arguments, exit.language);
    EXPECT_FALSE(outcome.crashed);
    EXPECT_EQ(outcome.exitCode, exit.exitCode) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.err.startsWith(QString::fromUtf8(exit.says))) << outcome.err.toStdString();
    // Results alone belong on standard output, so a failed run leaves it empty.
    EXPECT_EQ(outcome.out, QString());
    // Empty for the cases that prepared no database and so have no rows to compare.
    if (!database.isEmpty()) {
        EXPECT_EQ(Rows(), TableRows::AllTricky());
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, CommandLineExit, testing::ValuesIn(ExitCases),
                         [](const testing::TestParamInfo<ExitCase>& info) {
                             return info.param.name;
                         });

// Another client holds one of the selected items: the deletion waits for nothing, the item
// stays, with its payment sum, the rest goes, and the log says why.
TEST_F(CommandLine, AHeldRowStaysAndTheRestGoes) {
    UseTricky(Reach::Firebird3Server);
    QProcess holder;
    ASSERT_NO_FATAL_FAILURE(
        HoldRow(holder, database, QStringLiteral("update RPO set MASS = MASS + 1 where ID = 160")));
    const auto outcome = Run(With(QStringLiteral("--delete"), {QStringLiteral("--yes")}));
    // Over while the holder still holds the item.
    EXPECT_EQ(holder.state(), QProcess::Running);
    holder.kill();
    holder.waitForFinished();
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    EXPECT_FALSE(outcome.err.contains(QStringLiteral("Ожидание"))) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.err.contains(
        QStringLiteral("Оставлены записи, с которыми в это время работали другие "
                       "пользователи: 1.\n")))
        << outcome.err.toStdString();
    EXPECT_EQ(outcome.out, QStringLiteral("Удалено РПО: 9, переводов: 4\nРПО/Переводы=3/0\n"));
    TableRows expected = TableRows::MainSurvivors();
    expected.rpo.append(160);
    std::sort(expected.rpo.begin(), expected.rpo.end());
    expected.paySums.append(1010);
    std::sort(expected.paySums.begin(), expected.paySums.end());
    EXPECT_EQ(Rows(), expected);
}

// What an order costs over a long link: the connections the window's actions open (one, and a
// deletion's collection of old versions another of its own), the deletion's progress watcher
// beside them, and no more round trips than the window's counts and deletion take
// (LinkTrafficTest); nothing left open.
struct OrderCost {
    const char* name;
    Reach reach;
    QStringList arguments;
    int connections;
    int roundTrips;
    int besideConnections;
};

void PrintTo(const OrderCost& cost, std::ostream* out) {
    *out << cost.name;
}

class CommandLineTraffic : public CommandLine, public testing::WithParamInterface<OrderCost> {};

TEST_P(CommandLineTraffic, IsOneConnectionForEachOrder) {
    const OrderCost& cost = GetParam();
    ASSERT_TRUE(UseServerOf(cost.reach));
    const QString path = dir.filePath(QStringLiteral("served.fdb"));
    database = CreateServerDatabase(path, FixtureScript(QStringLiteral("tricky")));
    CountedLink link(std::chrono::milliseconds(5));
    program->WriteIni(link.ConnectionString(path), testserver::User(), testserver::Password());
    ProgramCopy::Outcome outcome;
    const CountedLink::ActionTraffic traffic = link.During([&] { outcome = Run(cost.arguments); });
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    // The relay sees a connection end only once its end reaches it, which may come after the
    // next connection has opened: that one is then counted beside it.
    EXPECT_LE(traffic.Connections + traffic.BesideConnections,
              cost.connections + cost.besideConnections)
        << testing::PrintToString(traffic);
    EXPECT_GE(traffic.Connections, 1) << testing::PrintToString(traffic);
    EXPECT_LE(traffic.RoundTrips, cost.roundTrips) << testing::PrintToString(traffic);
    EXPECT_EQ(traffic.LeftOpen, 0) << testing::PrintToString(traffic);
    RecordProperty("traffic", testing::PrintToString(traffic));
}

const QStringList CountJanuary{QStringLiteral("--count"), QStringLiteral("--from"),
                               QStringLiteral("01.01.2013"), QStringLiteral("--to"),
                               QStringLiteral("31.01.2013")};
const QStringList DeleteJanuary{QStringLiteral("--delete"),   QStringLiteral("--from"),
                                QStringLiteral("01.01.2013"), QStringLiteral("--to"),
                                QStringLiteral("31.01.2013"), QStringLiteral("--yes")};
const QStringList CountOlder{QStringLiteral("--count"), QStringLiteral("--older-than"),
                             QStringLiteral("12")};

// A connection costs four round trips to open (five on Firebird 4) and one to close; a
// transaction one to start and one to commit; a select two, any other statement one. The
// count is its transaction and one select of both counts, an age's earliest record one more;
// the deletion is the window's, the question's counts read without a question, its collection
// of old versions on its own connection included.
INSTANTIATE_TEST_SUITE_P(
    Orders, CommandLineTraffic,
    testing::Values(
        OrderCost{"Count_Firebird3Server", Reach::Firebird3Server, CountJanuary, 1, 8, 0},
        OrderCost{"Count_Firebird4Server", Reach::Firebird4Server, CountJanuary, 1, 9, 0},
        OrderCost{"CountOlder_Firebird3Server", Reach::Firebird3Server, CountOlder, 1, 10, 0},
        OrderCost{"Delete_Firebird3Server", Reach::Firebird3Server, DeleteJanuary, 2, 25, 1},
        OrderCost{"Delete_Firebird4Server", Reach::Firebird4Server, DeleteJanuary, 2, 27, 1}),
    [](const testing::TestParamInfo<OrderCost>& info) { return std::string(info.param.name); });

// A server that takes the connection and never answers.
TEST_F(CommandLine, AServerThatNeverAnswersIsUnreachableAfterTheBound) {
    const SilentListener silent;
    program->WriteIni(QStringLiteral("127.0.0.1/%1:/silent/zhtl.fdb").arg(silent.Port()));
    const auto outcome = Run(With(QStringLiteral("--count")));
    EXPECT_EQ(outcome.exitCode, 4) << outcome.err.toStdString();
    // The first plain line five seconds on, or later on a busy machine.
    const QRegularExpressionMatch first =
        QRegularExpression(QStringLiteral("^Подключение к базе данных… Прошло 0:(\\d\\d)\n"))
            .match(outcome.err);
    ASSERT_TRUE(first.hasMatch()) << outcome.err.toStdString();
    EXPECT_GE(first.captured(1).toInt(), 5) << outcome.err.toStdString();
    // The time-out's own message: it ended the run, no sooner than due.
    EXPECT_TRUE(
        outcome.err.endsWith(QStringLiteral("\nСервер базы данных не ответил за 15 секунд\n")))
        << outcome.err.toStdString();
    EXPECT_GE(outcome.ms, 14'000);
}

// A signal in the middle of the items' deletion, the progress line showing it: the whole run
// is rolled back, within the bounds the window keeps, through either reach.
struct SignalCase {
    int signal;
    Reach reach;
};

class CommandLineSignal : public CommandLine, public testing::WithParamInterface<SignalCase> {};

TEST_P(CommandLineSignal, MidDeletionRollsBackWholeAndEndsWithCodeThree) {
    UseTricky(GetParam().reach, SlowDeletionScript(1000));
    const auto session = AtTerminal(With(QStringLiteral("--delete"), {QStringLiteral("--yes")}));
    ASSERT_TRUE(session->WaitFor(ItemsStep.toUtf8())) << session->Output().toStdString();
    session->Signal(GetParam().signal);
    // Stopped, as its code and last words tell; left alone, it would have deleted everything.
    EXPECT_EQ(session->Wait(), 3) << session->Output().toStdString();
    const QString shown = QString::fromUtf8(session->Output());
    EXPECT_TRUE(shown.contains(QStringLiteral("Отменяется…"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Удаление отменено, ничего не удалено.\r\n")))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Удалено РПО:")));
    EXPECT_EQ(Rows(), TableRows::AllTricky());
}

INSTANTIATE_TEST_SUITE_P(Signals, CommandLineSignal,
                         testing::Values(SignalCase{SIGTERM, Reach::Embedded},
                                         SignalCase{SIGINT, Reach::Embedded},
                                         SignalCase{SIGTERM, Reach::Firebird3Server},
                                         SignalCase{SIGINT, Reach::Firebird3Server},
                                         SignalCase{SIGTERM, Reach::Firebird4Server},
                                         SignalCase{SIGINT, Reach::Firebird4Server}),
                         [](const testing::TestParamInfo<SignalCase>& info) {
                             // Puts the signal before the reach, which keeps the names of the six
                             // cases distinct.
                             return std::string(info.param.signal == SIGTERM ? "Term" : "Int") +
                                    ReachName(info.param.reach);
                         });

// The deletion stands still at item 160: the stop reaches the statement that runs, which the
// server would otherwise go on with until the gate opened.
TEST_F(CommandLine, ATerminationSignalStopsADeletionInTheMiddleOfItsStatement) {
    UseTricky(Reach::Firebird3Server);
    DeletionGate gate(database, QStringLiteral("RPO"), 160, testserver::User(),
                      testserver::Password());
    QProcess run;
    const bool waiting =
        RunningStatementWatch::SeenAfter(database, QStringLiteral("execute block "), [&] {
            program->Start(run, With(QStringLiteral("--delete"), {QStringLiteral("--yes")}));
        });
    ASSERT_TRUE(waiting) << "the deletion never reached item 160";
    run.terminate();
    // Stopped, as its code tells: left alone, the wait would have ended with the lock timeout
    // and the rest deleted.
    EXPECT_TRUE(run.waitForFinished(120'000)) << "not stopped";
    EXPECT_EQ(run.exitCode(), 3) << run.readAllStandardError().toStdString();
    gate.Open();
    EXPECT_EQ(Rows(), TableRows::AllTricky());
}

// Whatever the network does: the server never answers the opening.
TEST_F(CommandLine, ATerminationSignalStopsAnOpeningThatTheServerNeverAnswers) {
    const SilentListener silent;
    program->WriteIni(QStringLiteral("127.0.0.1/%1:/silent/zhtl.fdb").arg(silent.Port()));
    QProcess run;
    program->Start(run, With(QStringLiteral("--delete"), {QStringLiteral("--yes")}));
    QElapsedTimer waited;
    waited.start();
    while (silent.Accepted() == 0 && waited.elapsed() < 120'000)
        QThread::msleep(20);
    ASSERT_GT(silent.Accepted(), 0);
    run.terminate();
    // Stopped, as its code and words tell: the opening's own time-out ends it with code 4.
    EXPECT_TRUE(run.waitForFinished(120'000));
    EXPECT_EQ(run.exitCode(), 3);
    EXPECT_EQ(QString::fromUtf8(run.readAllStandardError()),
              QStringLiteral("Отменяется…\nУдаление отменено, ничего не удалено.\n"));
}

// Once the commit has begun it is no longer stopped, and the run says so.
TEST_F(CommandLine, AStopDuringTheCommitIsRefusedAndTheDeletionStands) {
    UseTricky(Reach::Embedded, slowwork::CommitScript());
    const auto session = AtTerminal(With(QStringLiteral("--delete"), {QStringLiteral("--yes")}));
    ASSERT_TRUE(session->WaitFor(QStringLiteral("Сохранение изменений…").toUtf8()))
        << session->Output().toStdString();
    session->Signal(SIGTERM);
    EXPECT_EQ(session->Wait(), 0) << session->Output().toStdString();
    const QString shown = QString::fromUtf8(session->Output());
    EXPECT_TRUE(shown.contains(QStringLiteral("Удаление сохраняется, отменить его уже нельзя. "
                                              "Если сервер не ответит за 10 секунд, связь с ним "
                                              "будет прервана.")))
        << shown.toStdString();
    // Done, and stopped after: what remains is not counted, nor its space freed.
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Удалено РПО: 10, переводов: 4\r\nОсвобождение "
                                              "места остановлено: удаление сохранено, остальное "
                                              "место освободится, когда таблицы прочитают "
                                              "снова.\r\n")))
        << shown.toStdString();
    EXPECT_EQ(Rows(), TableRows::MainSurvivors());
}

// On a terminal one line redrawn in place, with the step, a bar, how far and in the end the
// time left; the line is gone before the results.
TEST_F(CommandLine, OnATerminalTheProgressIsOneLineRedrawnInPlace) {
    UseTricky(Reach::Embedded, SlowDeletionScript(400));
    const auto session = AtTerminal(With(QStringLiteral("--delete"), {QStringLiteral("--yes")}));
    EXPECT_EQ(session->Wait(), 0) << session->Output().toStdString();
    const QString shown = QString::fromUtf8(session->Output());
    const QRegularExpression redraw(
        QStringLiteral("\\rУдаление РПО… \\[([#.]{20})\\] Удалено (\\d+) из 13(, осталось "
                       "~\\d+:\\d\\d)?\\x1b\\[K"));
    QList<int> done;
    bool timeLeft = false;
    for (auto match = redraw.globalMatch(shown); match.hasNext();) {
        const auto each = match.next();
        done << each.captured(2).toInt();
        timeLeft = timeLeft || !each.captured(3).isEmpty();
        EXPECT_EQ(each.captured(1).count(QLatin1Char('#')), done.last() * 20 / 13);
    }
    ASSERT_GE(done.size(), 2) << shown.toStdString();
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_LT(done.first(), done.last());
    EXPECT_TRUE(timeLeft) << shown.toStdString();
    // No line feed between two redraws: the line stands in place.
    EXPECT_FALSE(
        QRegularExpression(QStringLiteral("Удалено \\d+ из 13[^\\r]*\\n")).match(shown).hasMatch())
        << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\r\x1b[KУдалено РПО: 10, переводов: 4\r\n") +
                               FreedParents + QStringLiteral("\r\nРПО/Переводы=2/0\r\n")))
        << shown.toStdString();
}

// In a log a plain line every few seconds, without the terminal's control characters.
TEST_F(CommandLine, WithoutATerminalTheProgressIsAPlainLineEveryFewSeconds) {
    UseTricky(Reach::Embedded, SlowDeletionScript(900));
    const auto outcome = Run(With(QStringLiteral("--delete"), {QStringLiteral("--yes")}));
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    const QStringList lines = outcome.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.filter(QStringLiteral("Удаление РПО… Удалено ")).isEmpty())
        << outcome.err.toStdString();
    // Each line the progress, but the last: that the deletion freed two parents.
    ASSERT_EQ(lines.last(), FreedParents);
    for (const QString& line : lines.mid(0, lines.size() - 1))
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[^ ]+ [^ ]+… Удалено \\d+ из 13(, "
                                                      "осталось ~\\d+:\\d\\d)?$"))
                        .match(line)
                        .hasMatch())
            << line.toStdString();
    EXPECT_FALSE(outcome.err.contains(QLatin1Char('\r')) || outcome.err.contains(QChar(0x1b)));
    EXPECT_EQ(outcome.out, QStringLiteral("Удалено РПО: 10, переводов: 4\nРПО/Переводы=2/0\n"));
}

struct AnswerCase {
    const char* name;
    const char* typed;
    int exitCode;
    bool deleted;
    const char* says;
};

// Each case types its answer at the question and checks the exit code, a piece of the text shown
// and the rows. `deleted` chooses which of the two known states the tables must be in.
class CommandLineQuestion : public CommandLine, public testing::WithParamInterface<AnswerCase> {};

// Without --yes, at a terminal, the window's question and «да» or «нет».
TEST_P(CommandLineQuestion, AsksTheWindowsQuestion) {
    UseTricky(Reach::Embedded);
    const auto session = AtTerminal(With(QStringLiteral("--delete")), Plain);
    ASSERT_TRUE(session->WaitFor(QStringLiteral("(да/нет): ").toUtf8()))
        << session->Output().toStdString();
    EXPECT_TRUE(session->Output().contains(
        QStringLiteral("Уверены что хотите удалить 10 записей РПО и \r\n3 записей переводов за "
                       "период c 01.01.2013 по 31.01.2013? (да/нет): ")
            .toUtf8()))
        << session->Output().toStdString();
    session->Type(GetParam().typed);
    EXPECT_EQ(session->Wait(), GetParam().exitCode) << session->Output().toStdString();
    EXPECT_TRUE(session->Output().contains(QByteArray(GetParam().says)))
        << session->Output().toStdString();
    EXPECT_EQ(Rows(), GetParam().deleted ? TableRows::MainSurvivors() : TableRows::AllTricky());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CommandLineQuestion,
    testing::Values(
        AnswerCase{"Yes", "да\n", 0, true, "Удалено РПО: 10, переводов: 4\r\n"},
        AnswerCase{"YesInCapitals", " ДА \n", 0, true, "Удалено РПО: 10"},
        AnswerCase{"No", "нет\n", 0, false, "Ничего не удалено.\r\n"},
        AnswerCase{"SomethingElseThenYes", "yes\nда\n", 0, true, "Ответьте «да» или «нет»: "},
        // Ctrl+D.
        AnswerCase{"EndOfInput", "\x04", 0, false, "Ничего не удалено."},
        // Ctrl+C.
        AnswerCase{"Interrupted", "\x03", 3, false, "Удаление отменено, ничего не удалено."}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

// The first waits at its question, holding the lock: a second deletion is refused at once and
// told who runs; a count is not a deletion and goes ahead.
TEST_F(CommandLine, ASecondDeletionOfTheSameDatabaseIsRefusedAtOnce) {
    UseTricky(Reach::Embedded);
    const auto first = AtTerminal(With(QStringLiteral("--delete")));
    ASSERT_TRUE(first->WaitFor(QStringLiteral("(да/нет): ").toUtf8()));
    const auto second = Run(With(QStringLiteral("--delete"), {QStringLiteral("--yes")}));
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.err,
              QStringLiteral("Удаление из этой базы данных уже идёт: его ведёт другой запуск "
                             "программы (процесс %1), в окне или из командной строки.\n"
                             "Дождитесь его окончания и повторите.\n")
                  .arg(first->Pid()));
    first->Type("нет\n");
    EXPECT_EQ(first->Wait(), 0);
    const auto third = Run(With(QStringLiteral("--delete"), {QStringLiteral("--yes")}));
    EXPECT_EQ(third.exitCode, 0) << third.err.toStdString();
    EXPECT_EQ(Rows(), TableRows::MainSurvivors());
}

// The run loads no GUI plugin and opens no display, which a Qt GUI application object would
// have had to do (and, with QT_QPA_PLATFORM=xcb and no DISPLAY, would have aborted for).
TEST_F(CommandLine, LoadsNoGuiPlugin) {
    UseTricky(Reach::Embedded);
    const QString trace = dir.filePath(QStringLiteral("loaded"));
    const auto outcome =
        Run(With(QStringLiteral("--delete"), {QStringLiteral("--yes")}), Russian,
            {QStringLiteral("LD_DEBUG=files"), QStringLiteral("LD_DEBUG_OUTPUT=") + trace});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    // Gathers the libraries opened at run time; those linked to the program are logged in other
    // words. From such a line the name between "file=" and the next space is kept.
    QStringList loaded;
    for (const QFileInfo& file :
         QDir(dir.path()).entryInfoList({QStringLiteral("loaded.*")}, QDir::Files))
        for (const QString& line : QString::fromUtf8(testfiles::Read(file.filePath())).split(u'\n'))
            if (line.contains(QStringLiteral("dynamically loaded by")))
                loaded << line.section(QStringLiteral("file="), 1).section(QLatin1Char(' '), 0, 0);
    // The client library and its engine are what it loads at run time; Qt loads nothing.
    EXPECT_FALSE(loaded.filter(QStringLiteral("libfbclient")).isEmpty())
        << loaded.join(u' ').toStdString();
    // The check before this one proves that the trace was written and read; without it an empty
    // list would pass here for the wrong reason.
    EXPECT_EQ(loaded.filter(QStringLiteral("qt6"), Qt::CaseInsensitive), QStringList())
        << loaded.join(u' ').toStdString();
}

// The password sealed with the user's key, in the settings the window would read; or another
// file named, read as it is.
TEST_F(CommandLine, ReadsTheWindowsSealedPasswordOrTheFileNamed) {
    ASSERT_TRUE(testserver::Answers());
    UseTricky(Reach::Firebird3Server);
    {
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME",
                QFile::encodeName(program->Home() + QStringLiteral("/.local/share")));
        tsys settings;
        settings.File = database;
        settings.Login = testserver::User();
        settings.Pass = testserver::Password();
        SettingsFile(program->IniBeside())
            .Save({5, 6}, settings, QDate(2013, 1, 1), QDate(2013, 1, 31));
        qputenv("XDG_DATA_HOME", saved);
    }
    const QByteArray ini = testfiles::Read(program->IniBeside());
    ASSERT_TRUE(ini.contains("Pass=sbx1:")) << ini.toStdString();
    const auto beside = Run(With(QStringLiteral("--count")));
    EXPECT_EQ(beside.exitCode, 0) << beside.err.toStdString();
    EXPECT_EQ(beside.out, QStringLiteral("РПО/Переводы=10/3\n"));
    EXPECT_EQ(testfiles::Read(program->IniBeside()), ini);

    const QString other = dir.filePath(QStringLiteral("other.ini"));
    testfiles::Write(other, QStringLiteral("[Base]\nFile=%1\nLogin=%2\nPass=%3\n")
                                .arg(database, testserver::User(), testserver::Password())
                                .toUtf8());
    QFile::remove(program->IniBeside());
    const auto named = Run(With(QStringLiteral("--count"), {QStringLiteral("--settings"), other}));
    EXPECT_EQ(named.exitCode, 0) << named.err.toStdString();
    EXPECT_EQ(named.out, QStringLiteral("РПО/Переводы=10/3\n"));
    EXPECT_FALSE(QFileInfo::exists(program->IniBeside()));
}

// As a timer's service runs it: an ordinary user, the program in a folder that user may not
// write, whose data.ini is the administrator's; the user's own folders in a home of theirs.
TEST_F(CommandLine, AnOrdinaryUserCountsAndDeletesThroughTheServerAndWritesNothingBesideIt) {
    UseTricky(Reach::Firebird3Server);
    const QByteArray ini = testfiles::Read(program->IniBeside());
    if (geteuid() == 0) {
        constexpr uid_t overflowUser = 65534;
        ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                          QFile::ExeOwner | QFile::ReadOther |
                                                          QFile::ExeOther));
        ASSERT_EQ(chown(QFile::encodeName(program->Home()).constData(), overflowUser, overflowUser),
                  0);
        program->RunThrough({QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                             QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                             QStringLiteral("--")});
    }
    const auto counted = Run(With(QStringLiteral("--count")));
    EXPECT_EQ(counted.exitCode, 0) << counted.err.toStdString();
    EXPECT_EQ(counted.out, QStringLiteral("РПО/Переводы=10/3\n"));
    const auto deleted = Run(With(QStringLiteral("--delete"), {QStringLiteral("--yes")}));
    EXPECT_EQ(deleted.exitCode, 0) << deleted.err.toStdString();
    EXPECT_EQ(Rows(), TableRows::MainSurvivors());
    EXPECT_EQ(testfiles::Read(program->IniBeside()), ini);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("data.ini"), QStringLiteral("rpo-purge"),
                           QStringLiteral("zhtl.fdb")}));
    EXPECT_FALSE(QFileInfo::exists(program->Home() + QStringLiteral("/.config/rpo-purge")));
    const QFileInfo lockFolder(program->Home() + QStringLiteral("/.local/state/rpo-purge"));
    EXPECT_TRUE(lockFolder.isDir());
    if (geteuid() == 0) {
        EXPECT_EQ(lockFolder.ownerId(), 65534u);
    }
}

TEST_F(CommandLine, HelpAndTheManualNameTheOptionsAndTheExitCodes) {
    for (const QString& language : {Russian, Plain}) {
        const auto outcome = Run({QStringLiteral("--help")}, language);
        EXPECT_EQ(outcome.exitCode, 0);
        for (const char* text :
             {"--count", "--delete", "--from ДД.ММ.ГГГГ --to ДД.ММ.ГГГГ", "--older-than N", "--yes",
              "--settings ФАЙЛ", "--archive АРХИВ", "--restore АРХИВ",
              "Коды завершения:", "  0  выполнено", "  1  база данных отказала",
              "  2  неверный вызов", "  3  остановлено сигналом SIGINT или SIGTERM",
              "  4  база данных недоступна", "  5  неизвестно, удалены ли записи"})
            EXPECT_TRUE(outcome.out.contains(QString::fromUtf8(text))) << text;
    }
    QProcess man;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("200"));
    environment.insert(QStringLiteral("MAN_KEEP_FORMATTING"), QString());
    man.setProcessEnvironment(environment);
    man.start(QStringLiteral("man"),
              {QStringLiteral("-l"),
               QString::fromUtf8(testconfig::BinaryDir) + QStringLiteral("/app/rpo-purge.1")});
    ASSERT_TRUE(man.waitForFinished(30000));
    const QString page = QString::fromUtf8(man.readAllStandardOutput());
    for (const char* text :
         {"--count", "--delete", "--from DD.MM.YYYY --to DD.MM.YYYY", "--older-than N", "--yes",
          "--settings FILE", "--archive ARCHIVE", "--restore ARCHIVE", "Archive=", "EXIT STATUS",
          "       0      The window was closed", "       1      The database refused",
          "       2      The arguments were refused", "       3      Stopped by SIGINT or SIGTERM",
          "       4      The database could not be reached",
          "       5      Nobody can tell whether the deletion went through",
          "/usr/share/doc/rpo-purge/examples/rpo-purge.timer"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(text))) << text << "\n" << page.toStdString();
    // Its template's placeholders are filled in.
    EXPECT_FALSE(page.contains(QLatin1Char('@'))) << page.toStdString();
}

} // namespace
