// Times the program's own count refresh and deletions (of a day, a month, six months and two
// years, from «Да» to the box that tells what went, the collection of what the deletion left
// included) against isql-fb on copies of the same database, embedded and warm, side by side in
// one run: isql-fb runs the original statements (with NOT EXISTS), and the fastest correct form
// known, the limit: one loop deleting each item right after its payment sums, the transfers,
// the two counts in the same transaction, the commit, then the same full reads of the three
// tables that free what the deletion left. Also timed: another client's first full read of RPO
// and of RPOPAYSUM_VALUES once the deletion has ended, against its second (what the deletion
// left for the next reader to collect); the collection's own time, on the purge's components
// as the window drives them; and the deletion with and without its progress monitor watching.
// With a reference sample of another size it also times the program's month there, to show
// how the deletion grows with the database. The command line's deletion of the month takes
// turns with the window's: the whole run of the program, from its start to its end, counts and
// all; and a whole count of a day from the command line, an upper bound of its start-up to its
// first statement, without a display. Last, the six months' and the two years' deletion beside
// another client that inserts an item every 100 ms throughout, on the sample and on a copy
// without its foreign keys (where the deletion keeps the client's writes waiting): the
// deletion's time and the client's longest insert. And the window's six months' deletion with
// an archive folder in its settings against the same without, the archive's restore from the
// command line, and the memory the archiving deletion takes for a month and for six.
#include "bench/ArchiveBench.h"
#include "bench/BenchConnection.h"
#include "bench/BenchSupport.h"
#include "bench/CommandLineProgram.h"
#include "bench/PurgeWindow.h"
#include "bench/StepClock.h"
#include "bench/WindowBenchMain.h"
#include "purge/DeletionProgressMonitor.h"
#include "purge/GarbageCollection.h"
#include "purge/PurgeStatements.h"
#include "purge/RangePurge.h"

#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using namespace bench;

constexpr int Repeats = 5;
constexpr int FreshCopies = 3;

double MedianSeconds(int repeats, const std::function<void()>& run) {
    std::vector<double> seconds;
    for (int i = 0; i < repeats; ++i)
        seconds.push_back(Seconds(run));
    return Median(seconds);
}

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void RunIsql(const QString& database, const QString& script) {
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"),
               {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-user"),
                QStringLiteral("SYSDBA"), database});
    isql.write(script.toUtf8());
    isql.closeWriteChannel();
    if (!isql.waitForFinished(-1) || isql.exitCode() != 0)
        throw std::runtime_error("isql-fb failed: " + isql.readAll().toStdString());
}

QString CountScript(const Range& range) {
    return RpoCountQuery(range.first, range.last) + QStringLiteral(";\n") +
           RemittanceCountQuery(range.first, range.last) + QStringLiteral(";\n");
}

// The original deletes: the payment sums by subquery, the counts after the commit. (Their NOT
// IN conditions would not finish; the NOT EXISTS ones select the same rows.)
QString OriginalDeleteScript(const Range& range) {
    QString script;
    for (const PurgeStatement& statement :
         PurgeStatements(range.first, range.last, PurgeForm::SeparateDeletes))
        script += statement.Text + QStringLiteral(";\n");
    return script + QStringLiteral("commit;\n") + CountScript(range);
}

