/*
 * Runs the scripts make-sample-db and sample-ini from the source tree as separate processes and
 * checks the Firebird databases and the ini file they leave behind. Tests that only need a
 * database get it from the fixture's Make, in a temporary directory of their own, and then query
 * it with Count or compare whole tables with Fingerprint. Tests about the printed text or a
 * refusal call MakeSampleDb or RunTool and look at the ToolRun. The expected counts and months
 * follow from SmallSample, so a change there has to be carried into the tests.
 */
#include "purge/PurgeStatements.h"
#include "settings/SettingsFile.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/TestConfig.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// exitCode is the tool's own code, or -1 when it did not end by itself, so a crash can't pass for
// success. output holds standard output and standard error together.
struct ToolRun {
    int exitCode;
    QString output;
};

ToolRun RunTool(const char* name, const QStringList& arguments) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QDir(QString::fromUtf8(testconfig::SourceDir))
                   .filePath(QStringLiteral("tools/") + QLatin1String(name)),
               arguments);
    // This is also false when the tool could not be started at all; errorString tells that from a
    // time-out. The failure is only recorded, and the caller still gets a ToolRun.
    EXPECT_TRUE(tool.waitForFinished(120'000)) << tool.errorString().toStdString();
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            QString::fromLocal8Bit(tool.readAll())};
}

ToolRun MakeSampleDb(const QStringList& arguments) {
    return RunTool("make-sample-db", arguments);
}

// The options without the target: callers put a path or --rows-sql in front. Three months from the
// first of January end with the last of March, and 1200 payment sums for 600 items make two per
// item on average.
const QStringList SmallSample{"--items", "600",    "--transfers", "180",      "--paysums",
                              "1200",    "--from", "2013-01-01",  "--months", "3"};

qint64 Count(const QString& database, const char* select) {
    return firebird::QueryInteger(database, QString::fromLatin1(select));
}

// Order-independent fingerprint of every column of a table, to tell two databases' rows apart.
qint64 Fingerprint(const QString& database, const char* table, const char* columns) {
    // Adding up the hashes makes the order of rows irrelevant. The mod keeps each row's share
    // below 1000000007 in size, so 1200 rows reach about 2.4 * 10^12 together with the count's
    // part, far from the limit of 64 bits. Over an empty table sum, and with it the whole
    // expression, is null.
    return firebird::QueryInteger(
        database, QStringLiteral("select count(*) * 1000000007 + sum(mod(hash(%1), 1000000007)) "
                                 "from %2")
                      .arg(QString::fromLatin1(columns), QString::fromLatin1(table)));
}

constexpr const char* RpoColumns =
    "ID || '|' || DOCDATE || '|' || BARCODE || '|' || coalesce(MASS, -1) || '|' || "
    "coalesce(PARENT_ID, -1) || '|' || coalesce(REMITTANCE_ID, -1)";
constexpr const char* RemittanceColumns =
    "ID || '|' || REMITTANCEDATE || '|' || AMOUNT || '|' || coalesce(RECIPIENT, '-')";
constexpr const char* PaySumColumns = "ID || '|' || RPOID || '|' || PAYSUMTYPE || '|' || PAYSUM";

class MakeSampleDbTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(directory.isValid()); }

    // The given options replace SmallSample as a whole, they don't extend it. The path comes back
    // even when the tool failed, with the failure already recorded.
    QString Make(const QString& name, const QStringList& options = SmallSample) {
        QString path = directory.filePath(name);
        const ToolRun run = MakeSampleDb(QStringList{path} + options);
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        return path;
    }

    // Each test has a fixture object and so a directory of its own, which is why many can use the
    // name sample.fdb. It is deleted with its contents when the test ends.
    QTemporaryDir directory;
};

