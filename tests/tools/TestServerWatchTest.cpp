// tools/test-server-watch beside a step of the tests: a server that stops is started again on
// its port and reported, one that a test took down on purpose is left to that test while it
// lives, and one that cannot be started again ends the step. Each case watches a Firebird 3
// server of its own, in a state folder of its own, beside a step that only waits.
#include "tests/faults/ProjectTool.h"
#include "tests/support/TestConfig.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Whether `holds` comes true within a bound far beyond the watch's second between two looks.
bool Eventually(const std::function<bool()>& holds) {
    for (int tenths = 0; tenths < 1200; ++tenths) {
        if (holds())
            return true;
        QThread::msleep(100);
    }
    return holds();
}

bool Alive(qint64 pid) {
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
}

class TestServerWatch : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        environment.insert(QStringLiteral("FBSERVER_STATE_DIR"), State());
        RunProjectTool(QStringLiteral("fbserver"), {QStringLiteral("start")}, environment);
        pid = ServerPid();
        port = Text(QStringLiteral("port"));
        // A step of its own process group, as tools/test-all runs one.
        step.start(QStringLiteral("setsid"), {QStringLiteral("sleep"), QStringLiteral("600")});
        ASSERT_TRUE(step.waitForStarted());
        watch.setProcessChannelMode(QProcess::MergedChannels);
        watch.start(QDir(QString::fromUtf8(testconfig::SourceDir))
                        .filePath(QStringLiteral("tools/test-server-watch")),
                    {QString::number(step.processId()), Report(), QStringLiteral("3=") + State()});
        ASSERT_TRUE(watch.waitForStarted());
    }

    void TearDown() override {
        step.kill();
        step.waitForFinished();
        watch.waitForFinished(120'000);
        RunProjectTool(QStringLiteral("fbserver"), {QStringLiteral("stop")}, environment);
    }

    QString State() const { return dir.filePath(QStringLiteral("state")); }
    QString Report() const { return dir.filePath(QStringLiteral("report")); }
    QString Text(const QString& name) const {
        QFile file(QDir(State()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed()
                                              : QString();
    }
    qint64 ServerPid() const { return Text(QStringLiteral("server.pid")).toLongLong(); }
    QString Reported() const {
        QFile file(Report());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Ends the step and returns all the watch said.
    QString WatchOutput() {
        step.kill();
        step.waitForFinished();
        EXPECT_TRUE(watch.waitForFinished(120'000)) << "the watch outlived its step";
        return QString::fromLocal8Bit(watch.readAll());
    }
    bool ServingAgain() const {
        const qint64 now = ServerPid();
        return now != pid && Alive(now);
    }
    void KillServer() const { ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0); }

    QTemporaryDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    qint64 pid = 0;
    QString port;
    QProcess step;
    QProcess watch;
};

TEST_F(TestServerWatch, StartsAStoppedServerAgainOnItsPortAndReportsIt) {
    KillServer();
    ASSERT_TRUE(Eventually([&] { return ServingAgain(); })) << "the server was not started again";
    EXPECT_EQ(Text(QStringLiteral("port")), port);
    EXPECT_TRUE(
        Reported().startsWith(QStringLiteral("Firebird 3 server on port %1 stopped at ").arg(port)))
        << Reported().toStdString();
    EXPECT_EQ(Reported().count(u'\n'), 1) << Reported().toStdString();
    const QString said = WatchOutput();
    EXPECT_TRUE(said.contains(QStringLiteral("stopped while the tests ran; its logs:")))
        << said.toStdString();
    EXPECT_EQ(watch.exitCode(), 0);
}

// Down on purpose while the test that marked it lives; once it has ended, the server is the
// watch's again.
TEST_F(TestServerWatch, LeavesAServerDownOnPurposeToItsTestWhileThatLives) {
    QProcess test;
    test.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(test.waitForStarted());
    QFile mark(QDir(State()).filePath(QStringLiteral("down-on-purpose")));
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    mark.write(QByteArray::number(test.processId()) + '\n');
    mark.close();
    KillServer();
    // Three of the watch's looks.
    QThread::msleep(3000);
    EXPECT_FALSE(Alive(ServerPid())) << "the watch started a server its test had taken down";
    EXPECT_TRUE(Reported().isEmpty()) << Reported().toStdString();

    test.kill();
    test.waitForFinished();
    ASSERT_TRUE(Eventually([&] { return ServingAgain(); })) << "the server was not started again";
    EXPECT_FALSE(mark.exists());
    EXPECT_FALSE(Reported().isEmpty());
    EXPECT_TRUE(WatchOutput().contains(QStringLiteral("has ended without starting it again")));
}

TEST_F(TestServerWatch, EndsTheStepWhenTheServerCannotBeStartedAgain) {
    // A file where the server's temporary folder goes: no server starts in this state folder.
    const QString temporary = QDir(State()).filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir(temporary).removeRecursively());
    QFile blocker(temporary);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    KillServer();
    ASSERT_TRUE(step.waitForFinished(120'000)) << "the step went on";
    EXPECT_EQ(step.exitStatus(), QProcess::CrashExit);
    ASSERT_TRUE(watch.waitForFinished(120'000));
    EXPECT_EQ(watch.exitCode(), 1);
    EXPECT_TRUE(Reported().contains(QStringLiteral("could not be started again")))
        << Reported().toStdString();
    blocker.remove();
}

} // namespace
