// The loopback server killed while the window's deletion runs through it: the transaction
// dies with the server, so every selected row is still there afterwards (or, had the commit
// got through, all are gone) and never a part; the window says so and goes on working.
#include "purge/PurgeStatements.h"
#include "tests/faults/LoopbackServerProcess.h"
#include "tests/faults/ProjectTool.h"
#include "tests/faults/RunningStatementWatch.h"
#include "tests/forms/WindowFixture.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/TestServer.h"

#include <QTest>
#include <future>

namespace {

using namespace firebird;

// A year of a sample big enough that the deletes run for over a second through the server.
const QDate First{2020, 1, 1};
const QDate Last{2020, 12, 31};
const QStringList SampleArguments{"--items", "100000", "--transfers", "10000",    "--paysums",
                                  "100000",  "--from", "2020-01-01",  "--months", "12"};

struct TableCounts {
    qint64 rpo, remittance, paySums;

    static TableCounts Of(const QString& database) {
        return {QueryInteger(database, QStringLiteral("select count(*) from RPO")),
                QueryInteger(database, QStringLiteral("select count(*) from REMITTANCE")),
                QueryInteger(database, QStringLiteral("select count(*) from RPOPAYSUM_VALUES"))};
    }
    bool operator==(const TableCounts&) const = default;
};

void PrintTo(const TableCounts& counts, std::ostream* out) {
    *out << "RPO " << counts.rpo << ", REMITTANCE " << counts.remittance << ", RPOPAYSUM_VALUES "
         << counts.paySums;
}

QString Counts(qint64 items, qint64 transfers) {
    return QStringLiteral("РПО/Переводы=%1/%2").arg(items).arg(transfers);
}

// The sample belongs to SYSDBA; the test user gets the rights a host grants its operators.
QString MakeSample(const QString& path) {
    RunProjectTool(QStringLiteral("make-sample-db"), QStringList{path} + SampleArguments);
    const QString user = testserver::User();
    RunScript(path, QStringLiteral("grant select, delete on RPO to user %1;\n"
                                   "grant select, delete on REMITTANCE to user %1;\n"
                                   "grant select, delete on RPOPAYSUM_VALUES to user %1;\n")
                        .arg(user));
    return path;
}

// The same deletion uninterrupted, on a copy with the embedded engine: what "all gone" is.
// The separate deletes leave the same rows as the window's and need no block terminator.
TableCounts CleanRun(const QString& copy) {
    QString script;
    for (const PurgeStatement& statement : PurgeStatements(First, Last, PurgeForm::SeparateDeletes))
        script += statement.Text + QStringLiteral(";\n");
    RunScript(copy, script + QStringLiteral("commit;\n"));
    return TableCounts::Of(copy);
}

using ServerDeath = WindowFixture;

TEST_F(ServerDeath, KilledDuringTheDeletesLeavesAllOrNothingAndTheWindowGoesOn) {
    const QString sample = MakeSample(dir.filePath(QStringLiteral("sample.fdb")));
    const TableCounts before = TableCounts::Of(sample);
    const QString cleanCopy = dir.filePath(QStringLiteral("clean.fdb"));
    const QString path = dir.filePath(QStringLiteral("served.fdb"));
    CopyDatabase(sample, cleanCopy);
    CopyDatabase(sample, path);
    auto clean = std::async(std::launch::async, CleanRun, cleanCopy);

    const QString database = testserver::ConnectionString(path);
    const QString password = testserver::Password();
    WriteIni(QStringLiteral("[]\nData1=%1\nData2=%2\n[Base]\nFile=%3\nLogin=%4\nPass=%5\n")
                 .arg(DateText(First), DateText(Last), database, testserver::User(), password));
    CreateWindows();
    ASSERT_EQ(form1->Label4->Caption(),
              Counts(QueryInteger(database, RpoCountQuery(First, Last)),
                     QueryInteger(database, RemittanceCountQuery(First, Last))));

    LoopbackServerProcess server;
    // Killed in the loop over the items: a run that did not stand or fall as one would leave
    // part of the items and their payment sums gone, the rest still there.
    RunningStatementWatch watch(database, QStringLiteral("execute block "), [&] { server.Kill(); });
    AnswerMessageBox(QMessageBox::Yes);
    const auto error = AnswerMessageBox(QMessageBox::Ok);
    QTest::mouseClick(form1->BitBtn1, Qt::LeftButton);
    watch.Stop();
    ASSERT_TRUE(server.Killed())
        << "the deletion ended before its loop over the items was seen running";
    server.Restart();

    ASSERT_TRUE(error->Shown);
    EXPECT_EQ(error->Icon, QMessageBox::Critical);
    // Killed before the commit, the deletion says first that nothing went, which must be so.
    EXPECT_TRUE(error->Text.startsWith(
        QStringLiteral("Ничего не удалено.\nСервер базы данных недоступен.\n")))
        << error->Text;
    EXPECT_TRUE(error->Text.contains(QStringLiteral("connection"))) << error->Text;
    EXPECT_FALSE(error->Text.contains(password)) << error->Text;
    EXPECT_FALSE(form1->IBDatabase1->Connected());

    const TableCounts after = clean.get();
    ASSERT_NE(after, before) << "the range selects nothing";
    const TableCounts faulted = TableCounts::Of(database);
    EXPECT_EQ(faulted, before) << "as after a clean run: " << testing::PrintToString(after);

    StepDayDown(form1->Date2);
    const QDate shorter = Last.addDays(-1);
    EXPECT_EQ(form1->Label4->Caption(),
              Counts(QueryInteger(database, RpoCountQuery(First, shorter)),
                     QueryInteger(database, RemittanceCountQuery(First, shorter))));
}

} // namespace
