// The watch at the end of the window tests' processes: what it waits for, and a hang at exit
// told and ended instead of left to the runner's time-out.
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct Ended {
    QProcess::ExitStatus status;
    int code;
    QString out;
    QString err;
};

Ended RunProbe(const QString& way) {
    QProcess probe;
    probe.start(QStringLiteral(RPO_PROCESS_END_PROBE), {way});
    // Far beyond the watch's bound of a second; the hanging probe would sleep for an hour.
    EXPECT_TRUE(probe.waitForFinished(120'000)) << "the probe did not end: " << way.toStdString();
    return {probe.exitStatus(), probe.exitCode(),
            QString::fromLocal8Bit(probe.readAllStandardOutput()),
            QString::fromLocal8Bit(probe.readAllStandardError())};
}

TEST(ProcessEndWatch, AnOrdinaryEndIsLeftAlone) {
    const Ended ended = RunProbe(QStringLiteral("ordinary"));
    EXPECT_EQ(ended.status, QProcess::NormalExit);
    EXPECT_EQ(ended.code, 0);
    EXPECT_EQ(ended.out, QStringLiteral("main returns\n"));
    EXPECT_TRUE(ended.err.isEmpty()) << ended.err.toStdString();
}

// The exit handlers then find no work of the library under way.
TEST(ProcessEndWatch, WorkOfTheClientLibraryEndsBeforeMainReturns) {
    const Ended ended = RunProbe(QStringLiteral("lingering"));
    EXPECT_EQ(ended.status, QProcess::NormalExit);
    EXPECT_EQ(ended.code, 0);
    EXPECT_EQ(ended.out, QStringLiteral("work ended\nmain returns\n"));
}

TEST(ProcessEndWatch, AHangInTheExitHandlersIsToldWithEachThreadAndEnded) {
    const Ended ended = RunProbe(QStringLiteral("hanging"));
    EXPECT_EQ(ended.status, QProcess::CrashExit);
    EXPECT_TRUE(ended.err.contains(QStringLiteral("has not ended 1 s after its tests")))
        << ended.err.toStdString();
    // The main thread, in its sleep, and the watch's own.
    EXPECT_EQ(ended.err.count(QStringLiteral("  thread ")), 2) << ended.err.toStdString();
}

} // namespace
