// Every row of a select, and values of every type a host keeps going through parameters: a
// table copied row by row through a prepared insert, each value assigned from the field read,
// comes out the same byte for byte (texts in their own character sets, Cyrillic included, blobs
// of any size), embedded and through both test servers; values given by type reach their
// columns as those values.
#include "platform/ibx/EIBError.h"
#include "tests/platform/ibx/IbxConnection.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestServer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The columns of both tables; each text and blob is compared as its bytes (OCTETS prints them
// in hexadecimal), a long blob by its length and hash as well.
constexpr const char* Columns =
    "(ID integer not null primary key, SMALL smallint, WHOLE integer, BIG bigint, "
    "MONEY numeric(15, 2), RATE numeric(4, 1), FINE decimal(18, 4), SHORTDEC decimal(9, 3), "
    "REAL_VALUE float, DOUBLE_VALUE double precision, CODE char(5) character set UTF8, "
    "FIXED char(4) character set WIN1251, NAME varchar(30) character set WIN1251, "
    "NOTE varchar(20) character set UTF8, RAW varchar(8) character set NONE, "
    "BYTES varchar(6) character set OCTETS, DAY_VALUE date, TIME_VALUE time, STAMP_VALUE "
    "timestamp, "
    "FLAG boolean, MEMO blob sub_type text character set WIN1251, "
    "REMARK blob sub_type text character set UTF8, IMAGE blob sub_type binary)";

// «Ёлка» in Windows-1251 and «Жук» in UTF-8, written as bytes whatever isql's encoding.
constexpr const char* Rows = R"(
insert into SOURCE values (1, -7, 123456, 5000000003, 1234.56, -0.5, 12.3456, -1.001,
    1.5, 0.1, _UTF8 x'D081D0B6', _WIN1251 x'A8EB', _WIN1251 x'A8EBEAE0', _UTF8 x'D096D183D0BA',
    x'00FF41', x'0001FEFF', '2013-01-31', '10:30:15.1234', '2024-02-29 23:59:59.9999', true,
    _WIN1251 x'A8EBEAE02020', _UTF8 x'D096D183D0BA0A', x'00FF00FF');
insert into SOURCE values (2, -32768, 2147483647, -9223372036854775808, 9999999999999.99, 999.9,
    -99999999999999.9999, 999999.999, -3.4e38, 1.7976931348623157e308, '', '', '', '', '', '',
    '0001-01-01', '23:59:59.9999', '9999-12-31 00:00:00', false, '', '', '');
insert into SOURCE (ID) values (3);
commit;
set term ^;
-- Blobs of several segments and more than a message holds, doubled twelve times.
execute block as
    declare memo blob sub_type text character set WIN1251 =
        _WIN1251 x'C0C1C2C3C4C5A8C6C7C8C9CACBCCCDCECFD0D1D2D3D4D5D6D7D8D9DADBDCDDDEDF';
    declare bytes blob sub_type binary =
        x'000102030405060708090A0B0C0D0E0FF0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF';
    declare i integer = 0;
begin
    while (i < 12) do
    begin
        memo = memo || memo;
        bytes = bytes || bytes;
        i = i + 1;
    end
    insert into SOURCE (ID, MEMO, IMAGE) values (4, :memo, :bytes);
end^
set term ;^
commit;
)";

// Builds the select list without a "from", so that RowsOf can put either table behind it and both
// are printed by the same expressions. Equal output then means equal values in all 23 columns.
QString ComparedColumns() {
    QString select = QStringLiteral(
        "select ID, SMALL, WHOLE, BIG, MONEY, RATE, FINE, SHORTDEC, REAL_VALUE, DOUBLE_VALUE");
    // The cast to OCTETS keeps the bytes and drops the character set, so no conversion on the way
    // to the output can hide a difference: «Жук» in NOTE prints as D096D183D0BA. Both %1 markers
    // take the column's name, so the result is still headed by it.
    for (const char* text : {"CODE", "FIXED", "NAME", "NOTE", "RAW", "BYTES"})
        select += QStringLiteral(", cast(%1 as varchar(40) character set octets) as %1")
                      .arg(QLatin1String(text));
    select += QStringLiteral(", DAY_VALUE, TIME_VALUE, STAMP_VALUE, FLAG");
    // Length and hash cover the whole blob, while the start is there to be read when a comparison
    // fails. The long MEMO of row 4 is 33 bytes doubled twelve times, 33 * 4096 = 135168, of which
    // the start shows 100.
    for (const char* blob : {"MEMO", "REMARK", "IMAGE"})
        select += QStringLiteral(", octet_length(%1) as %1_LENGTH, hash(%1) as %1_HASH, "
                                 "cast(substring(%1 from 1 for 100) as varchar(100) character "
                                 "set octets) as %1_START")
                      .arg(QLatin1String(blob));
    return select;
}