TEST_F(MakeSampleDbTest, TablesHoldTheAskedNumbersAndTheToolSaysSo) {
    const QString path = directory.filePath("sample.fdb");
    const ToolRun run = MakeSampleDb(QStringList{path} + SmallSample);

    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("items 600, transfers 180, payment sums 1200"))
        << run.output.toStdString();
    EXPECT_EQ(Count(path, "select count(*) from RPO"), 600);
    EXPECT_EQ(Count(path, "select count(*) from REMITTANCE"), 180);
    EXPECT_EQ(Count(path, "select count(*) from RPOPAYSUM_VALUES"), 1200);
}

// One expected reference: table.column points to the key of referencedTable, which may be the same
// table, as with an item's parent.
struct ForeignKey {
    const char* table;
    const char* column;
    const char* referencedTable;
};

TEST_F(MakeSampleDbTest, HasTheHostsForeignKeys) {
    const QString path = Make("sample.fdb");
    for (const ForeignKey& key :
         {ForeignKey{"RPO", "PARENT_ID", "RPO"}, ForeignKey{"RPO", "REMITTANCE_ID", "REMITTANCE"},
          ForeignKey{"RPOPAYSUM_VALUES", "RPOID", "RPO"}}) {
        // The path goes from the foreign key to its index, whose segment names the column, and
        // through RDB$REF_CONSTRAINTS to the unique or primary key it refers to, whose table is
        // the referenced one. A missing key or one to another table gives 0.
        const QString select =
            QStringLiteral(
                "select count(*) from RDB$RELATION_CONSTRAINTS fk "
                "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = fk.RDB$INDEX_NAME "
                "join RDB$REF_CONSTRAINTS r on r.RDB$CONSTRAINT_NAME = fk.RDB$CONSTRAINT_NAME "
                "join RDB$RELATION_CONSTRAINTS pk on pk.RDB$CONSTRAINT_NAME = r.RDB$CONST_NAME_UQ "
                "where fk.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' and fk.RDB$RELATION_NAME = '%1' "
                "and s.RDB$FIELD_NAME = '%2' and pk.RDB$RELATION_NAME = '%3'")
                .arg(key.table, key.column, key.referencedTable);
        EXPECT_EQ(firebird::QueryInteger(path, select), 1)
            << key.table << "." << key.column << " -> " << key.referencedTable;
    }
}

struct MixRule {
    const char* what;
    const char* countQuery;
};

// Each kind of row the purge must tell apart is present, and not everywhere.
TEST_F(MakeSampleDbTest, HoldsTheRealisticMix) {
    const QString path = Make("sample.fdb");
    // The distinct counts pass over nulls. The chain query counts the lowest of three levels: if
    // item 3 has parent 2 and item 2 has parent 1, only item 3 is counted.
    const MixRule rules[] = {
        {"parents", "select count(distinct PARENT_ID) from RPO"},
        {"items without parent", "select count(*) from RPO where PARENT_ID is null"},
        {"chains of three levels",
         "select count(*) from RPO c join RPO p on p.ID = c.PARENT_ID where p.PARENT_ID is not "
         "null"},
        {"transfers referred to", "select count(distinct REMITTANCE_ID) from RPO"},
        {"transfers nobody refers to",
         "select count(*) from REMITTANCE t where not exists (select 1 from RPO r where "
         "r.REMITTANCE_ID = t.ID)"},
        {"items without transfer", "select count(*) from RPO where REMITTANCE_ID is null"},
        {"items with several payment sums",
         "select count(*) from (select RPOID from RPOPAYSUM_VALUES group by RPOID having "
         "count(*) > 1)"},
        {"items without payment sums",
         "select count(*) from RPO r where not exists (select 1 from RPOPAYSUM_VALUES v where "
         "v.RPOID = r.ID)"},
    };
    for (const MixRule& rule : rules) {
        const qint64 count = Count(path, rule.countQuery);
        EXPECT_GT(count, 0) << rule.what;
        // 600 is the number of items in SmallSample: a count that reaches it would mean that every
        // item is of this kind.
        EXPECT_LT(count, 600) << rule.what;
    }
}

