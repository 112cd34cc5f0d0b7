// How soon the program lets go where the network does not answer, from its command line, which
// stops as the window does: a count whose server took the connection and never answers, ended by
// SIGTERM; a deletion waiting for a row another client holds when the network goes silent,
// ended by SIGTERM (the stop cannot reach the server: the connection is closed on this side);
// and a start on a settings file of 200 MB, which is not read. Each three times; the figures
// are the medians, from the signal (or the start) to the end of the process. The last line
// carries them: stop_silent_server_s, stop_silent_network_s, large_settings_s.
//
//   stop_bench PROGRAM WORKDIR
//
// The deletion goes through the Firebird server on the loopback port of RPO_TEST_SERVER_PORT,
// as the user of RPO_TEST_SERVER_USER and RPO_TEST_SERVER_PASSWORD, to a database of its own
// in WORKDIR made from tools/sql/host-schema.sql.
#include "bench/BenchSupport.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/TcpRelay.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace bench;

constexpr int Turns = 3;
constexpr int Items = 200;
// The row another client holds: the deletion's loop waits there, half done.
constexpr int HeldItem = 100;
constexpr int StoppedExitCode = 3;

[[noreturn]] void Fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

QString Variable(const char* name) {
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        Fail(QStringLiteral("%1 is not set").arg(QLatin1String(name)));
    return value;
}

// A server that takes every connection and never answers.
class SilentServer {
public:
    SilentServer() : listening(loopback::Listen(port)), acceptor([this] { Accept(); }) {}
    ~SilentServer() {
        shutdown(listening, SHUT_RDWR);
        acceptor.join();
        close(listening);
        for (const int connection : connections)
            close(connection);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int Port() const { return port; }
    int Accepted() const { return accepted; }

private:
    void Accept() {
        for (int connection; (connection = accept(listening, nullptr, nullptr)) >= 0;) {
            const std::scoped_lock lock(guard);
            connections.push_back(connection);
            ++accepted;
        }
    }

    int port = 0;
    int listening;
    std::mutex guard;
    std::vector<int> connections;
    std::atomic<int> accepted{0};
    std::thread acceptor;
};

// isql-fb on the test server as the test user.
class Isql {
public:
    static QString Run(const QString& input) {
        QProcess isql;
        Start(isql);
        isql.write(input.toUtf8());
        isql.closeWriteChannel();
        if (!isql.waitForFinished(600'000) || isql.exitCode() != 0)
            Fail(QStringLiteral("isql-fb failed: ") + QString::fromLocal8Bit(isql.readAll()));
        return QString::fromLocal8Bit(isql.readAll());
    }
    static void Start(QProcess& isql) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ISC_USER"), Variable("RPO_TEST_SERVER_USER"));
        environment.insert(QStringLiteral("ISC_PASSWORD"), Variable("RPO_TEST_SERVER_PASSWORD"));
        isql.setProcessEnvironment(environment);
        isql.setProcessChannelMode(QProcess::MergedChannels);
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q")});
        if (!isql.waitForStarted())
            Fail(QStringLiteral("cannot start isql-fb"));
    }
};

QString Served(const QString& path, int port) {
    return QStringLiteral("localhost/%1:%2").arg(port).arg(path);
}

// Items 1 to Items of January 2013, each with a payment sum and a transfer of its own. A
// stopped deletion leaves them all, for the next turn.
void MakeDatabase(const QString& path, const QString& schema) {
    QFile::remove(path);
    const QString database = Served(path, Variable("RPO_TEST_SERVER_PORT").toInt());
    QFile schemaFile(schema);
    if (!schemaFile.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("cannot read ") + schema);
    Isql::Run(QStringLiteral("create database '%1';\n").arg(database) +
              QString::fromUtf8(schemaFile.readAll()) +
              QStringLiteral(R"(
commit;
set term ^ ;
execute block as declare variable i integer = 1; begin
  while (i <= %1) do begin
    insert into REMITTANCE values (:i, '10.01.2013', 1, null);
    insert into RPO values (:i, '10.01.2013', 'B', 1, null, null);
    insert into RPOPAYSUM_VALUES values (:i, :i, 1, 1);
    i = i + 1;
  end
end^
set term ; ^
commit;
)")
                  .arg(Items));
}

void WriteSettings(const QString& path, const QString& database) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        Fail(QStringLiteral("cannot write ") + path);
    file.write(
        QStringLiteral("[]\nData1=01.01.2013\nData2=31.01.2013\n[Base]\nFile=%1\n"
                       "Login=%2\nPass=%3\n")
            .arg(database, Variable("RPO_TEST_SERVER_USER"), Variable("RPO_TEST_SERVER_PASSWORD"))
            .toUtf8());
}

class Program {
public:
    Program(QString program, const QString& workdir)
        : program(std::move(program)), settings(QDir(workdir).filePath("stop-bench.ini")) {}

    QString Settings() const { return settings; }

    // `action`: --count or --delete, which goes without asking.
    void Start(QProcess& process, const QString& action, const QString& file) const {
        QStringList arguments{action,
                              QStringLiteral("--from"),
                              QStringLiteral("01.01.2013"),
                              QStringLiteral("--to"),
                              QStringLiteral("31.01.2013"),
                              QStringLiteral("--settings"),
                              file};
        if (action == QLatin1String("--delete"))
            arguments << QStringLiteral("--yes");
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(program, arguments);
        if (!process.waitForStarted())
            Fail(QStringLiteral("cannot start ") + program);
    }

