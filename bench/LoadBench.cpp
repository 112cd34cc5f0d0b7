// Load on one window of the program. "refreshes": a thousand count refreshes in a row, as the
// arrow keys on a picker make them, watching the client's memory and descriptors and what the
// database's server holds for it. "delete": one deletion of a whole range, timed, with the
// peak memory of the client and, through a server, of the server.
//
// A "host:path" database is reached as the user of RPO_TEST_SERVER_USER and
// RPO_TEST_SERVER_PASSWORD (bench/run-load takes them from tools/fbserver), a local path as
// SYSDBA.
#include "bench/BenchSupport.h"
#include "bench/PeakSampler.h"
#include "bench/ProcessMemory.h"
#include "bench/SettingsForRun.h"
#include "bench/WindowDeletion.h"
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "platform/forms/TApplication.h"
#include "purge/PurgeStatements.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr int Refreshes = 1000;
// The refreshes after which figures are printed; one above Refreshes would not be reached.
constexpr int ReportedRefreshes[] = {10, 500, 1000};

bool ThroughServer(const QString& database) {
    return !QDir::isAbsolutePath(database);
}

DatabaseUser LoginFor(const QString& database) {
    if (!ThroughServer(database))
        return {QStringLiteral("SYSDBA"), QString()};
    return {qEnvironmentVariable("RPO_TEST_SERVER_USER"),
            qEnvironmentVariable("RPO_TEST_SERVER_PASSWORD")};
}

// The login goes to isql in its environment, out of the process list.
long long IsqlInteger(const QString& database, const QString& select) {
    const DatabaseUser login = LoginFor(database);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ISC_USER"), login.Name);
    environment.insert(QStringLiteral("ISC_PASSWORD"), login.Password);
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.setProcessEnvironment(environment);
    // -b makes isql stop at the first error with a nonzero exit code, which the check below relies
    // on.
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-b"), database});
    // Without headings the trimmed output is the bare number; an error text or a null does not
    // parse and so throws.
    isql.write((QStringLiteral("set heading off;\n") + select + QStringLiteral(";\n")).toUtf8());
    // isql ends when its input does, and the wait below has no time limit.
    isql.closeWriteChannel();
    const bool finished = isql.waitForFinished(-1);
    const QString output = QString::fromLocal8Bit(isql.readAll()).trimmed();
    bool isNumber = false;
    const long long value = output.toLongLong(&isNumber);
    if (!finished || isql.exitCode() != 0 || !isNumber)
        throw std::runtime_error("isql-fb: " + select.toStdString() + ": " + output.toStdString());
    return value;
}

// Creates the global forms and returns the first. Nothing is passed in, so both callers make their
// SettingsForRun beforehand. RunDeletion reads the counts right after this, relying on the refresh
// made at start-up.
TForm1& OpenWindow() {
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    return *Form1;
}

// Returns the caption only if it begins as a line of counts does; other text is taken as a failed
// refresh and throws, so that it cannot pass as a result.
QString CountsShown(const TForm1& form) {
    const QString shown = form.Label4->Caption();
    if (!shown.startsWith(QStringLiteral("РПО/Переводы=")))
        throw std::runtime_error("the window shows no counts: " + shown.toStdString());
    return shown;
}

// Prints one line of figures at a given refresh. Each database figure comes from an isql of its
// own, so the three are read one after another, not in one snapshot. A serverPid of 0 means none
// was given, and the server's RSS shows as -1.
struct ServerView {
    QString database;
    pid_t serverPid;

    // What the server holds for the window between refreshes: its attachments and their
    // statements (the probe's own left out), and the database's memory.
    void Print(int refresh, double secondsSoFar) const {
        // current_connection is the probe itself; MON$SYSTEM_FLAG = 0 leaves out the server's
        // internal attachments.
        const long long attachments =
            IsqlInteger(database, QStringLiteral("select count(*) from MON$ATTACHMENTS where "
                                                 "MON$ATTACHMENT_ID <> current_connection and "
                                                 "MON$SYSTEM_FLAG = 0"));
        const long long statements =
            IsqlInteger(database, QStringLiteral("select count(*) from MON$STATEMENTS where "
                                                 "MON$ATTACHMENT_ID <> current_connection"));
        // The join picks the usage row of the database as a whole, not those of attachments,
        // transactions or statements.
        const long long databaseMemory = IsqlInteger(
            database, QStringLiteral("select m.MON$MEMORY_USED from MON$MEMORY_USAGE m join "
                                     "MON$DATABASE d on m.MON$STAT_ID = d.MON$STAT_ID"));
        // The last figure is an average since the loop began: 4 s at refresh 500 gives 8.0 ms. The
        // time was taken before this report's probes but includes those of earlier reports.
        std::printf("refresh %4d: client RSS %6ld kB, %3d fds | server RSS %7ld kB, attachments "
                    "%lld, statements %lld, database memory %lld B | %.1f ms per refresh\n",
                    refresh, ResidentKb(getpid()), OpenDescriptors(getpid()),
                    serverPid > 0 ? ResidentKb(serverPid) : -1, attachments, statements,
                    databaseMemory, secondsSoFar * 1000.0 / refresh);
        std::fflush(stdout);
    }
};

