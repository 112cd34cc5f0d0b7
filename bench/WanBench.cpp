// The program over a long link, as a branch office reaches the host's server: its start-up
// check with the first counts, a refresh after a date change, the deletions of a day and of a
// month (from «Да» to the box that tells what went), and the command line's count and deletion
// of the month (its whole run, start to end), each through bench/delay_proxy in front of the
// server at 0, 10 and 25 ms each way, against the floor: a client that does the same work in
// one statement on a connection of its own (attach, the statement, commit, detach; a deletion
// then reads the three tables through in a transaction of its own, as the program's collection
// does). Program
// and floor take turns, three times each; the figures are the medians. Also timed: the click on
// «Удалить» to the confirmation. What goes through the proxy tells where the round trips go.
//
//   wan_bench SAMPLE.fdb WORKDIR FIRST LAST DELAY_PROXY
//
// SAMPLE.fdb must let the server's user (RPO_TEST_SERVER_USER, RPO_TEST_SERVER_PASSWORD)
// count and delete; the server listens on the loopback port of RPO_TEST_SERVER_PORT and
// opens the copies made in WORKDIR.
#include "bench/BenchSupport.h"
#include "bench/CommandLineProgram.h"
#include "bench/DelayProxyProcess.h"
#include "bench/FloorClient.h"
#include "bench/SettingsForRun.h"
#include "bench/WindowBenchMain.h"
#include "bench/WindowDeletion.h"
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "platform/forms/TApplication.h"
#include "purge/PurgeStatements.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>

namespace {

using namespace bench;

constexpr int Turns = 3;
constexpr std::array<int, 3> DelaysMs{0, 10, 25};

struct Sample {
    double seconds = 0;
    TcpRelay::Traffic traffic;
};

double MedianOf(const std::vector<Sample>& samples,
                const std::function<double(const Sample&)>& figure) {
    std::vector<double> figures(samples.size());
    std::transform(samples.begin(), samples.end(), figures.begin(), figure);
    return Median(figures);
}

// The action's time and what went through the proxy for it, every connection of it closed.
Sample Measure(DelayProxyProcess& proxy, const std::function<void()>& work) {
    const TcpRelay::Traffic before = proxy.Settled();
    const double seconds = Seconds(work);
    return {seconds, proxy.Settled().Since(before)};
}

// The floor's statements, each a block that hands back its one row: the two counts; the deletes
// of the program's loop form, the transfers' delete and the counts after them, followed once
// committed by the same whole reads as the program's collection.
QString CountsSelect(const Range& range) {
    return QStringLiteral("execute block returns (ITEMS integer, TRANSFERS integer) as begin "
                          "ITEMS = (%1); TRANSFERS = (%2); suspend; end")
        .arg(RpoCountQuery(range.first, range.last), RemittanceCountQuery(range.first, range.last));
}

QString DeletionBlock(const Range& range) {
    return QStringLiteral(
               "execute block returns (ITEMS_LEFT integer, TRANSFERS_LEFT integer) as declare "
               "variable ITEM_ID type of column RPO.ID; begin for select ID from RPO where %1 "
               "into :ITEM_ID as cursor ITEMS do begin delete from RPOPAYSUM_VALUES where RPOID "
               "= :ITEM_ID; delete from RPO where current of ITEMS; end delete from REMITTANCE "
               "where %2; ITEMS_LEFT = (%3); TRANSFERS_LEFT = (%4); suspend; end")
        .arg(RpoRangeCondition(range.first, range.last),
             RemittanceRangeCondition(range.first, range.last),
             RpoCountQuery(range.first, range.last), RemittanceCountQuery(range.first, range.last));
}

// The reads through the three tables, after the deletion's commit, that free what it left.
const QString WholeTablesRead = QStringLiteral(
    "select (select count(*) from RPO) + (select count(*) from RPOPAYSUM_VALUES) + (select "
    "count(*) from REMITTANCE) from RDB$DATABASE");

// What the floor counts is what the program shows.
QString CountsText(qint64 items, qint64 transfers) {
    return QStringLiteral("РПО/Переводы=%1/%2").arg(items).arg(transfers);
}

// The program's window, made once; each start-up check is its FormCreate again, on the
// data.ini written for it.
class ProgramWindow {
public:
    TForm1& Form() {
        if (!Form1) {
            Application->CreateForm(Form1);
            Application->CreateForm(Form2);
        }
        return *Form1;
    }

    void StartUp() {
        TForm1& form = Form();
        form.FormCreate(&form);
        ExpectCounts(form, "the start-up check");
    }
    void Refresh() {
        TForm1& form = Form();
        form.Date1Change(&form);
        ExpectCounts(form, "the refresh");
    }

