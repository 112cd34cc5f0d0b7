// The range an age stands for: the last day it keeps nothing of, and the earliest record of a
// real database, with the embedded engine and through each test server.
#include "purge/OlderThanRange.h"

#include "platform/core/Exception.h"
#include "purge/RangePurge.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestServer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace firebird;

// One age applied to one date. The expected `last` is the final day of the month lying `months`
// calendar months before that of `today`; the day of `today` itself plays no part in it.
struct LastDayCase {
    QDate today;
    int months;
    QDate last;
};

// GoogleTest finds this by the argument's type and prints a failing case as "2024-03-31 - 1"
// instead of its raw bytes.
void PrintTo(const LastDayCase& date, std::ostream* out) {
    *out << date.today.toString(Qt::ISODate).toStdString() << " - " << date.months;
}

class LastDayMonthsBeforeTest : public ::testing::TestWithParam<LastDayCase> {};

// From 15 July 2026, 36 months back is July 2023, and the range ends on the 31st of it, not on the
// 15th.
TEST_P(LastDayMonthsBeforeTest, IsTheLastDayOfThatMonth) {
    EXPECT_EQ(LastDayMonthsBefore(GetParam().today, GetParam().months), GetParam().last);
}

INSTANTIATE_TEST_SUITE_P(Dates, LastDayMonthsBeforeTest,
                         ::testing::Values(LastDayCase{{2041, 2, 28}, 36, {2038, 2, 28}},
                                           // A leap February, from the last day of a long month.
                                           LastDayCase{{2024, 3, 31}, 1, {2024, 2, 29}},
                                           // Over the turn of the year, from its first day.
                                           LastDayCase{{2024, 1, 1}, 1, {2023, 12, 31}},
                                           LastDayCase{{2024, 12, 31}, 12, {2023, 12, 31}},
                                           LastDayCase{{2026, 7, 15}, 36, {2023, 7, 31}},
                                           LastDayCase{{2026, 7, 15}, 1200, {1926, 7, 31}}));

// The calls on RangePurge take a progress receiver; these tests check results alone, so every
// report is dropped.
struct NoProgress : WorkProgress {
    void SetStep(const QString&) override {}
    void SetProgress(qint64, qint64, const QString&) override {}
};

class EarliestRecordDateTest : public ::testing::TestWithParam<Reach> {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on to create a
    // database for a server that could not be used.
    void SetUp() override {
        RangePurge::Prepare(connection, transaction, query);
        ASSERT_TRUE(UseServerOf(GetParam()));
    }

    DatabaseLogin Create(const QString& rows) { return CreateFrom(HostSchema() + rows); }
    // Counting up before use names the files zhtl1.fdb, zhtl2.fdb and so on, so one test can make
    // several databases in the same folder. Through a server the login's file is whatever
    // CreateServerDatabase returns, not the local path passed to it.
    DatabaseLogin CreateFrom(const QString& script) {
        const QString path = dir.filePath(QStringLiteral("zhtl%1.fdb").arg(++databases));
        if (!ThroughServer(GetParam())) {
            CreateDatabase(path, script);
            return {path, QStringLiteral("SYSDBA"), QString()};
        }
        return {CreateServerDatabase(path, script), testserver::User(), testserver::Password()};
    }

    // Found on the connection the count then works on, which closes it.
    std::optional<QDate> Earliest(const DatabaseLogin& login) {
        RangePurge purge(connection, transaction, query, login);
        RunCancellation cancellation;
        NoProgress progress;
        RangePurge::PartialCounts opening;
        // The connection must still be open after this call: the count below is made through the
        // same purge object and is what closes it.
        const auto date = purge.EarliestRecordDate(cancellation, progress, opening);
        EXPECT_TRUE(opening.Opened);
        EXPECT_TRUE(connection.Connected());
        // Read while the connection is open, since the count leaves it closed; checked for
        // non-zero at the end.
        const qint64 attachment = connection.AttachmentId();
        RangePurge::PartialCounts counted;
        // One day, 1 January 2000, which lies before every row these tests insert, so the count is
        // 0 and only its effect on the connection matters.
        EXPECT_TRUE(purge.CountSelectedRecords({2000, 1, 1}, {2000, 1, 1}, cancellation, progress,
                                               counted));
        EXPECT_EQ(counted.Items, 0);
        EXPECT_FALSE(connection.Connected());
        EXPECT_NE(attachment, 0);
        return date;
    }

    QTemporaryDir dir;
    int databases = 0;
    TIBDatabase connection{nullptr};
    TIBTransaction transaction{nullptr};
    TIBQuery query{nullptr};
};

// Item 120 of 28 December 2012, at four in the afternoon.
TEST_P(EarliestRecordDateTest, IsTheDayOfTheEarliestItemOrTransfer) {
    EXPECT_EQ(Earliest(CreateFrom(FixtureScript(QStringLiteral("tricky")))), QDate(2012, 12, 28));
    // The transfer is a day older than the item, so the answer has to be the minimum over both
    // tables and not the first item's day.
    EXPECT_EQ(Earliest(Create(QStringLiteral(
                  "insert into REMITTANCE values (1, '05.05.2010', 1.00, null);\n"
                  "insert into RPO values (1, '06.05.2010 00:00', 'A', 1, null, 1);\n"))),
              QDate(2010, 5, 5));
    // One second before midnight still gives 1 January: the time of day is cut off, not rounded up
    // to the next day.
    EXPECT_EQ(Earliest(Create(QStringLiteral(
                  "insert into RPO values (1, '01.01.2011 23:59:59', 'A', 1, null, null);\n"))),
              QDate(2011, 1, 1));
}

TEST_P(EarliestRecordDateTest, AnEmptyDatabaseHasNone) {
    // Earliest also expects the database to have been opened, so no date here means no rows rather
    // than a failed connection.
    EXPECT_EQ(Earliest(Create(QString())), std::nullopt);
}

TEST_P(EarliestRecordDateTest, AFailureLeavesNothingOpen) {
    DatabaseLogin login = Create(QString());
    login.Password += QStringLiteral("-wrong");
    // The embedded engine does not check passwords, so there the failure has to come from a file
    // that does not exist. Through a server the wrong password alone causes it.
    login.File =
        GetParam() == Reach::Embedded ? login.File + QStringLiteral(".missing") : login.File;
    RangePurge purge(connection, transaction, query, login);
    RunCancellation cancellation;
    NoProgress progress;
    RangePurge::PartialCounts opening;
    // The result is the same as for an empty database; only Opened and OpenFailure tell the two
    // apart.
    EXPECT_EQ(purge.EarliestRecordDate(cancellation, progress, opening), std::nullopt);
    EXPECT_FALSE(opening.Opened);
    EXPECT_TRUE(opening.OpenFailure);
    EXPECT_FALSE(connection.Connected());
}

INSTANTIATE_TEST_SUITE_P(Reaches, EarliestRecordDateTest, ::testing::ValuesIn(EveryReach),
                         ReachCaseName);

} // namespace