// A database of the test's own, made from a script through the reach of the case, and a
// connection open on it.
class ValuesDatabase : public ::testing::TestWithParam<Reach> {
protected:
    // Makes the file by the route of the case and leaves the connection open on it. Through a
    // server the name to connect by is the one CreateServerDatabase returns; embedded it is the
    // plain path. The name is kept in database, since the checks later read the same database by
    // it. For a server case UseServerOf must have been called before.
    void Create(const QString& name, const QString& script) {
        const QString path = folder.filePath(name);
        if (ThroughServer(GetParam())) {
            database = firebird::CreateServerDatabase(path, script);
            connection.Open(database, testserver::User(), testserver::Password());
        } else {
            firebird::CreateDatabase(path, script);
            database = path;
            connection.Open(database);
        }
    }

    // Members are destroyed in reverse order, so the connection detaches before the folder and the
    // file in it are removed.
    QTemporaryDir folder;
    // The name by which both the connection and the later QueryRows calls reach the database;
    // empty until Create has run.
    QString database;
    IbxConnection connection;
};

class TIBQueryValues : public ValuesDatabase {
protected:
    // A fatal failure here keeps the test's body from running, so the tests can count on an open
    // connection and filled tables.
    void SetUp() override {
        // The server is chosen first, because Create takes its database, user and password from
        // the test server in use.
        ASSERT_TRUE(UseServerOf(GetParam()));
        ASSERT_TRUE(folder.isValid());
        // One column list fills both markers, so SOURCE and COPY have the same columns in the same
        // order, which the insert by position relies on. The marker is filled before Rows is
        // appended, so the script of rows is not searched for markers.
        const QString script = QStringLiteral("create table SOURCE %1;\ncreate table COPY %1;\n")
                                   .arg(QLatin1String(Columns)) +
                               QString::fromLatin1(Rows);
        Create(QStringLiteral("values.fdb"), script);
    }

    // Reads through a separate attachment, which sees committed rows alone; the tests commit and
    // disconnect before calling it. The order by ID makes the texts of two tables comparable line
    // by line.
    QString RowsOf(const QString& table) const {
        return firebird::QueryRows(database, ComparedColumns() + QStringLiteral(" from ") + table +
                                                 QStringLiteral(" order by ID"));
    }
};

