// The old versions a deletion leaves, with the embedded engine and through each test server:
// gone once the deletion has been reported, so that the next client's first read of the three
// tables has nothing to clean; kept, and who keeps them told, where an older transaction still
// needs them; and a stop while they are collected keeps the deletion.
#include "purge/DeletionReport.h"
#include "purge/RangePurge.h"
#include "tests/platform/ibx/IbxConnection.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/TestServer.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace firebird;

const QDate First{2013, 1, 1};
const QDate Last{2013, 1, 31};
constexpr int Items = 600;

// Items of January, each with two payment sums, and as many transfers: enough rows for their
// old versions to fill pages of their own.
QString Rows() {
    return QStringLiteral("set term ^ ;\n"
                          "execute block as declare n integer = 1; begin\n"
                          "  while (n <= %1) do begin\n"
                          "    insert into REMITTANCE values (:n, '15.01.2013', 1.00, null);\n"
                          "    insert into RPO values (:n, '15.01.2013 12:00', 'B', 1, null, "
                          "null);\n"
                          "    insert into RPOPAYSUM_VALUES values (2 * :n, :n, 1, 1.00);\n"
                          "    insert into RPOPAYSUM_VALUES values (2 * :n + 1, :n, 2, 1.00);\n"
                          "    n = n + 1; end\n"
                          "end^\nset term ; ^\ncommit;\n")
        .arg(Items);
}

// What a step tells, and what a test does as a step begins, on the deletion's own thread.
class StepHook : public WorkProgress {
public:
    std::function<void(const QString&)> OnStep;
    void SetStep(const QString& step) override {
        if (OnStep)
            OnStep(step);
    }
    void SetProgress(qint64, qint64, const QString&) override {}
};

class GarbageCollectionTest : public testing::TestWithParam<Reach> {
protected:
    void SetUp() override {
        savedStateHome = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
        ASSERT_TRUE(UseServerOf(GetParam()));
        const QString path = dir.filePath(QStringLiteral("host.fdb"));
        if (!ThroughServer(GetParam())) {
            CreateDatabase(path, HostSchema() + Rows());
            login = {path, QStringLiteral("SYSDBA"), QString()};
        } else {
            login = {CreateServerDatabase(path, HostSchema() + Rows()), testserver::User(),
                     testserver::Password()};
        }
        RangePurge::Prepare(connection, transaction, query);
    }
    void TearDown() override { qputenv("XDG_STATE_HOME", savedStateHome); }

    RangePurge::Deletion Delete(StepHook& progress) {
        RangePurge purge(connection, transaction, query, login);
        return purge.DeleteSelectedRecords(First, Last, {Items, Items}, cancellation, progress);
    }