    struct Deletion {
        Sample toConfirmation;
        Sample deletion;
    };
    // «Удалить», then «Да» as soon as the question shows, and the box that tells what went.
    Deletion Delete(DelayProxyProcess& proxy) {
        TForm1& form = Form();
        const int items = form.RpoCount;
        const int transfers = form.RemittanceCount;
        Deletion figures;
        TcpRelay::Traffic asked;
        const TcpRelay::Traffic before = proxy.Settled();
        const WindowDeletion deletion = WindowDeletion::Run(form, [&] { asked = proxy.Traffic(); });
        const TcpRelay::Traffic after = proxy.Settled();
        figures.toConfirmation = {deletion.toQuestion, asked.Since(before)};
        figures.deletion = {deletion.fromYes, after.Since(asked)};
        ExpectCounts(form, "the deletion");
        if (!Fewer(form.RpoCount, items) || !Fewer(form.RemittanceCount, transfers))
            throw std::runtime_error("the deletion deleted nothing: " +
                                     form.Label4->Caption().toStdString());
        return figures;
    }

private:
    static void ExpectCounts(const TForm1& form, const char* what) {
        if (!form.Label4->Caption().startsWith(QStringLiteral("РПО/Переводы=")))
            throw std::runtime_error(std::string(what) + " shows no counts: '" +
                                     form.Label4->Caption().toStdString() + "'");
    }
};

struct Figures {
    std::vector<Sample> program;
    std::vector<Sample> floor;
    // The deletions' click on «Удалить» to the question.
    std::vector<Sample> toConfirmation;

    double Ratio() const { return MedianSeconds(program) / MedianSeconds(floor); }
    static double MedianSeconds(const std::vector<Sample>& samples) {
        return MedianOf(samples, [](const Sample& sample) { return sample.seconds; });
    }
};

enum class Action { StartUp, Refresh, Day, Month, CommandLineCount, CommandLineDeletion };

struct Setting {
    QString sample;
    QString work;
    Range month;
    QString proxyProgram;
    int serverPort;
    DatabaseUser user;
};

// One delay: the four actions, the program and the floor taking turns.
class DelayRun {
public:
    DelayRun(const Setting& setting, ProgramWindow& window, int delayMs)
        : setting(setting), window(window),
          proxy(setting.proxyProgram, setting.serverPort, delayMs),
          readCopy(setting.work + QStringLiteral("/wan-read.fdb")),
          deleteCopy(setting.work + QStringLiteral("/wan-delete.fdb")) {}

    std::map<Action, Figures> Run() {
        std::map<Action, Figures> figures;
        TimeReads(figures[Action::StartUp], figures[Action::Refresh]);
        TimeDeletion(figures[Action::Day], {setting.month.first, setting.month.first});
        TimeDeletion(figures[Action::Month], setting.month);
        TimeCommandLineCount(figures[Action::CommandLineCount]);
        TimeCommandLineDeletion(figures[Action::CommandLineDeletion]);
        return figures;
    }

private:
    FloorClient Floor(const QString& copy) const {
        return {proxy.ConnectionString(copy), setting.user.Name, setting.user.Password};
    }

    // The start-up check and the refresh, on one copy that neither changes.
    void TimeReads(Figures& startUp, Figures& refresh) {
        CopyFresh(setting.sample, readCopy);
        const SettingsForRun settings(proxy.ConnectionString(readCopy), setting.month,
                                      setting.user);
        const FloorClient floor = Floor(readCopy);
        const QString counts = CountsSelect(setting.month);
        window.StartUp(); // warm
        const QString shown = window.Form().Label4->Caption();
        const auto floorCounts = floor.Run(counts, 2);
        if (CountsText(floorCounts[0], floorCounts[1]) != shown)
            throw std::runtime_error("the floor counts other rows than the program shows");
        for (int turn = 0; turn < Turns; ++turn) {
            startUp.program.push_back(Measure(proxy, [&] { window.StartUp(); }));
            startUp.floor.push_back(Measure(proxy, [&] { floor.Run(counts, 2); }));
        }
        for (int turn = 0; turn < Turns; ++turn) {
            refresh.program.push_back(Measure(proxy, [&] { window.Refresh(); }));
            refresh.floor.push_back(Measure(proxy, [&] { floor.Run(counts, 2); }));
        }
    }

    // Each deletion on a fresh copy, its range read once first, as by the refresh before it.
    void TimeDeletion(Figures& figures, const Range& range) {
        const SettingsForRun settings(proxy.ConnectionString(deleteCopy), range, setting.user);
        const FloorClient floor = Floor(deleteCopy);
        for (int turn = 0; turn < Turns; ++turn) {
            proxy.Settled();
            CopyFresh(setting.sample, deleteCopy);
            window.StartUp(); // warm
            const ProgramWindow::Deletion deletion = window.Delete(proxy);
            figures.program.push_back(deletion.deletion);
            figures.toConfirmation.push_back(deletion.toConfirmation);

            proxy.Settled();
            CopyFresh(setting.sample, deleteCopy);
            figures.floor.push_back(FloorDeletion(floor, range));
        }
        proxy.Settled();
        QFile::remove(deleteCopy);
    }