// The limit, written out here so that a change to the program's statements cannot move it: the
// range's last day whole, as the program takes it; after the commit, the reads that free what
// the deletion left, as the program's collection does.
QString LimitDeleteScript(const Range& range) {
    const QString d1 = DateText(range.first);
    const QString next = DateText(range.last.addDays(1));
    return QStringLiteral(
               "set term ^ ;\nexecute block as declare variable ID integer; begin for select ID "
               "from RPO where (DOCDATE >= '%1') AND DOCDATE < '%2' AND NOT EXISTS (select 1 "
               "from RPO c where c.PARENT_ID = RPO.ID) into :ID as cursor C do begin delete from "
               "RPOPAYSUM_VALUES where RPOID = :ID; delete from RPO where current of C; end "
               "end^\nset term ; ^\ndelete from REMITTANCE where (REMITTANCEDATE >= '%1') AND "
               "REMITTANCEDATE < '%2' AND NOT EXISTS (select 1 from RPO r where "
               "r.REMITTANCE_ID = REMITTANCE.ID);\n")
               .arg(d1, next) +
           CountScript(range) +
           QStringLiteral("commit;\nset transaction read only read committed record_version;\n"
                          "select count(*) from RPO;\nselect count(*) from RPOPAYSUM_VALUES;\n"
                          "select count(*) from REMITTANCE;\ncommit;\n");
}

struct Figures {
    double program;
    double isql;
    double Ratio() const { return program / isql; }
};

Figures TimeRefresh(const QString& sample, const QString& work, const Range& month) {
    const QString programCopy = work + QStringLiteral("/refresh-program.fdb");
    const QString isqlCopy = work + QStringLiteral("/refresh-isql.fdb");
    CopyFresh(sample, programCopy);
    CopyFresh(sample, isqlCopy);
    const PurgeWindow program(programCopy, month);
    program.Refresh(); // warm
    RunIsql(isqlCopy, CountScript(month));
    return {MedianSeconds(Repeats, [&] { program.Refresh(); }),
            MedianSeconds(Repeats, [&] { RunIsql(isqlCopy, CountScript(month)); })};
}

// A whole read of `table` by another client, once every connection of the deletion has gone:
// its own connection (not timed), a transaction as any client's, the read and its commit.
double ReadWhole(const QString& database, const QString& table) {
    BenchConnection own(database, {"concurrency", "write", "wait"});
    TIBDatabase& connection = own.Database;
    TIBTransaction& transaction = own.Transaction;
    TIBQuery& query = own.Query;
    const double seconds = Seconds([&] {
        query.SQL.Add(QStringLiteral("select count(*) from ") + table);
        query.ExecSQLReturning(1);
        transaction.Commit();
    });
    connection.SetConnected(false);
    return seconds;
}

// Another client's first whole read of each table a deletion leaves old versions in, and its
// second: the first pays for what nobody collected before it.
struct FollowingReads {
    std::vector<double> firstItems;
    std::vector<double> firstPaySums;
    std::vector<double> secondItems;
    std::vector<double> secondPaySums;

    void Take(const QString& database) {
        firstItems.push_back(ReadWhole(database, QStringLiteral("RPO")));
        firstPaySums.push_back(ReadWhole(database, QStringLiteral("RPOPAYSUM_VALUES")));
        secondItems.push_back(ReadWhole(database, QStringLiteral("RPO")));
        secondPaySums.push_back(ReadWhole(database, QStringLiteral("RPOPAYSUM_VALUES")));
    }
    double ItemsRatio() const { return Median(firstItems) / Median(secondItems); }
    double PaySumsRatio() const { return Median(firstPaySums) / Median(secondPaySums); }
    // The worse of the two tables.
    double Ratio() const { return std::max(ItemsRatio(), PaySumsRatio()); }
    double FirstSeconds() const { return Median(firstItems) + Median(firstPaySums); }
};

struct Deletion {
    double seconds = 0;
    FollowingReads reads;
};

// One way of deleting a range on a fresh copy: the copy's path, and the deletion, timed.
struct Deleter {
    QString copy;
    std::function<double()> deleteCopy;
};

Deleter ProgramDeleter(const QString& work, const Range& range) {
    QString copy = work + QStringLiteral("/delete-program.fdb");
    return {copy, [copy, range] {
                const PurgeWindow program(copy, range);
                program.Refresh(); // warm: the pages of the range are read once, as by the refresh
                return program.Delete().fromYes;
            }};
}