TEST_F(MakeSampleDbTest, DatesCoverThePeriodWithTimesOfDay) {
    const QString path = Make("sample.fdb");
    // The upper bound is the first day after the period and excluded, so that an item late on the
    // last evening of March still counts as inside.
    EXPECT_EQ(Count(path, "select count(*) from RPO where DOCDATE < '01.01.2013' or DOCDATE >= "
                          "'01.04.2013'"),
              0);
    EXPECT_EQ(Count(path, "select count(*) from REMITTANCE where REMITTANCEDATE < '01.01.2013' "
                          "or REMITTANCEDATE >= '01.04.2013'"),
              0);
    // With the range checked above, three different months mean that January, February and March
    // each have items.
    EXPECT_EQ(Count(path, "select count(distinct extract(month from DOCDATE)) from RPO"), 3);
    // Dates without a time of day would all fall into hour 0 and give 1.
    EXPECT_GE(Count(path, "select count(distinct extract(hour from DOCDATE)) from RPO"), 10);
}

TEST_F(MakeSampleDbTest, SameArgumentsMakeTheSameRows) {
    const QString first = Make("first.fdb");
    const QString second = Make("second.fdb");
    // Moves every table's rows: the dates of items and transfers, the items of the payment sums.
    const QString other = Make("other.fdb", {"--items", "601", "--transfers", "180", "--paysums",
                                             "1200", "--from", "2013-02-01", "--months", "3"});

    for (const auto& [table, columns] :
         {std::pair{"RPO", RpoColumns}, std::pair{"REMITTANCE", RemittanceColumns},
          std::pair{"RPOPAYSUM_VALUES", PaySumColumns}}) {
        EXPECT_EQ(Fingerprint(first, table, columns), Fingerprint(second, table, columns)) << table;
        // Shows that the fingerprint does notice other rows. Transfers and payment sums have the
        // same counts in both databases, 180 and 1200, so there the difference has to come from
        // the hashes.
        EXPECT_NE(Fingerprint(first, table, columns), Fingerprint(other, table, columns)) << table;
    }
}

// The rows alone, for a database made elsewhere, are the rows the tool makes.
TEST_F(MakeSampleDbTest, TheRowsStatementsMakeTheSameRows) {
    const QString made = Make("made.fdb");
    // Here --rows-sql stands in the place of the path, and the statements arrive as the tool's
    // output.
    const ToolRun rows = MakeSampleDb(QStringList{"--rows-sql"} + SmallSample);
    ASSERT_EQ(rows.exitCode, 0) << rows.output.toStdString();
    const QString elsewhere = directory.filePath("elsewhere.fdb");
    // The schema has to come first, as the rows go into its tables.
    firebird::CreateDatabase(elsewhere, firebird::HostSchema() + rows.output);
    for (const auto& [table, columns] :
         {std::pair{"RPO", RpoColumns}, std::pair{"REMITTANCE", RemittanceColumns},
          std::pair{"RPOPAYSUM_VALUES", PaySumColumns}}) {
        EXPECT_EQ(Fingerprint(elsewhere, table, columns), Fingerprint(made, table, columns))
            << table;
    }
    // Asking for the statements and naming a database at once is refused.
    EXPECT_NE(MakeSampleDb({"--rows-sql", made}).exitCode, 0);
}

TEST_F(MakeSampleDbTest, ReplacesAnExistingFileOnlyWhenForced) {
    const QString path = Make("sample.fdb");

    // Asks for 10 items where the file has 600, so the count afterwards tells whether the old
    // database was touched.
    const ToolRun refused = MakeSampleDb({path, "--items", "10", "--paysums", "0"});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(refused.output.contains("--force")) << refused.output.toStdString();
    EXPECT_EQ(Count(path, "select count(*) from RPO"), 600);

    const ToolRun forced = MakeSampleDb({path, "--items", "10", "--paysums", "0", "--force"});
    ASSERT_EQ(forced.exitCode, 0) << forced.output.toStdString();
    EXPECT_EQ(Count(path, "select count(*) from RPO"), 10);
    EXPECT_EQ(Count(path, "select count(*) from RPOPAYSUM_VALUES"), 0);
}