// Reads SOURCE through one query and writes each row to COPY through another, within one
// transaction, and then compares what isql prints of the two tables.
TEST_P(TIBQueryValues, ACopyThroughAssignedParametersHoldsTheSameBytes) {
    // A second query is needed because connection.Query stays open on the select for the whole
    // loop. It shares the transaction, which must therefore not be committed before the loop ends:
    // the blobs of the current row are read in it.
    TIBQuery insert(nullptr);
    insert.Database = &connection.Database;
    insert.Transaction = &connection.Transaction;
    // No columns are named, so the values go by position and the 23 markers must match the table's
    // columns in number and order.
    insert.SQL.Add(QStringLiteral("insert into COPY values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                  "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Preparing lets the engine describe the statement, so the count of parameters below comes
    // from the engine.
    insert.Prepare();
    ASSERT_EQ(insert.ParamCount(), 23);
    connection.Query.SQL.Add(QStringLiteral("select * from SOURCE order by ID"));
    connection.Query.Open();
    ASSERT_EQ(connection.Query.FieldCount(), 23);
    int copied = 0;
    for (; !connection.Query.Eof(); connection.Query.Next()) {
        // Each parameter takes the value of the field at the same position, whatever its type. Row
        // 2 brings empty texts and blobs and row 3 has nulls everywhere but in ID, so empty and
        // null have to stay apart on the way.
        for (int column = 0; column < connection.Query.FieldCount(); ++column)
            insert.Params(column).Assign(connection.Query.Fields(column));
        insert.ExecSQL();
        ++copied;
    }
    // Three rows come from plain inserts and the fourth from the block that builds the long blobs.
    EXPECT_EQ(copied, 4);
    // Both queries are closed before the commit and the disconnect, and isql reads only after
    // that: it would not see uncommitted rows, and with the embedded engine it needs the file
    // released.
    connection.Query.Close();
    insert.Close();
    connection.Transaction.Commit();
    connection.Database.SetConnected(false);
    const QString source = RowsOf(QStringLiteral("SOURCE"));
    // Two empty outputs would also be equal. Finding the bytes of «Ёлка» first shows that rows
    // were really printed.
    EXPECT_TRUE(source.contains(QStringLiteral("A8EBEAE0"))) << source.toStdString();
    EXPECT_EQ(RowsOf(QStringLiteral("COPY")), source);
}

// The engine converts each value to the column's type, UTF-8 text to the column's character set.
TEST_P(TIBQueryValues, ValuesGivenByTypeReachTheColumnsAsThoseValues) {
    connection.Query.SQL.Add(QStringLiteral(
        "insert into COPY (ID, BIG, MONEY, NAME, NOTE, DAY_VALUE, STAMP_VALUE, MEMO) values "
        "(?, ?, ?, ?, ?, ?, ?, ?)"));
    // Parameters count from 0 in the order of the markers, so 0 is ID and 7 is MEMO. Setting them
    // needs no call of Prepare beforehand.
    connection.Query.Params(0).SetLargeInt(10);
    connection.Query.Params(1).SetLargeInt(-5000000000);
    // MONEY has two decimals and is stored as a scaled integer. The 7 must arrive as the number
    // 7.00; taken for the stored integer it would print as 0.07.
    connection.Query.Params(2).SetLargeInt(7);
    // The text goes out as UTF-8 and the column keeps Windows-1251, so the four letters must be
    // stored as the four bytes A8EBEAE0 expected below.
    connection.Query.Params(3).SetString(QStringLiteral("Ёлка"));
    connection.Query.Params(4).SetString(QStringLiteral("Жук"));
    connection.Query.Params(5).SetDate(QDate(2013, 1, 31));
    // The 125 milliseconds print as .1250, because Firebird keeps ten-thousandths of a second.
    connection.Query.Params(6).SetDateTime(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 125)));
    // Parameter 7 has been given no value, and MEMO is expected to be null in this row.
    connection.Query.ExecSQL();
    connection.Query.Params(0).SetLargeInt(11);
    // The statement runs a second time with the same parameters, so each value of the first run
    // has to be cleared, or row 11 would repeat row 10.
    for (int column = 1; column < 8; ++column)
        connection.Query.Params(column).SetNull();
    connection.Query.ExecSQL();
    connection.Query.Close();
    connection.Transaction.Commit();
    connection.Database.SetConnected(false);
    // NAME and NOTE are cast to OCTETS so that they print as hexadecimal and show the bytes
    // stored, not a text converted for the output.
    EXPECT_EQ(firebird::QueryRows(
                  database, QStringLiteral("select ID, BIG, MONEY, cast(NAME as varchar(30) "
                                           "character set octets) as NAME, cast(NOTE as "
                                           "varchar(30) character set octets) as NOTE, DAY_VALUE, "
                                           "STAMP_VALUE, MEMO from COPY order by ID"))
                  .trimmed(),
              QStringLiteral("ID                              10\n"
                             "BIG                             -5000000000\n"
                             "MONEY                           7.00\n"
                             "NAME                            A8EBEAE0\n"
                             "NOTE                            D096D183D0BA\n"
                             "DAY_VALUE                       2013-01-31\n"
                             "STAMP_VALUE                     2024-02-29 23:59:58.1250\n"
                             "MEMO                            <null>\n"
                             "\n"
                             "ID                              11\n"
                             "BIG                             <null>\n"
                             "MONEY                           <null>\n"
                             "NAME                            <null>\n"
                             "NOTE                            <null>\n"
                             "DAY_VALUE                       <null>\n"
                             "STAMP_VALUE                     <null>\n"
                             "MEMO                            <null>"));
}