Deleter CommandLineDeleter(const QString& work, const Range& range) {
    QString copy = work + QStringLiteral("/delete-command-line.fdb");
    return {copy, [copy, work, range] {
                const CommandLineProgram program(work, copy, {QStringLiteral("SYSDBA"), QString()});
                // Warm as the window's copy: the pages of the range read once by a count.
                program.Run(CommandLineProgram::OnRange(QStringLiteral("--count"), range));
                return Seconds([&] {
                    program.Run(CommandLineProgram::OnRange(QStringLiteral("--delete"), range) +
                                QStringList{QStringLiteral("--yes")});
                });
            }};
}

// A whole count of `day` from the command line, warm, from its start to its end.
double CommandLineCountSeconds(const QString& sample, const QString& work, const Range& day) {
    const QString copy = work + QStringLiteral("/count-command-line.fdb");
    CopyFresh(sample, copy);
    const CommandLineProgram program(work, copy, {QStringLiteral("SYSDBA"), QString()});
    const QStringList count = CommandLineProgram::OnRange(QStringLiteral("--count"), day);
    program.Run(count);
    return MedianSeconds(Repeats, [&] { program.Run(count); });
}

Deleter IsqlDeleter(const QString& copy, const Range& range, const QString& script) {
    return {copy, [copy, range, script] {
                RunIsql(copy, CountScript(range)); // warm, as the program's copy
                return Seconds([&] { RunIsql(copy, script); });
            }};
}

// For each way, the median of FreshCopies deletions on fresh copies, the ways taking turns so
// that a machine busy for a while weighs on each alike; after each, another client's reads.
std::vector<Deletion> TimeOnFreshCopies(const QString& sample, const std::vector<Deleter>& ways) {
    std::vector<std::vector<double>> seconds(ways.size());
    std::vector<Deletion> figures(ways.size());
    for (int i = 0; i < FreshCopies; ++i)
        for (std::size_t way = 0; way < ways.size(); ++way) {
            CopyFresh(sample, ways[way].copy);
            seconds[way].push_back(ways[way].deleteCopy());
            figures[way].reads.Take(ways[way].copy);
        }
    for (std::size_t way = 0; way < ways.size(); ++way)
        figures[way].seconds = Median(seconds[way]);
    return figures;
}

struct DeletionFigures {
    Deletion program;
    Deletion original;
    Deletion limit;
    // Timed for the month only.
    Deletion commandLine;
    double Ratio() const { return program.seconds / original.seconds; }
    double LimitRatio() const { return program.seconds / limit.seconds; }
};

DeletionFigures TimeDelete(const QString& sample, const QString& work, const Range& range,
                           bool withCommandLine = false) {
    std::vector<Deleter> ways{
        ProgramDeleter(work, range),
        IsqlDeleter(work + QStringLiteral("/delete-original.fdb"), range,
                    OriginalDeleteScript(range)),
        IsqlDeleter(work + QStringLiteral("/delete-limit.fdb"), range, LimitDeleteScript(range))};
    if (withCommandLine)
        ways.push_back(CommandLineDeleter(work, range));
    const auto figures = TimeOnFreshCopies(sample, ways);
    return {figures[0], figures[1], figures[2], withCommandLine ? figures[3] : Deletion{}};
}