struct BadArguments {
    const char* why;
    QStringList options;
};

TEST_F(MakeSampleDbTest, RejectsBadArgumentsAndMakesNothing) {
    const QString path = directory.filePath("sample.fdb");
    // Each case is one wrong option after a good path. "12a" begins with digits, so a lenient
    // conversion would take it as 12.
    const BadArguments cases[] = {
        {"count not a number", {"--items", "12a"}},
        {"count with SQL in it", {"--transfers", "1; drop table RPO"}},
        {"impossible date", {"--from", "2013-13-45"}},
        {"date in another format", {"--from", "01.02.2013"}},
        {"no months", {"--months", "0"}},
        {"option without value", {"--paysums"}},
        {"unknown option", {"--rows", "5"}},
        {"payment sums without items", {"--items", "0"}},
    };
    for (const BadArguments& bad : cases) {
        const ToolRun run = MakeSampleDb(QStringList{path} + bad.options);
        EXPECT_NE(run.exitCode, 0) << bad.why;
        // Checked after each case, since a file left by one would make the next fail for being
        // there already, whatever its arguments.
        EXPECT_FALSE(QFileInfo::exists(path)) << bad.why;
    }
    // The whole directory is looked at, as an unfinished file could lie there under another name.
    EXPECT_TRUE(QDir(directory.path()).isEmpty()) << "left-over partial files";
}

// tools/run-sample writes the first data.ini of a sample with it: the window then opens on
// a month whose records it could delete, not on today, which a sample may not reach.
TEST_F(MakeSampleDbTest, SampleIniPointsAtTheSampleWithAMonthItFills) {
    const QString path = Make("sample.fdb");
    const QString ini = directory.filePath("data.ini");
    const ToolRun run = RunTool("sample-ini", {path, ini});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    // While the settings are loaded, the user's data folder is one inside the test's directory, so
    // the user's own is left out of it. If the variable was unset it ends up empty, which the XDG
    // rules treat as unset.
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(directory.filePath("xdg")));
    tsys record;
    SettingsFile(ini).Load(record, {}, [](SettingsFile::Placement) {});
    qputenv("XDG_DATA_HOME", savedDataHome);
    EXPECT_EQ(record.File, path);
    EXPECT_EQ(record.Login, "SYSDBA");
    // The sample's three months end in March 2013: the month before is filled all through.
    const QDate first = record.Data1.Date();
    const QDate last = record.Data2.Date();
    EXPECT_EQ(first, QDate(2013, 2, 1));
    EXPECT_EQ(last, QDate(2013, 2, 28));
    // The purge's own count statements, over the dates just loaded, have to find items and
    // transfers.
    EXPECT_GT(firebird::QueryInteger(path, RpoCountQuery(first, last)), 0);
    EXPECT_GT(firebird::QueryInteger(path, RemittanceCountQuery(first, last)), 0);
}

TEST_F(MakeSampleDbTest, SampleIniLeavesAnExistingDataIniAlone) {
    const QString path = Make("sample.fdb");
    const QString ini = directory.filePath("data.ini");
    // Differs from what the tool would write in both file and login, so any rewriting would show
    // in the comparison of bytes.
    const QByteArray users = "[Base]\nFile=/srv/mine.fdb\nLogin=me\n";
    testfiles::Write(ini, users);
    const ToolRun run = RunTool("sample-ini", {path, ini});
    // Finding a data.ini already there is no error for the tool.
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(testfiles::Read(ini), users);
}

} // namespace
