// Runs that use the key for the first time at the same moment, as separate processes: one key
// results, and whatever any of them sealed opens with it.
#include "platform/protect/KeyFile.h"
#include "platform/protect/SecretKey.h"
#include "platform/protect/TDataProtection.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestFiles.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr int rounds = 6;
constexpr int runs = 8;

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

TEST(FirstUseRace, EndsWithOneKeyThatOpensWhatEveryRunSealed) {
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const QTemporaryDir dir;
        const QString key = dir.filePath("xdg/rpo-purge/key");
        // Started one after another, they all begin at one moment, well after the last start.
        const QString start = QString::number(QDateTime::currentMSecsSinceEpoch() + 500);
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int run = 0; run < runs; ++run) {
            auto& process = processes.emplace_back(std::make_unique<QProcess>());
            process->start(PROTECT_ONCE, {key, QStringLiteral("пароль-%1").arg(run), start});
            ASSERT_TRUE(process->waitForStarted()) << process->errorString().toStdString();
        }
        QStringList sealed;
        for (auto& process : processes) {
            ASSERT_TRUE(process->waitForFinished(30000));
            EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
            sealed << QString::fromLatin1(process->readAllStandardOutput()).trimmed();
        }
        EXPECT_EQ(Entries(dir.filePath("xdg/rpo-purge")), QStringList{"key"});
        TDataProtection protection(key);
        for (int run = 0; run < runs; ++run) {
            EXPECT_EQ(protection.Unprotect(sealed[run]), QStringLiteral("пароль-%1").arg(run))
                << "run " << run;
        }
    }
}

// Whoever loses the race finds the winner's key in place when it comes to put its own there.
TEST(FirstUseRace, LoserTakesTheKeyThatIsThereAndLeavesItAsItWas) {
    const QTemporaryDir dir;
    const QString path = dir.filePath("rpo-purge/key");
    TDataProtection(path).Protect("первый");
    const QByteArray winner = testfiles::Read(path);

    SecretKey key;
    QStringList notices;
    KeyFile(path).Create(key, notices);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(key.Data()), SecretKey::Size), winner);
    EXPECT_EQ(testfiles::Read(path), winner);
    EXPECT_EQ(Entries(dir.filePath("rpo-purge")), QStringList{"key"});
    EXPECT_TRUE(notices.isEmpty()) << notices.join('\n').toStdString();
}

} // namespace