// The collection of what the deletion left, apart: the purge's components on a connection of
// the bench's own, driven as the window drives them (the question's counts, the deletion, the
// counts after it, the collection), from the collection's step to the deletion's end; the
// median of fresh copies.
double CollectionSeconds(const QString& sample, const QString& work, const Range& range) {
    const QString copy = work + QStringLiteral("/delete-collected.fdb");
    std::vector<double> seconds;
    for (int i = 0; i < FreshCopies; ++i) {
        CopyFresh(sample, copy);
        TIBDatabase connection(nullptr);
        TIBTransaction transaction(nullptr);
        TIBQuery query(nullptr);
        RangePurge::Prepare(connection, transaction, query);
        RangePurge purge(connection, transaction, query, {copy, QStringLiteral("SYSDBA"), {}});
        RunCancellation cancellation;
        StepClock clock;
        RangePurge::PartialCounts counted;
        if (!purge.CountForDeletion(range.first, range.last, cancellation, clock, counted))
            throw std::runtime_error("the copy did not open: " +
                                     counted.OpenFailureText().toStdString());
        const RangePurge::Deletion deletion = purge.DeleteSelectedRecords(
            range.first, range.last, {*counted.Items, *counted.Transfers}, cancellation, clock);
        const double ended = clock.Now();
        if (deletion.Collection != GarbageCollection::Outcome::Collected)
            throw std::runtime_error("the deletion collected nothing");
        seconds.push_back(ended - clock.Began(GarbageCollection::Step));
    }
    return Median(seconds);
}

// The program's deletes on one connection of the bench's own, the progress monitor watching
// or not; from the first delete to the commit.
double DirectDeletion(const QString& database, const Range& range, bool watched) {
    BenchConnection own(database);
    TIBDatabase& connection = own.Database;
    TIBTransaction& transaction = own.Transaction;
    TIBQuery& query = own.Query;
    const DeletionProgressMonitor::Database login{database, QStringLiteral("SYSDBA"), QString()};
    const double seconds = Seconds([&] {
        std::optional<DeletionProgressMonitor> monitor;
        if (watched) {
            monitor.emplace(login);
            monitor->Follow(connection);
        }
        for (const PurgeStatement& statement :
             PurgeStatements(range.first, range.last, PurgeForm::OneItemLoop)) {
            query.SQL.Clear();
            query.SQL.Add(statement.Text);
            if (statement.Reports)
                query.ExecSQLReturning(LoopAnswerColumns);
            else
                query.ExecSQL();
        }
        transaction.Commit();
    });
    connection.SetConnected(false);
    return seconds;
}

// Another client of the host writing all along: a new item every WriterInterval, each in a
// transaction of its own that waits as long as it must, as a clerk's program would. It keeps
// the longest that an insert and its commit took.
class BusyWriter {
public:
    static constexpr std::chrono::milliseconds WriterInterval{100};

    explicit BusyWriter(const QString& database) : thread([this, database] { Run(database); }) {}
    ~BusyWriter() {
        stopping = true;
        thread.join();
    }
    BusyWriter(const BusyWriter&) = delete;
    BusyWriter& operator=(const BusyWriter&) = delete;

    // Once it has stopped: the longest wait, and what failed if anything did.
    double LongestWaitSeconds() const { return static_cast<double>(longestNs) / 1e9; }
    int Inserted() const { return inserted; }
    const std::string& Failure() const { return failure; }

private:
    void Run(const QString& database) {
        try {
            BenchConnection own(database, {"concurrency", "write", "wait"});
            TIBDatabase& connection = own.Database;
            TIBTransaction& transaction = own.Transaction;
            TIBQuery& query = own.Query;
            auto next = std::chrono::steady_clock::now();
            for (int id = FirstId; !stopping; ++id) {
                QElapsedTimer took;
                took.start();
                query.SQL.Clear();
                query.SQL.Add(QStringLiteral("insert into RPO (ID, DOCDATE, BARCODE, MASS) values "
                                             "(%1, '01.01.2030 12:00', 'BENCH', 1)")
                                  .arg(id));
                query.ExecSQL();
                transaction.Commit();
                longestNs = std::max<qint64>(longestNs, took.nsecsElapsed());
                ++inserted;
                next += WriterInterval;
                std::this_thread::sleep_until(next);
            }
            connection.SetConnected(false);
        } catch (const std::exception& error) {
            failure = error.what();
        }
    }

    static constexpr int FirstId = 900'000'000;
    std::atomic<bool> stopping{false};
    std::atomic<qint64> longestNs{0};
    std::atomic<int> inserted{0};
    std::string failure;
    std::thread thread;
};

