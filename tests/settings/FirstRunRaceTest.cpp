// First runs of the program at the same moment on one data.ini that holds the password in the
// clear, as separate processes: one key results, and the password they leave sealed opens
// with it.
#include "platform/protect/TDataProtection.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestFiles.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr int rounds = 5;
constexpr int runs = 6;

TEST(FirstRunRace, LeavesOneKeyThatOpensTheSavedPassword) {
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const QTemporaryDir dir;
        const QString ini = dir.filePath("data.ini");
        testfiles::Write(ini, "[Base]\nFile=srv:/base.ib\nLogin=sysdba\nPass=masterkey\n");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", dir.filePath("xdg"));
        // Started one after another, they all begin at one moment, well after the last start.
        const QString start = QString::number(QDateTime::currentMSecsSinceEpoch() + 500);
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int run = 0; run < runs; ++run) {
            auto& process = processes.emplace_back(std::make_unique<QProcess>());
            process->setProcessEnvironment(environment);
            process->start(FIRST_RUN, {ini, start});
            ASSERT_TRUE(process->waitForStarted()) << process->errorString().toStdString();
        }
        for (auto& process : processes) {
            ASSERT_TRUE(process->waitForFinished(30000));
            EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
        }
        const QString folder = dir.filePath("xdg/rpo-purge");
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{"key"});
        const QString stored =
            QRegularExpression(QStringLiteral("^Pass=(.*)$"), QRegularExpression::MultilineOption)
                .match(QString::fromUtf8(testfiles::Read(ini)))
                .captured(1);
        // Each run writes data.ini key by key, so a run may write back the plain text it read
        // over another's sealed one; either way the password is still there.
        if (stored != QStringLiteral("masterkey")) {
            ASSERT_TRUE(stored.startsWith("sbx1:")) << stored.toStdString();
            EXPECT_TRUE(TDataProtection(folder + "/key").Unprotect(stored) == "masterkey");
        }
    }
}

} // namespace