    // What another client's first full read of the three tables cleaned up after others: the
    // old versions it removed, as the engine counts them for its connection.
    qint64 CleanedByTheNextReader() const {
        IbxConnection reader;
        reader.Open(login.File, login.Login, login.Password);
        for (const char* table : {"RPO", "RPOPAYSUM_VALUES", "REMITTANCE"})
            reader.Integer(QStringLiteral("select count(*) as n from %1").arg(table));
        return reader.Integer(QStringLiteral(
            "select cast(r.MON$RECORD_EXPUNGES + r.MON$RECORD_PURGES + r.MON$RECORD_BACKOUTS as "
            "integer) as n from MON$ATTACHMENTS a join MON$RECORD_STATS r on r.MON$STAT_ID = "
            "a.MON$STAT_ID where a.MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
    }

    qint64 RowsLeft() const {
        return QueryInteger(login.File, QStringLiteral("select (select count(*) from RPO) + "
                                                       "(select count(*) from RPOPAYSUM_VALUES) + "
                                                       "(select count(*) from REMITTANCE) from "
                                                       "RDB$DATABASE"));
    }

    QTemporaryDir dir;
    QByteArray savedStateHome;
    DatabaseLogin login;
    TIBDatabase connection{nullptr};
    TIBTransaction transaction{nullptr};
    TIBQuery query{nullptr};
    RunCancellation cancellation;
};

TEST_P(GarbageCollectionTest, LeavesTheNextReaderNothingToCleanOnceTheDeletionIsReported) {
    StepHook progress;
    QStringList steps;
    progress.OnStep = [&](const QString& step) { steps << step; };
    const RangePurge::Deletion deletion = Delete(progress);
    ASSERT_TRUE(deletion.Deleted);
    EXPECT_EQ(*deletion.Deleted, (RangeCounts{Items, Items}));
    EXPECT_EQ(deletion.Collection, GarbageCollection::Outcome::Collected);
    EXPECT_EQ(steps.last(), GarbageCollection::Step);
    EXPECT_EQ(CleanedByTheNextReader(), 0);
    EXPECT_EQ(RowsLeft(), 0);
}

// The same deletion in plain statements, nothing read after it: the next reader cleans every
// row's old version. What the test counts is there to be counted.
TEST_P(GarbageCollectionTest, WithoutTheCollectionTheNextReaderCleansUp) {
    RunScript(login.File, QStringLiteral("delete from RPOPAYSUM_VALUES;\ndelete from RPO;\n"
                                         "delete from REMITTANCE;\ncommit;\n"));
    EXPECT_GE(CleanedByTheNextReader(), Items);
}

// Another client began a snapshot before the deletion and keeps it open: reading would free
// nothing, so the deletion does not read, and names the client, which is the test's own: its
// program where it comes through a server, and its user.
TEST_P(GarbageCollectionTest, AnOlderTransactionKeepsTheVersionsAndIsNamed) {
    IbxConnection older;
    older.Open(login.File, login.Login, login.Password);
    older.Integer(QStringLiteral("select count(*) as n from RPO"));
    StepHook progress;
    const RangePurge::Deletion deletion = Delete(progress);
    EXPECT_EQ(deletion.Collection, GarbageCollection::Outcome::HeldBack);
    const QString user =
        ThroughServer(GetParam()) ? login.Login.toUpper() : QStringLiteral("SYSDBA");
    // Through a server the program is named: the test's own.
    const QString program = ThroughServer(GetParam()) ? QStringLiteral("\\S+ ") : QString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^программа ") + program +
                                   QStringLiteral("пользователя ") + user)
                    .match(deletion.CollectionHolder)
                    .hasMatch())
        << deletion.CollectionHolder.toStdString();
    const QString told = DeletionReport(deletion, deletion.Remaining).Text();
    EXPECT_TRUE(told.contains(QStringLiteral("освободится, когда ") + deletion.CollectionHolder +
                              QStringLiteral(" завершит транзакцию, начатую раньше удаления.")))
        << told.toStdString();
    older.Transaction.Commit();
    older.Database.SetConnected(false);
    EXPECT_EQ(RowsLeft(), 0);
}

// The user stops the deletion as its collection begins: what was deleted stays deleted, and
// the user reads that the rest is freed by the next reads.
TEST_P(GarbageCollectionTest, AStopDuringTheCollectionKeepsTheDeletionAndSaysSo) {
    StepHook progress;
    progress.OnStep = [&](const QString& step) {
        if (step == GarbageCollection::Step)
            cancellation.Request();
    };
    const RangePurge::Deletion deletion = Delete(progress);
    EXPECT_EQ(deletion.Collection, GarbageCollection::Outcome::Stopped);
    EXPECT_TRUE(DeletionReport(deletion, deletion.Remaining)
                    .Text()
                    .contains(QStringLiteral("Освобождение места остановлено: удаление "
                                             "сохранено")));
    EXPECT_EQ(RowsLeft(), 0);
}

INSTANTIATE_TEST_SUITE_P(Reaches, GarbageCollectionTest, testing::ValuesIn(EveryReach),
                         ReachCaseName);

} // namespace