struct BusyFigures {
    double deleteSeconds;
    double writerWaitSeconds;
};

// The program's deletion of `range` with the writer at work from before it to after it, on
// fresh copies of `sample`: the median deletion and the writer's longest wait over them all.
BusyFigures TimeBusyDeletion(const QString& sample, const QString& work, const Range& range) {
    const QString copy = work + QStringLiteral("/delete-busy.fdb");
    std::vector<double> seconds;
    double longest = 0;
    for (int i = 0; i < FreshCopies; ++i) {
        CopyFresh(sample, copy);
        const PurgeWindow program(copy, range);
        program.Refresh();
        BusyWriter writer(copy);
        std::this_thread::sleep_for(3 * BusyWriter::WriterInterval);
        seconds.push_back(program.Delete().fromYes);
        std::this_thread::sleep_for(3 * BusyWriter::WriterInterval);
        longest = std::max(longest, writer.LongestWaitSeconds());
        if (!writer.Failure().empty())
            throw std::runtime_error("the other client failed: " + writer.Failure());
    }
    return {Median(seconds), longest};
}

// The same for six months and for two years.
struct BusyRanges {
    BusyFigures sixMonths;
    BusyFigures twoYears;
};

BusyRanges TimeBusyDeletions(const QString& sample, const QString& work, const Range& sixMonths,
                             const Range& twoYears) {
    return {TimeBusyDeletion(sample, work, sixMonths), TimeBusyDeletion(sample, work, twoYears)};
}

// The sample as a host that keeps no foreign keys has it: the same references, plain indexes.
QString WithoutForeignKeys(const QString& sample, const QString& work) {
    QString copy = work + QStringLiteral("/without-keys.fdb");
    CopyFresh(sample, copy);
    RunIsql(copy,
            QStringLiteral("alter table RPOPAYSUM_VALUES drop constraint FK_RPOPAYSUM_VALUES_RPO;\n"
                           "alter table RPO drop constraint FK_RPO_REMITTANCE;\n"
                           "alter table RPO drop constraint FK_RPO_PARENT;\ncommit;\n"
                           "create index IX_RPO_PARENT on RPO (PARENT_ID);\n"
                           "create index IX_RPO_REMITTANCE on RPO (REMITTANCE_ID);\n"
                           "create index IX_RPOPAYSUM_VALUES_RPO on RPOPAYSUM_VALUES (RPOID);\n"
                           "commit;\n"));
    return copy;
}

// With over without the monitor, alternating on fresh copies.
double MonitorRatio(const QString& sample, const QString& work, const Range& range) {
    const QString copy = work + QStringLiteral("/delete-direct.fdb");
    std::vector<double> with;
    std::vector<double> without;
    for (int i = 0; i < FreshCopies; ++i)
        for (const bool watched : {false, true}) {
            CopyFresh(sample, copy);
            (watched ? with : without).push_back(DirectDeletion(copy, range, watched));
        }
    return Median(with) / Median(without);
}

void PrintDeletion(const char* what, const DeletionFigures& figures) {
    std::printf("delete %s: program %.3f s, isql-fb %.3f s (x%.2f), limit with its reads %.3f s "
                "(x%.2f); another client's first read of RPO / RPOPAYSUM_VALUES over its second "
                "after: program's x%.2f / x%.2f, limit's x%.2f / x%.2f, the original's x%.2f / "
                "x%.2f\n",
                what, figures.program.seconds, figures.original.seconds, figures.Ratio(),
                figures.limit.seconds, figures.LimitRatio(), figures.program.reads.ItemsRatio(),
                figures.program.reads.PaySumsRatio(), figures.limit.reads.ItemsRatio(),
                figures.limit.reads.PaySumsRatio(), figures.original.reads.ItemsRatio(),
                figures.original.reads.PaySumsRatio());
}

