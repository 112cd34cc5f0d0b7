// The sanitized test run (tools/test-sanitized) checks for leaks in processes that have loaded
// libraries with thread-local data through dlopen, as every test of the database layer has.
// The sanitizer runtime can misread the place of such data and die in its leak check; the run
// turns that misreading part off, and the leak check must still find what is lost.
#include <QProcess>
#include <gtest/gtest.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

struct ProbeRun {
    bool exitedCleanly;
    QString output;
};

enum class Placing { AsItComes, WhereMisread };

// The probe under the run's own sanitizer options. To place its thread's block where the
// runtime misreads it, the allocator must reuse freed memory at once.
ProbeRun RunProbe(Placing placing, const QStringList& arguments = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (placing == Placing::WhereMisread)
        environment.insert(
            QStringLiteral("ASAN_OPTIONS"),
            environment.value(QStringLiteral("ASAN_OPTIONS")) +
                QStringLiteral(":quarantine_size_mb=0:thread_local_quarantine_size_kb=0"));
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(RPO_DYNAMIC_TLS_PROBE),
                QStringList{QStringLiteral(RPO_DYNAMIC_TLS_MODULE)} + arguments);
    EXPECT_TRUE(probe.waitForFinished(60'000));
    return {probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0,
            QString::fromLocal8Bit(probe.readAll())};
}

class SanitizedRun : public testing::Test {
protected:
    void SetUp() override {
        if (!Sanitized)
            GTEST_SKIP() << "only the sanitized build checks for leaks";
    }
};

TEST_F(SanitizedRun, TheLeakCheckWalksAThreadBlockWhereTheRuntimeMisreadsIt) {
    const ProbeRun run = RunProbe(Placing::WhereMisread);
    ASSERT_TRUE(run.output.contains(QStringLiteral("thread block at page offset 16")))
        << "the probe did not place the block where it is misread:\n"
        << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("LeakSanitizer has encountered a fatal error")))
        << run.output.toStdString();
    EXPECT_TRUE(run.exitedCleanly) << run.output.toStdString();
}

TEST_F(SanitizedRun, MemoryLostBesideSuchALibraryIsStillReported) {
    const ProbeRun run = RunProbe(Placing::AsItComes, {QStringLiteral("leak")});
    EXPECT_FALSE(run.exitedCleanly);
    EXPECT_TRUE(run.output.contains(QStringLiteral("77 byte(s) leaked in 1 allocation(s)")))
        << run.output.toStdString();
}

} // namespace