    // `rpo-purge --count` of the month against the floor's counts, on a copy neither changes.
    void TimeCommandLineCount(Figures& figures) {
        CopyFresh(setting.sample, readCopy);
        const CommandLineProgram program(setting.work, proxy.ConnectionString(readCopy),
                                         setting.user);
        const FloorClient floor = Floor(readCopy);
        const QStringList count =
            CommandLineProgram::OnRange(QStringLiteral("--count"), setting.month);
        const QString counts = CountsSelect(setting.month);
        const auto floorCounts = floor.Run(counts, 2);
        if (!program.Run(count).contains(CountsText(floorCounts[0], floorCounts[1])))
            throw std::runtime_error("the floor counts other rows than the command line tells");
        for (int turn = 0; turn < Turns; ++turn) {
            figures.program.push_back(Measure(proxy, [&] { program.Run(count); }));
            figures.floor.push_back(Measure(proxy, [&] { floor.Run(counts, 2); }));
        }
    }

    // `rpo-purge --delete --yes` of the month against the floor's deletion, each on a fresh
    // copy whose range a count has read once first.
    void TimeCommandLineDeletion(Figures& figures) {
        const Range& range = setting.month;
        const CommandLineProgram program(setting.work, proxy.ConnectionString(deleteCopy),
                                         setting.user);
        const FloorClient floor = Floor(deleteCopy);
        const QStringList deletion =
            CommandLineProgram::OnRange(QStringLiteral("--delete"), range) +
            QStringList{QStringLiteral("--yes")};
        for (int turn = 0; turn < Turns; ++turn) {
            proxy.Settled();
            CopyFresh(setting.sample, deleteCopy);
            program.Run(CommandLineProgram::OnRange(QStringLiteral("--count"), range)); // warm
            QString told;
            figures.program.push_back(Measure(proxy, [&] { told = program.Run(deletion); }));
            if (!told.contains(QStringLiteral("Удалено РПО:")))
                throw std::runtime_error("the command line told no deletion: " +
                                         told.toStdString());
            proxy.Settled();
            CopyFresh(setting.sample, deleteCopy);
            figures.floor.push_back(FloorDeletion(floor, range));
        }
        proxy.Settled();
        QFile::remove(deleteCopy);
    }

    Sample FloorDeletion(const FloorClient& floor, const Range& range) {
        const auto before = floor.Run(CountsSelect(range), 2); // warm
        return Measure(proxy, [&] {
            const auto left = floor.Run(DeletionBlock(range), 2, WholeTablesRead);
            if (!Fewer(static_cast<int>(left[0]), static_cast<int>(before[0])) ||
                !Fewer(static_cast<int>(left[1]), static_cast<int>(before[1])))
                throw std::runtime_error("the floor deleted nothing");
        });
    }