void PrintBusy(const char* what, const BusyRanges& busy) {
    std::printf("beside a client inserting an item every %lld ms%s: six months %.3f s, the "
                "client's longest insert %.3f s; two years %.3f s and %.3f s\n",
                static_cast<long long>(BusyWriter::WriterInterval.count()), what,
                busy.sixMonths.deleteSeconds, busy.sixMonths.writerWaitSeconds,
                busy.twoYears.deleteSeconds, busy.twoYears.writerWaitSeconds);
}

struct Arguments {
    QString sample;
    QString work;
    Range month;
    // The sample the month is compared with; none when the sample is its own reference.
    QString reference;
};

Arguments ReadArguments(const QStringList& arguments) {
    if (arguments.size() != 5 && arguments.size() != 6)
        throw std::invalid_argument("usage: purge_bench SAMPLE.fdb WORKDIR FIRST LAST "
                                    "[REFERENCE.fdb] (dates YYYY-MM-DD)");
    const QDate first = QDate::fromString(arguments[3], Qt::ISODate);
    const QDate last = QDate::fromString(arguments[4], Qt::ISODate);
    if (!first.isValid() || !last.isValid() || first > last)
        throw std::invalid_argument("FIRST and LAST must be dates, FIRST not after LAST");
    return {arguments[1], arguments[2], {first, last}, arguments.value(5)};
}