// Steps the end of the range back and forth by a day, each step a refresh, and checks that
// each shows the counts of its range.
void RunRefreshes(const QString& database, QDate first, QDate last, pid_t serverPid) {
    const SettingsForRun settings(database, {first, last}, LoginFor(database));
    TForm1& form = OpenWindow();
    const ServerView view{database, serverPid};
    // What each of the two ranges showed first: index 1 for odd refreshes, with the end a day
    // earlier, index 0 for even ones, with the whole range.
    QString shownFor[2];
    QElapsedTimer elapsed;
    elapsed.start();
    for (int refresh = 1; refresh <= Refreshes; ++refresh) {
        form.Date2->SetDate(refresh % 2 ? last.addDays(-1) : last);
        form.Date1Change(&form);
        QString& expected = shownFor[refresh % 2];
        const QString shown = CountsShown(form);
        // The first showing of each range becomes its reference, so refreshes 1 and 2 set the
        // texts that the other 998 must repeat.
        if (expected.isEmpty())
            expected = shown;
        if (shown != expected)
            throw std::runtime_error("refresh " + std::to_string(refresh) + " shows " +
                                     shown.toStdString() + ", not " + expected.toStdString());
        for (int reported : ReportedRefreshes) {
            if (refresh == reported)
                view.Print(refresh, bench::Elapsed(elapsed));
        }
    }
    std::printf("counts shown: %s / %s\n", qPrintable(shownFor[0]), qPrintable(shownFor[1]));
}

// Row counts of the three tables, each read by a new isql connection, which sees only committed
// rows. That is why the difference between two of these shows what a deletion committed.
struct TableTotals {
    long long rpo, remittance, paySums;

    static TableTotals Of(const QString& database) {
        return {IsqlInteger(database, QStringLiteral("select count(*) from RPO")),
                IsqlInteger(database, QStringLiteral("select count(*) from REMITTANCE")),
                IsqlInteger(database, QStringLiteral("select count(*) from RPOPAYSUM_VALUES"))};
    }
};

// Deletes the whole range at once, then refreshes again; the deletion must have committed
// exactly the items it counted.
void RunDeletion(const QString& database, QDate first, QDate last, pid_t serverPid) {
    const TableTotals before = TableTotals::Of(database);
    const long serverBeforeKb = serverPid > 0 ? ResidentKb(serverPid) : -1;
    const SettingsForRun settings(database, {first, last}, LoginFor(database));
    QElapsedTimer timer;
    timer.start();
    TForm1& form = OpenWindow();
    const double startup = bench::Elapsed(timer);
    // Kept before the deletion and its refresh can change the form's own counts.
    const int counted = form.RpoCount;
    const int countedTransfers = form.RemittanceCount;
    // Sampling starts once the window is open, so a passing peak during start-up does not count.
    PeakSampler client(getpid());
    std::optional<PeakSampler> server;
    if (serverPid > 0)
        server.emplace(serverPid);
    timer.restart();
    WindowDeletion::Run(form);
    const double deletion = bench::Elapsed(timer);
    // Stopped after the time is taken, so that ending the samplers is not part of it.
    const long clientPeak = client.Stop();
    const long serverPeak = server ? server->Stop() : -1;
    const QString shownAfter = CountsShown(form);
    // A further refresh timed alone, since the deletion's time already includes one.
    timer.restart();
    form.Date1Change(&form);
    const double refresh = bench::Elapsed(timer);
    const TableTotals after = TableTotals::Of(database);
    // With 5000 items before and 4200 after, the window must have counted 800. Transfers and
    // payment sums are printed but not compared.
    if (before.rpo - after.rpo != counted)
        throw std::runtime_error("the deletion did not commit the " + std::to_string(counted) +
                                 " items it counted");
    std::printf("counted %d items and %d transfers of %lld / %lld (payment sums %lld); the "
                "start-up refresh took %.2f s\n",
                counted, countedTransfers, before.rpo, before.remittance, before.paySums, startup);
    std::printf("deleted %lld items, %lld transfers, %lld payment sums; committed\n",
                before.rpo - after.rpo, before.remittance - after.remittance,
                before.paySums - after.paySums);
    std::printf("deletion with its refresh: %.2f s, then showing %s; the next refresh: %.2f s\n",
                deletion, qPrintable(shownAfter), refresh);
    std::printf("client peak RSS during the deletion %ld kB", clientPeak);
    if (serverPid > 0)
        std::printf("; server RSS %ld kB before, peak %ld kB during the deletion", serverBeforeKb,
                    serverPeak);
    // The leading line break ends the line begun above, whose server part is optional. The main
    // figures follow as name=value pairs, the server's peak as -1 when it was not sampled.
    std::printf("\ndelete_s=%.2f refresh_after_s=%.2f client_peak_kb=%ld server_peak_kb=%ld\n",
                deletion, refresh, clientPeak, serverPeak);
}

} // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, which chooses its platform plugin when constructed; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    TApplication application(qt);
    const QStringList arguments = QCoreApplication::arguments();
    // The program's name counts too, so 5 is without SERVER_PID and 6 with it. The size is tested
    // first because arguments[1] may not exist.
    if (arguments.size() < 5 || arguments.size() > 6 ||
        (arguments[1] != QLatin1String("refreshes") && arguments[1] != QLatin1String("delete"))) {
        std::fprintf(stderr, "usage: load_bench refreshes|delete DATABASE FIRST LAST "
                             "[SERVER_PID]  (dates YYYY-MM-DD)\n");
        return 2;
    }
    const QString database = arguments[2];
    const QDate first = QDate::fromString(arguments[3], Qt::ISODate);
    const QDate last = QDate::fromString(arguments[4], Qt::ISODate);
    // Text that is not a number also gives 0, which is handled like a missing SERVER_PID.
    const pid_t serverPid = arguments.size() == 6 ? arguments[5].toInt() : 0;
    try {
        application.Initialize();
        if (arguments[1] == QLatin1String("refreshes"))
            RunRefreshes(database, first, last, serverPid);
        else
            RunDeletion(database, first, last, serverPid);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
