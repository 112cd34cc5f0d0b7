// tools/fbserver runs a server of its own and never touches another: not a process of the same
// name, not one whose pid its pid file names by chance, not a port that is taken. Each case
// runs an instance in a state folder of its own, beside the one the other tests share.
#include "tests/faults/ProjectTool.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <csignal>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int FirstPort = 3051;
constexpr int LastPort = 3099;

// Another program called firebird, as the machine's own server or another user's would be.
class Decoy {
public:
    explicit Decoy(const QTemporaryDir& dir) {
        const QString program = dir.filePath(QStringLiteral("firebird"));
        EXPECT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
        process.start(program, {QStringLiteral("600")});
        EXPECT_TRUE(process.waitForStarted());
    }
    ~Decoy() {
        process.kill();
        process.waitForFinished();
    }
    Decoy(const Decoy&) = delete;
    Decoy& operator=(const Decoy&) = delete;

    qint64 Pid() const { return process.processId(); }
    bool Alive() const {
        return process.state() == QProcess::Running && ::kill(static_cast<pid_t>(Pid()), 0) == 0;
    }

private:
    QProcess process;
};

int ListeningSocket(int port) {
    const int handle = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<in_port_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(handle, 1) != 0) {
        close(handle);
        return -1;
    }
    return handle;
}