    const Setting& setting;
    ProgramWindow& window;
    DelayProxyProcess proxy;
    const QString readCopy;
    const QString deleteCopy;
};

// "24 (6+6+12)": the round trips of the action's connections one after another; those of a
// connection beside another (the deletion's progress watcher) follow as "+ 10 beside".
QString Described(const TcpRelay::Traffic& traffic) {
    QStringList working;
    int workingTotal = 0;
    int besideTotal = 0;
    for (const TcpRelay::Connection& connection : traffic.Connections) {
        if (connection.Beside) {
            besideTotal += connection.RoundTrips;
            continue;
        }
        working.append(QString::number(connection.RoundTrips));
        workingTotal += connection.RoundTrips;
    }
    QString text = QString::number(workingTotal);
    if (working.size() > 1)
        text += QStringLiteral(" (") + working.join(QLatin1Char('+')) + QLatin1Char(')');
    if (besideTotal > 0)
        text += QStringLiteral(" + %1 beside").arg(besideTotal);
    return text;
}

// The round trips of each turn, where they differ.
QString RoundTripsOf(const std::vector<Sample>& samples) {
    QStringList turns;
    for (const Sample& sample : samples)
        turns.append(Described(sample.traffic));
    turns.removeDuplicates();
    return turns.join(QStringLiteral(" | "));
}

// The longest the program kept one of its working connections idle, waiting on itself.
double MedianLongestPause(const std::vector<Sample>& samples) {
    return MedianOf(samples, [](const Sample& sample) {
        std::chrono::microseconds longest{};
        for (const TcpRelay::Connection& connection : sample.traffic.Connections) {
            if (!connection.Beside)
                longest = std::max(longest, connection.LongestPause);
        }
        return static_cast<double>(longest.count()) / 1e6;
    });
}

int MedianRoundTrips(const std::vector<Sample>& samples) {
    return static_cast<int>(MedianOf(samples, [](const Sample& sample) {
        return static_cast<double>(sample.traffic.RoundTrips());
    }));
}

void PrintDelay(int delayMs, const std::map<Action, Figures>& figures) {
    const std::map<Action, const char*> names{
        {Action::StartUp, "start-up check"},
        {Action::Refresh, "refresh"},
        {Action::Day, "one-day deletion"},
        {Action::Month, "month's deletion"},
        {Action::CommandLineCount, "command-line count"},
        {Action::CommandLineDeletion, "command-line deletion"}};
    std::printf("== %d ms each way\n", delayMs);
    for (const auto& [action, figure] : figures) {
        std::printf("%-21s program %.3f s, floor %.3f s (x%.2f); round trips %s / %s\n",
                    names.at(action), Figures::MedianSeconds(figure.program),
                    Figures::MedianSeconds(figure.floor), figure.Ratio(),
                    qPrintable(RoundTripsOf(figure.program)),
                    qPrintable(RoundTripsOf(figure.floor)));
    }
    for (const Action action : {Action::Day, Action::Month}) {
        const Figures& figure = figures.at(action);
        std::printf("%-21s «Удалить» to the question %.3f s; round trips %s; the deletion's "
                    "connection idle at most %.3f s\n",
                    names.at(action), Figures::MedianSeconds(figure.toConfirmation),
                    qPrintable(RoundTripsOf(figure.toConfirmation)),
                    MedianLongestPause(figure.program));
    }
    std::fflush(stdout);
}

// The machine's load over the last 1, 5 and 15 minutes.
QString LoadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

struct Arguments {
    QString sample;
    QString work;
    Range month;
    QString proxyProgram;
};

Arguments ReadArguments(const QStringList& arguments) {
    if (arguments.size() != 6)
        throw std::invalid_argument(
            "usage: wan_bench SAMPLE.fdb WORKDIR FIRST LAST DELAY_PROXY (dates YYYY-MM-DD)");
    const QDate first = QDate::fromString(arguments[3], Qt::ISODate);
    const QDate last = QDate::fromString(arguments[4], Qt::ISODate);
    if (!first.isValid() || !last.isValid() || first > last)
        throw std::invalid_argument("FIRST and LAST must be dates, FIRST not after LAST");
    return {arguments[1], arguments[2], {first, last}, arguments[5]};
}

void Run(const Arguments& arguments) {
    bool isPort = false;
    const int serverPort = qEnvironmentVariable("RPO_TEST_SERVER_PORT").toInt(&isPort);
    if (!isPort)
        throw std::invalid_argument("RPO_TEST_SERVER_PORT names no port");
    const Setting setting{arguments.sample,
                          arguments.work,
                          arguments.month,
                          arguments.proxyProgram,
                          serverPort,
                          {qEnvironmentVariable("RPO_TEST_SERVER_USER"),
                           qEnvironmentVariable("RPO_TEST_SERVER_PASSWORD")}};
    std::printf("load before: %s\n", qPrintable(LoadAverage()));
    ProgramWindow window;
    std::map<int, std::map<Action, Figures>> byDelay;
    for (const int delayMs : DelaysMs) {
        byDelay[delayMs] = DelayRun(setting, window, delayMs).Run();
        PrintDelay(delayMs, byDelay[delayMs]);
    }
    std::printf("load after: %s\n", qPrintable(LoadAverage()));
    const auto& slowest = byDelay.at(DelaysMs.back());
    // wan_cli_count, wan_cli_delete: the command line's month at 25 ms, over the floor.
    std::printf("wan_startup_25=%.2f wan_refresh_25=%.2f wan_day_25=%.2f wan_month_25=%.2f "
                "wan_cli_count=%.2f wan_cli_delete=%.2f wan_round_trips_refresh=%d "
                "wan_round_trips_month=%d wan_round_trips_cli_delete=%d\n",
                slowest.at(Action::StartUp).Ratio(), slowest.at(Action::Refresh).Ratio(),
                slowest.at(Action::Day).Ratio(), slowest.at(Action::Month).Ratio(),
                slowest.at(Action::CommandLineCount).Ratio(),
                slowest.at(Action::CommandLineDeletion).Ratio(),
                MedianRoundTrips(slowest.at(Action::Refresh).program),
                MedianRoundTrips(slowest.at(Action::Month).program),
                MedianRoundTrips(slowest.at(Action::CommandLineDeletion).program));
}

} // namespace

int main(int argc, char** argv) {
    return RunWindowBench(argc, argv,
                          [](const QStringList& arguments) { Run(ReadArguments(arguments)); });
}