TEST_P(TIBQueryValues, TextsReadInTheirCharacterSets) {
    connection.Query.SQL.Add(QStringLiteral("select CODE, NOTE, NAME, REMARK, 'Ёж' as LITERAL, "
                                            "ID from SOURCE where ID = 1"));
    connection.Query.Open();
    // CODE is a char(5) holding two letters, which the engine pads with spaces; the text is
    // expected without the padding.
    EXPECT_EQ(connection.Query.Fields(0).AsString(), QStringLiteral("Ёж"));
    EXPECT_EQ(connection.Query.Fields(1).AsString(), QStringLiteral("Жук"));
    // NAME is in Windows-1251, which AsString refuses below, so it is read as raw bytes.
    EXPECT_EQ(connection.Query.Fields(2).AsBytes(), QByteArray::fromHex("A8EBEAE0"));
    EXPECT_EQ(connection.Query.Fields(3).AsString(), QStringLiteral("Жук\n"));
    EXPECT_EQ(connection.Query.Fields(4).AsString(), QStringLiteral("Ёж"));
    // Two different refusals: column 2 is a text in a character set that is not decoded, column 5
    // is an integer and no text at all.
    for (const int refused : {2, 5}) {
        try {
            connection.Query.Fields(refused).AsString();
            FAIL() << "read column " << refused;
        } catch (const EIBError& error) {
            EXPECT_EQ(error.Message,
                      refused == 2
                          ? QStringLiteral("Текст поля NAME в кодировке с номером 52 не прочитать")
                          : QStringLiteral("Поле ID не является текстом"));
        }
    }
    // A blob is read in the query's transaction, which must still be open.
    const TField remark = connection.Query.Fields(3);
    // The copy of the field outlives the result it came from. It does not carry the blob's bytes,
    // so reading after this close has to raise an error and not return something stale or empty.
    connection.Query.Close();
    connection.Transaction.Commit();
    try {
        remark.AsBytes();
        FAIL() << "read a blob of a closed query";
    } catch (const EIBError& error) {
        EXPECT_EQ(error.Message, QStringLiteral("Поле REMARK: запрос закрыт, BLOB не прочитать"));
    }
}

INSTANTIATE_TEST_SUITE_P(Reaches, TIBQueryValues, ::testing::ValuesIn(EveryReach), ReachCaseName);

// Firebird 4's own types, which only its client library describes: copied the same way, time
// zones by name and by offset included. Run with Firebird 4's client (Firebird4Client/...).
class TIBQueryFirebird4Values : public ValuesDatabase {
protected:
    // Opens a database with the embedded engine to learn its version, and skips the test before
    // any server is chosen or database made if that version is below 4.0. Both tables are then
    // made from one column list, as in TIBQueryValues.
    void SetUp() override {
        IbxConnection probe;
        probe.Open(ItemsDatabase().Name());
        if (probe.Database.ServerVersion() < FirebirdVersion{4, 0})
            GTEST_SKIP() << "the client library is older than Firebird 4's";
        ASSERT_TRUE(UseServerOf(GetParam()));
        ASSERT_TRUE(folder.isValid());
        const QString columns = QStringLiteral(
            "(ID integer not null primary key, HUGE int128, WIDE numeric(38, 4), "
            "SHORT_FLOAT decfloat(16), LONG_FLOAT decfloat(34), ZONED timestamp with time zone, "
            "ZONED_TIME time with time zone)");
        // Row 1 goes to the limits: HUGE is -2^127, the least an int128 holds, and WIDE uses all
        // 38 digits, 34 before the point and 4 after. Row 2 is null everywhere but in ID.
        const QString script =
            QStringLiteral("create table SOURCE %1;\ncreate table COPY %1;\n").arg(columns) +
            QStringLiteral(
                "insert into SOURCE values (1, -170141183460469231731687303715884105728, "
                "1234567890123456789012345678901234.5678, 1.50, -1.234567890123456789012345E-6000, "
                "timestamp '2024-03-31 02:30:00 Europe/Moscow', time '10:00:00.1234 +03:00');\n"
                "insert into SOURCE (ID) values (2);\ncommit;\n");
        Create(QStringLiteral("values4.fdb"), script);
    }
};