void Run(const Arguments& arguments) {
    const Range& month = arguments.month;
    const Range day{month.first, month.first};
    const Range sixMonths{month.first, month.first.addMonths(6).addDays(-1)};
    // Two years from the sample's first month.
    const Range twoYears{QDate(month.first.year(), 1, 1),
                         QDate(month.first.year(), 1, 1).addYears(2).addDays(-1)};
    const QString& sample = arguments.sample;
    const QString& work = arguments.work;
    const long rssBefore = PeakRssKb();
    const Figures refresh = TimeRefresh(sample, work, month);
    const DeletionFigures deleteDay = TimeDelete(sample, work, day);
    const DeletionFigures deleteMonth = TimeDelete(sample, work, month, true);
    const DeletionFigures deleteSix = TimeDelete(sample, work, sixMonths);
    const DeletionFigures deleteTwoYears = TimeDelete(sample, work, twoYears);
    const std::array<double, 3> collect{CollectionSeconds(sample, work, month),
                                        CollectionSeconds(sample, work, sixMonths),
                                        CollectionSeconds(sample, work, twoYears)};
    const double monitorRatio = MonitorRatio(sample, work, sixMonths);
    const double commandLineCount = CommandLineCountSeconds(sample, work, day);
    const BusyRanges busy = TimeBusyDeletions(sample, work, sixMonths, twoYears);
    const BusyRanges busyWithoutKeys =
        TimeBusyDeletions(WithoutForeignKeys(sample, work), work, sixMonths, twoYears);
    const ArchiveFigures archive = TimeArchive(sample, work, month, sixMonths);
    const double referenceMonth =
        arguments.reference.isEmpty()
            ? deleteMonth.program.seconds
            : TimeOnFreshCopies(arguments.reference, {ProgramDeleter(work, month)}).front().seconds;
    std::printf("refresh: program %.3f s, isql-fb %.3f s (x%.2f)\n", refresh.program, refresh.isql,
                refresh.Ratio());
    PrintDeletion("one day", deleteDay);
    PrintDeletion("one month", deleteMonth);
    std::printf("delete one month from the command line: %.3f s, start to end, counts and all\n",
                deleteMonth.commandLine.seconds);
    PrintDeletion("six months", deleteSix);
    PrintDeletion("two years", deleteTwoYears);
    std::printf("the collection after the deletion: %.3f s for a month, %.3f s for six, %.3f s "
                "for two years\n",
                collect[0], collect[1], collect[2]);
    std::printf("progress monitor: six months' deletes take x%.3f with it watching\n",
                monitorRatio);
    if (arguments.reference.isEmpty())
        std::printf("scale: no reference sample, the month is its own reference\n");
    else
        std::printf("scale: program's month %.3f s here, %.3f s on %s\n",
                    deleteMonth.program.seconds, referenceMonth, qPrintable(arguments.reference));
    std::printf("count one day from the command line: %.3f s, start to end\n", commandLineCount);
    PrintBusy("", busy);
    PrintBusy(" on a host without foreign keys", busyWithoutKeys);
    std::printf(
        "six months with their archive (%lld kB): %.3f s, the same without it %.3f s (x%.2f); "
        "its restore %.3f s; peak memory above the start %ld kB for a month, %ld kB for six\n",
        static_cast<long long>(archive.archiveBytes / 1024), archive.archivedSeconds,
        archive.plainSeconds, archive.Ratio(), archive.restoreSeconds, archive.monthPeakKb,
        archive.rangePeakKb);
    std::printf("client peak RSS: %ld kB before, %ld kB after\n", rssBefore, PeakRssKb());
    // after_read_ratio: another client's first read over its second, the worse of RPO and
    // RPOPAYSUM_VALUES, after the month, six months, two years; after_read_s: the first reads
    // of both after the program's two years / after the limit's. collect_s: month, six months,
    // two years. busy_*: six months / two years. cli_delete_s: the month from the command
    // line, beside delete_s, the window's; cli_start_s: a day's count from the command line.
    std::printf(
        "refresh_ratio=%.2f delete_ratio=%.2f refresh_s=%.3f delete_s=%.3f "
        "cli_delete_s=%.3f day_s=%.3f scale_ratio=%.2f limit_ratio_month=%.2f "
        "limit_ratio_6m=%.2f limit_ratio_24m=%.2f after_read_ratio=%.2f/%.2f/%.2f "
        "after_read_s=%.3f/%.3f collect_s=%.3f/%.3f/%.3f monitor_ratio=%.3f "
        "cli_start_s=%.3f busy_delete_s=%.3f/%.3f busy_writer_wait_s=%.3f/%.3f "
        "busy_nokeys_delete_s=%.3f/%.3f busy_nokeys_writer_wait_s=%.3f/%.3f "
        "archive_delete_s=%.3f archive_plain_s=%.3f archive_ratio=%.2f restore_s=%.3f "
        "archive_peak_kb=%ld/%ld\n",
        refresh.Ratio(), deleteMonth.Ratio(), refresh.program, deleteMonth.program.seconds,
        deleteMonth.commandLine.seconds, deleteDay.program.seconds,
        deleteMonth.program.seconds / referenceMonth, deleteMonth.LimitRatio(),
        deleteSix.LimitRatio(), deleteTwoYears.LimitRatio(), deleteMonth.program.reads.Ratio(),
        deleteSix.program.reads.Ratio(), deleteTwoYears.program.reads.Ratio(),
        deleteTwoYears.program.reads.FirstSeconds(), deleteTwoYears.limit.reads.FirstSeconds(),
        collect[0], collect[1], collect[2], monitorRatio, commandLineCount,
        busy.sixMonths.deleteSeconds, busy.twoYears.deleteSeconds, busy.sixMonths.writerWaitSeconds,
        busy.twoYears.writerWaitSeconds, busyWithoutKeys.sixMonths.deleteSeconds,
        busyWithoutKeys.twoYears.deleteSeconds, busyWithoutKeys.sixMonths.writerWaitSeconds,
        busyWithoutKeys.twoYears.writerWaitSeconds, archive.archivedSeconds, archive.plainSeconds,
        archive.Ratio(), archive.restoreSeconds, archive.monthPeakKb, archive.rangePeakKb);
}

} // namespace

int main(int argc, char** argv) {
    return RunWindowBench(argc, argv,
                          [](const QStringList& arguments) { Run(ReadArguments(arguments)); });
}