QString FileText(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

class FbServerTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    void TearDown() override {
        if (QFile::exists(State(QStringLiteral("server.pid"))))
            Run(QStringLiteral("stop"));
    }

    // The tool for Firebird 4's engine.
    QString RunFirebird4(const QString& command) const {
        return Run(command, {QStringLiteral("--engine"), QStringLiteral("4")});
    }

    QString State(const QString& name) const {
        return dir.filePath(QStringLiteral("state/") + name);
    }

    QString Run(const QString& command, const QStringList& engine = {}) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("FBSERVER_STATE_DIR"),
                           dir.filePath(QStringLiteral("state")));
        return RunProjectTool(QStringLiteral("fbserver"), engine + QStringList{command},
                              environment);
    }

    QString StateText(const QString& name) const {
        QFile file(State(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return QString::fromUtf8(file.readAll()).trimmed();
    }

    // The pid of the server process that serves a new database made through the instance, and
    // the major version of its engine.
    QString ServingPid(int* engineMajor = nullptr) const {
        const QStringList login = StateText(QStringLiteral("login")).split('\n');
        const QString database =
            QStringLiteral("localhost/%1:%2")
                .arg(StateText(QStringLiteral("port")), dir.filePath(QStringLiteral("probe.fdb")));
        QProcess isql;
        isql.setProcessChannelMode(QProcess::MergedChannels);
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-b")});
        isql.write(QStringLiteral("create database '%1' user '%2' password '%3';\n"
                                  "set heading off;\n"
                                  "select mon$server_pid from mon$attachments "
                                  "where mon$attachment_id = current_connection;\n"
                                  "select rdb$get_context('SYSTEM', 'ENGINE_VERSION') "
                                  "from rdb$database;\n"
                                  "drop database;\n")
                       .arg(database, login.value(0), login.value(1))
                       .toUtf8());
        isql.closeWriteChannel();
        EXPECT_TRUE(isql.waitForFinished(60'000));
        const QStringList output =
            QString::fromLocal8Bit(isql.readAll()).split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(isql.exitCode(), 0) << output.join('\n').toStdString();
        if (engineMajor)
            *engineMajor = output.value(1).trimmed().section('.', 0, 0).toInt();
        return output.value(0).trimmed();
    }

    QTemporaryDir dir;
};

TEST_F(FbServerTest, StartServesThroughItsOwnServerAndStopLeavesADecoyOfTheSameNameRunning) {
    const Decoy decoy(dir);
    ASSERT_TRUE(decoy.Alive());

    Run(QStringLiteral("start"));
    const QString pid = StateText(QStringLiteral("server.pid"));
    const int port = StateText(QStringLiteral("port")).toInt();
    EXPECT_GE(port, FirstPort);
    EXPECT_LE(port, LastPort);
    EXPECT_EQ(ServingPid(), pid);
    EXPECT_TRUE(decoy.Alive());

    EXPECT_NE(Run(QStringLiteral("stop")).indexOf(QStringLiteral("stopped pid ") + pid), -1);
    EXPECT_NE(::kill(pid.toInt(), 0), 0) << "the server is still there";
    EXPECT_TRUE(decoy.Alive());
    EXPECT_NE(Run(QStringLiteral("stop")).indexOf(QStringLiteral("not running")), -1);
    EXPECT_TRUE(decoy.Alive());
}

TEST_F(FbServerTest, APidFileNamingAnotherProcessIsForgottenNotSignalled) {
    const Decoy decoy(dir);
    QDir().mkpath(dir.filePath(QStringLiteral("state")));
    QFile pidFile(State(QStringLiteral("server.pid")));
    ASSERT_TRUE(pidFile.open(QIODevice::WriteOnly));
    pidFile.write(QByteArray::number(decoy.Pid()) + '\n');
    pidFile.close();

    EXPECT_NE(Run(QStringLiteral("stop")).indexOf(QStringLiteral("not running")), -1);
    EXPECT_TRUE(decoy.Alive());
    EXPECT_FALSE(QFile::exists(State(QStringLiteral("server.pid"))));
}

TEST_F(FbServerTest, APortSomeoneListensOnIsPassedOver) {
    int taken = -1;
    int handle = -1;
    for (int port = FirstPort; port <= LastPort && handle < 0; ++port) {
        handle = ListeningSocket(port);
        taken = port;
    }
    ASSERT_GE(handle, 0) << "no port of the range is free";

    Run(QStringLiteral("start"));
    const int port = StateText(QStringLiteral("port")).toInt();
    close(handle);
    EXPECT_NE(port, taken);
    EXPECT_FALSE(ServingPid().isEmpty());
}

// A test that kills the server starts it again; the connection strings it holds name the port.
// The port it had is taken from the top of the range, where no other instance starts.
TEST_F(FbServerTest, AServerStartedAgainKeepsTheFreePortItHad) {
    int had = -1;
    for (int port = LastPort; port >= FirstPort && had < 0; --port) {
        const int handle = ListeningSocket(port);
        if (handle >= 0) {
            close(handle);
            had = port;
        }
    }
    ASSERT_GT(had, FirstPort) << "no free port high in the range";
    QDir().mkpath(dir.filePath(QStringLiteral("state")));
    QFile portFile(State(QStringLiteral("port")));
    ASSERT_TRUE(portFile.open(QIODevice::WriteOnly));
    portFile.write(QByteArray::number(had) + '\n');
    portFile.close();

    Run(QStringLiteral("start"));
    EXPECT_EQ(StateText(QStringLiteral("port")).toInt(), had);
    EXPECT_FALSE(ServingPid().isEmpty());
}

// Firebird 4, unpacked from Debian 13's packages, runs as its own server beside Firebird 3's,
// each in its own state folder on its own port; a stop ends the one it names alone.
TEST_F(FbServerTest, TheFirebird4EngineServesBesideFirebird3sAndStopsAlone) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QTemporaryDir other;
    environment.insert(QStringLiteral("FBSERVER_STATE_DIR"), other.path());
    RunProjectTool(QStringLiteral("fbserver"), {QStringLiteral("start")}, environment);
    const QString firebird3 = FileText(other.filePath(QStringLiteral("server.pid")));

    RunFirebird4(QStringLiteral("start"));
    const QString pid = StateText(QStringLiteral("server.pid"));
    int major = 0;
    EXPECT_EQ(ServingPid(&major), pid);
    EXPECT_EQ(major, 4);
    EXPECT_TRUE(QFile::exists(State(QStringLiteral("security4.fdb"))));
    EXPECT_NE(StateText(QStringLiteral("port")).toInt(),
              FileText(other.filePath(QStringLiteral("port"))).toInt());

    EXPECT_NE(RunFirebird4(QStringLiteral("stop")).indexOf(QStringLiteral("stopped pid ") + pid),
              -1);
    EXPECT_NE(::kill(pid.toInt(), 0), 0) << "the Firebird 4 server is still there";
    EXPECT_EQ(::kill(firebird3.toInt(), 0), 0) << "the Firebird 3 server went too";
    RunProjectTool(QStringLiteral("fbserver"), {QStringLiteral("stop")}, environment);
}

} // namespace