// The same copy as in TIBQueryValues, but the insert is not prepared by hand: the first use of
// Params has to do it.
TEST_P(TIBQueryFirebird4Values, ACopyHoldsTheSameValues) {
    TIBQuery insert(nullptr);
    insert.Database = &connection.Database;
    insert.Transaction = &connection.Transaction;
    insert.SQL.Add(QStringLiteral("insert into COPY values (?, ?, ?, ?, ?, ?, ?)"));
    connection.Query.SQL.Add(QStringLiteral("select * from SOURCE order by ID"));
    for (connection.Query.Open(); !connection.Query.Eof(); connection.Query.Next()) {
        // Assign has to carry each new type over in its own form; a detour through double would
        // lose digits of HUGE, WIDE and LONG_FLOAT.
        for (int column = 0; column < connection.Query.FieldCount(); ++column)
            insert.Params(column).Assign(connection.Query.Fields(column));
        insert.ExecSQL();
    }
    connection.Query.Close();
    insert.Close();
    connection.Transaction.Commit();
    connection.Database.SetConnected(false);
    const QString source =
        firebird::QueryRows(database, QStringLiteral("select * from SOURCE order by ID"));
    // The zone must be kept by its name and not reduced to an offset. The check also shows that
    // the output holds rows before the two are compared.
    EXPECT_TRUE(source.contains(QStringLiteral("Europe/Moscow"))) << source;
    EXPECT_EQ(firebird::QueryRows(database, QStringLiteral("select * from COPY order by ID")),
              source);
}

// These types need a Firebird 4 engine on the other side as well, so of the servers only that one
// takes part.
INSTANTIATE_TEST_SUITE_P(Reaches, TIBQueryFirebird4Values,
                         ::testing::Values(Reach::Embedded, Reach::Firebird4Server), ReachCaseName);

// Walking through rows does not depend on how the database is reached, so the embedded engine
// serves here, with a new items database and an open connection for each test.
class TIBQueryRows : public ::testing::Test {
protected:
    void SetUp() override { connection.Open(items.Name()); }

    // Declared before the connection, so the database outlives it.
    ItemsDatabase items;
    IbxConnection connection;
};

TEST_F(TIBQueryRows, WalksEveryRowInItsOrderAndStaysAtTheEnd) {
    // A query that has not been opened counts as being at its end, so a loop over it would not
    // run.
    EXPECT_TRUE(connection.Query.Eof());
    // The descending order differs from the order of insertion by id, so the rows must come as the
    // statement sorts them.
    connection.Query.SQL.Add(QStringLiteral("select id as n from items order by id desc"));
    connection.Query.Open();
    QList<int> read;
    // Firebird turns the unquoted alias into N, so finding the field by "n" shows that case does
    // not matter.
    for (; !connection.Query.Eof(); connection.Query.Next())
        read << connection.Query.FieldByName(QStringLiteral("n")).AsInteger();
    EXPECT_EQ(read, QList<int>({3, 2, 1}));
    // One step past the end is harmless: the query stays at its end and its field reads as null,
    // not as the last row's value. After Close the same call raises an error.
    connection.Query.Next();
    EXPECT_TRUE(connection.Query.Eof());
    EXPECT_TRUE(connection.Query.Fields(0).IsNull());
    connection.Query.Close();
    EXPECT_THROW(connection.Query.Next(), EIBError);
    connection.Query.SQL.Clear();
    connection.Query.SQL.Add(QStringLiteral("select id as n from items where id > 3"));
    connection.Query.Open();
    // No id is above 3, so the end is reached by Open itself, before any Next.
    EXPECT_TRUE(connection.Query.Eof());
}

// A select with parameters runs again with each value, prepared once.
TEST_F(TIBQueryRows, APreparedSelectRunsWithEachValueOfItsParameter) {
    connection.Query.SQL.Add(QStringLiteral("select count(*) as n from items where id >= ?"));
    connection.Query.Prepare();
    // With ids 1 to 3, starting at 0 or 1 counts all 3 rows, at 2 counts 2, at 3 counts 1 and at 4
    // none, which is min(3, 4 - from). Starting at 0 is where the 3 is needed, as 4 - 0 would be
    // one too many.
    for (int from = 0; from <= 4; ++from) {
        connection.Query.Params(0).SetLargeInt(from);
        // Called again in each pass with no Close in between, so each call must replace the former
        // result with that of the new value.
        connection.Query.OpenSingleton();
        EXPECT_EQ(connection.Query.FieldByName(QStringLiteral("n")).AsInteger(),
                  std::min(3, 4 - from));
    }
    // The statement has a single marker, so index 1 is out of range and raises an error.
    EXPECT_THROW(connection.Query.Params(1), EIBError);
}

} // namespace