    // Seconds from SIGTERM to the end; the run must say it was stopped.
    static double Terminated(QProcess& process) {
        QElapsedTimer timer;
        timer.start();
        process.terminate();
        if (!process.waitForFinished(600'000))
            Fail(QStringLiteral("the program did not end after SIGTERM"));
        const double seconds = Elapsed(timer);
        if (process.exitCode() != StoppedExitCode)
            Fail(QStringLiteral("a stopped run ended with code %1: %2")
                     .arg(process.exitCode())
                     .arg(QString::fromLocal8Bit(process.readAllStandardError())));
        return seconds;
    }

private:
    const QString program;
    const QString settings;
};

// Until `ready` holds while `run` goes on.
void AwaitWhileRunning(QProcess& run, const std::function<bool()>& ready, const char* what) {
    for (int tenths = 0; !ready(); ++tenths) {
        if (run.waitForFinished(0) || tenths == 6000)
            Fail(QStringLiteral("no %1: %2")
                     .arg(QLatin1String(what), QString::fromLocal8Bit(run.readAllStandardError())));
        QThread::msleep(100);
    }
}

double StopOnASilentServer(const Program& program) {
    const SilentServer silent;
    WriteSettings(program.Settings(),
                  QStringLiteral("127.0.0.1/%1:/silent/zhtl.fdb").arg(silent.Port()));
    QProcess run;
    program.Start(run, QStringLiteral("--count"), program.Settings());
    AwaitWhileRunning(
        run, [&] { return silent.Accepted() > 0; }, "connection to the silent server");
    return Program::Terminated(run);
}

double StopOnASilentNetwork(const Program& program, const QString& database) {
    const int serverPort = Variable("RPO_TEST_SERVER_PORT").toInt();
    TcpRelay relay(serverPort);
    WriteSettings(program.Settings(), Served(database, relay.Port()));
    QProcess holder;
    Isql::Start(holder);
    holder.write(QStringLiteral("connect '%1';\nupdate RPO set MASS = MASS where ID = %2;\n"
                                "select 'held' from RDB$DATABASE;\n")
                     .arg(Served(database, serverPort))
                     .arg(HeldItem)
                     .toUtf8());
    QByteArray said;
    while (!said.contains("held") && holder.waitForReadyRead(600'000))
        said += holder.readAll();
    if (!said.contains("held"))
        Fail(QStringLiteral("the row was not held: ") + QString::fromLocal8Bit(said));
    QProcess run;
    program.Start(run, QStringLiteral("--delete"), program.Settings());
    const QString running =
        QStringLiteral("connect '%1';\nset heading off;\nselect count(*) from MON$STATEMENTS "
                       "where MON$STATE = 1 and MON$SQL_TEXT starting with 'execute block';\n")
            .arg(Served(database, serverPort));
    AwaitWhileRunning(
        run, [&] { return Isql::Run(running).trimmed().toInt() > 0; },
        "wait of the deletion for the held row");
    relay.Freeze();
    const double seconds = Program::Terminated(run);
    holder.kill();
    holder.waitForFinished();
    return seconds;
}

double StartOnALargeSettingsFile(const Program& program, const QString& workdir) {
    const QString large = QDir(workdir).filePath(QStringLiteral("stop-bench-large.ini"));
    if (QFileInfo(large).size() < 200LL * 1024 * 1024) {
        QFile file(large);
        if (!file.open(QIODevice::WriteOnly))
            Fail(QStringLiteral("cannot write ") + large);
        file.write("[Base]\nFile=/nowhere/zhtl.fdb\n");
        const QByteArray comments = QByteArray(1024 * 1024 - 1, ';') + '\n';
        for (int megabyte = 0; megabyte < 200; ++megabyte)
            file.write(comments);
    }
    QProcess run;
    QElapsedTimer timer;
    timer.start();
    program.Start(run, QStringLiteral("--count"), large);
    if (!run.waitForFinished(600'000))
        Fail(QStringLiteral("the count on a large settings file did not end"));
    return Elapsed(timer);
}

void Run(const QStringList& arguments) {
    if (arguments.size() != 3)
        throw std::invalid_argument("usage: stop_bench PROGRAM WORKDIR");
    const Program program(arguments[1], arguments[2]);
    const QString database = QDir(arguments[2]).filePath(QStringLiteral("stop-bench.fdb"));
    MakeDatabase(database, QStringLiteral(RPO_HOST_SCHEMA));
    std::vector<double> silentServer;
    std::vector<double> silentNetwork;
    std::vector<double> largeSettings;
    for (int turn = 0; turn < Turns; ++turn) {
        silentServer.push_back(StopOnASilentServer(program));
        silentNetwork.push_back(StopOnASilentNetwork(program, database));
        largeSettings.push_back(StartOnALargeSettingsFile(program, arguments[2]));
    }
    std::printf("SIGTERM to the end, a count whose server never answers: %.3f s\n",
                Median(silentServer));
    std::printf("SIGTERM to the end, a deletion whose network fell silent: %.3f s\n",
                Median(silentNetwork));
    std::printf("start to the end, a count on a settings file of 200 MB: %.3f s\n",
                Median(largeSettings));
    std::printf("stop_silent_server_s=%.3f stop_silent_network_s=%.3f large_settings_s=%.3f\n",
                Median(silentServer), Median(silentNetwork), Median(largeSettings));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    try {
        Run(QCoreApplication::arguments());
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
