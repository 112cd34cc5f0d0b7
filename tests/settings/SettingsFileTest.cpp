/*
 * Checks how SettingsFile carries a window placement and a tsys record between memory and
 * data.ini. The tests either write bytes to the file and load them, or save a record and look at
 * what the file then holds, down to the exact bytes where the layout matters. The fixture points
 * XDG_DATA_HOME at a temporary folder before the test body runs, so sealing a password makes its
 * key there and a later load finds the same key. Placements reported by the fixture's loads pile
 * up in one shared vector, so a test that loads repeatedly and counts them has to clear it between
 * loads.
 */
#include "settings/SettingsFile.h"

#include "platform/inifile/EIniFileException.h"
#include "platform/inifile/TIniFile.h"
#include "platform/protect/TDataProtection.h"
#include "settings/SettingsDate.h"
#include "tests/support/FixedClock.h"
#include "tests/support/ForeignText.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The two numbers differ from each other and from the coordinates written in the tests' files, so
// a default that was taken, or a Left and Top mixed up, shows in the result.
const SettingsFile::Placement defaultPlace{300, 200};

// A record as values that compare and print.
auto Fields(const tsys& record) {
    // Archive and UnreadablePass are not part of the tuple, so a comparison through Fields says
    // nothing about them; the tests that care check them separately.
    return std::make_tuple(record.File.toStdString(), record.Login.toStdString(),
                           record.Pass.toStdString(), record.Data1.Val, record.Data2.Val);
}

// The keys of the user live in the test's own folder, never in the real one; the clock stands
// at FixedClock::TestNow().
class SettingsFileTest : public ::testing::Test {
protected:
    // The environment belongs to the whole process, so the old value is kept before it is
    // replaced. The xdg folder is only named here, not made: one test expects the folder to stay
    // empty, and another puts a plain file in its place.
    void SetUp() override {
        savedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("xdg")));
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", savedDataHome); }

    QString IniPath() const { return dir.filePath("data.ini"); }
    QString KeyPath() const { return dir.filePath("xdg/rpo-purge/key"); }

    // Loads the file into a fresh record; where place put the window is returned too.
    tsys Load(SettingsFile::Placement defaults = defaultPlace) {
        tsys record;
        // Appending, rather than keeping the last value, lets a test see how often the callback
        // ran: a size of 1 proves a single call.
        SettingsFile(IniPath()).Load(record, defaults,
                                     [this](SettingsFile::Placement at) { placed.push_back(at); });
        return record;
    }
    // Replaces data.ini whole, so nothing from an earlier case of the same test carries over,
    // while the key stays.
    tsys LoadFrom(const QByteArray& content) {
        testfiles::Write(IniPath(), content);
        return Load();
    }
    // Takes the text straight from the file, so a sealed value keeps its prefix. The multiline
    // option lets ^ and $ match at each line; without it Pass would be found only as the sole line
    // of the file. The bytes are taken as UTF-8, so this does not suit files in another encoding.
    QString StoredPass() const {
        const QRegularExpression pass(QStringLiteral("^Pass=(.*)$"),
                                      QRegularExpression::MultilineOption);
        return pass.match(QString::fromUtf8(testfiles::Read(IniPath()))).captured(1);
    }

    // GoogleTest builds a new fixture object for each test, so each one starts with an empty
    // folder and no key. The folder goes away with the object, after TearDown.
    QTemporaryDir dir;
    FixedClock clock;
    QByteArray savedDataHome;
    std::vector<SettingsFile::Placement> placed;
};

TDateTime Day(int year, int month, int day) {
    return TDateTime::FromDate(QDate(year, month, day));
}

TEST_F(SettingsFileTest, MissingFileGivesTheDefaultsAndMakesNothing) {
    const TDateTime today = TDateTime::FromDate(FixedClock::TestToday());
    const tsys record = Load();
    EXPECT_EQ(Fields(record),
              Fields({SettingsFile::DefaultDatabaseFile(), "sysdba", "", today, today}));
    // Fatal on purpose, as the next lines index the first element.
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].Left, defaultPlace.Left);
    EXPECT_EQ(placed[0].Top, defaultPlace.Top);
    // Folders are listed too, so this shows that loading makes neither data.ini nor a folder for
    // the key.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    EXPECT_EQ(SettingsFile::DefaultDatabaseFile(), "localhost:/opt/zhtl/db/ZHTL.IB");
}

TEST_F(SettingsFileTest, SaveWritesBothSectionsWithEveryKeyAndThePickersDates) {
    // The record's dates lie in 2000 and the dates passed to Save in 2013, so the expected text
    // proves that the file gets the arguments and not the record's own dates.
    const tsys record{"srv:/data/base.ib", "оператор", "тайный-pw1", Day(2000, 1, 1),
                      Day(2000, 1, 2)};
    SettingsFile(IniPath()).Save({-5, 17}, record, QDate(2013, 1, 1), QDate(2013, 1, 31));

    const QString pass = StoredPass();
    EXPECT_EQ(QString::fromUtf8(testfiles::Read(IniPath())),
              "[]\nLeft=-5\nTop=17\nData1=01.01.2013\nData2=31.01.2013\n"
              "[Base]\nFile=srv:/data/base.ib\nLogin=оператор\nPass=" +
                  pass + "\n");
    EXPECT_TRUE(pass.startsWith("sbx1:"));
    // The password has a Cyrillic and a Latin part; looking for both catches plain text that one
    // search could miss because of its encoding.
    EXPECT_FALSE(testfiles::Read(IniPath()).contains("тайный"));
    EXPECT_FALSE(testfiles::Read(IniPath()).contains("pw1"));
    // A separate TDataProtection on the fixture's key path opens the value, which also proves that
    // Save sealed it with the key in the test's folder.
    EXPECT_EQ(TDataProtection(KeyPath()).Unprotect(pass), record.Pass);
}

TEST_F(SettingsFileTest, SavedValuesLoadAsTheyWere) {
    // The values are ones a careless writer or parser would spoil: negative coordinates, an equals
    // sign, outer blanks, a semicolon and brackets in passwords, and a leap day. All cases share
    // one file, so the empty password must also displace the one saved by the case before it.
    const struct {
        SettingsFile::Placement placement;
        tsys record;
    } cases[] = {
        {{-40, 0},
         {"localhost:/db/ZHTL.IB", "sysdba", "masterkey", Day(2013, 1, 1), Day(2013, 1, 31)}},
        {{1200, 900},
         {"/var/db/база.ib", "Пётр", "пароль=ключ", Day(1999, 12, 31), Day(2024, 2, 29)}},
        {{0, 0}, {"db.ib", "u", "", Day(2013, 3, 5), Day(2013, 3, 5)}},
        {{1, 2}, {"db.ib", "u", "  blanks ; and [brackets]  ", Day(2013, 3, 5), Day(2013, 3, 6)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record.Login.toStdString());
        placed.clear();
        // Save writes the dates passed to it, so the record's own dates are handed over here;
        // otherwise the comparison of fields would fail.
        SettingsFile(IniPath()).Save(c.placement, c.record, c.record.Data1.Date(),
                                     c.record.Data2.Date());
        EXPECT_EQ(Fields(Load()), Fields(c.record));
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(placed[0].Left, c.placement.Left);
        EXPECT_EQ(placed[0].Top, c.placement.Top);
    }
}

// The administrator's choice: a save leaves the line as the file has it, or has none.
TEST_F(SettingsFileTest, TheArchiveFolderIsReadAndNeverWritten) {
    // One file has the Archive line and the other has not, so the test covers both keeping the
    // line and not adding it.
    for (const QByteArray& file : {QByteArray("[Base]\nFile=db.ib\nArchive=/var/lib/архивы\n"),
                                   QByteArray("[Base]\nFile=db.ib\n")}) {
        testfiles::Write(IniPath(), file);
        tsys record;
        SettingsFile(IniPath()).Load(record, {}, [](SettingsFile::Placement) {});
        EXPECT_EQ(record.Archive,
                  file.contains("Archive") ? QStringLiteral("/var/lib/архивы") : QString());
        // Changed after the load, so that a save which did write the folder would be seen in the
        // file.
        record.Archive = QStringLiteral("/elsewhere");
        SettingsFile(IniPath()).Save({}, record, QDate(2013, 1, 1), QDate(2013, 1, 31));
        const QByteArray saved = testfiles::Read(IniPath());
        EXPECT_EQ(saved.contains("Archive=/var/lib/архивы\n"), file.contains("Archive"));
        EXPECT_FALSE(saved.contains("elsewhere")) << saved.toStdString();
    }
}

TEST_F(SettingsFileTest, PlainPasswordIsTakenAsItStandsASealedOneNever) {
    const QString valid = TDataProtection(KeyPath()).Protect("masterkey");
    // Dropping the five characters of "sbx1:" leaves the base64 text. One bit is flipped in the
    // decoded bytes and the result encoded again, so the text is still well-formed base64 and only
    // its content is wrong.
    QByteArray tampered = QByteArray::fromBase64(valid.mid(5).toLatin1());
    tampered[30] = static_cast<char>(tampered[30] ^ 0x01);
    const QString foreign = TDataProtection(dir.filePath("other/key")).Protect("masterkey");
    // The prefix decides. "sbx2:" is not the known mark, so the whole text is taken as a plain
    // password. Anything starting with "sbx1:" counts as sealed, even with nothing after it; if it
    // does not open, Pass stays empty and the stored text goes to UnreadablePass unchanged.
    const struct {
        QString stored;
        QString pass;
        QString unreadable;
    } cases[] = {
        {valid, "masterkey", ""},
        {"masterkey", "masterkey", ""},
        {"пароль", "пароль", ""},
        {"sbx2:" + valid.mid(5), "sbx2:" + valid.mid(5), ""},
        {"sbx1:", "", "sbx1:"},
        {"sbx1:" + QString::fromLatin1(tampered.toBase64()), "",
         "sbx1:" + QString::fromLatin1(tampered.toBase64())},
        {foreign, "", foreign},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        const tsys record = LoadFrom("[Base]\nPass=" + c.stored.toUtf8() + "\n");
        EXPECT_EQ(record.Pass.toStdString(), c.pass.toStdString());
        EXPECT_EQ(record.UnreadablePass.toStdString(), c.unreadable.toStdString());
    }
}

TEST_F(SettingsFileTest, PlacementIsReadAsAnIntegerOrTakesTheDefault) {
    // Outer blanks are allowed, but the rest must be a whole number: "12abc" gives 300, not 12.
    // "99999999999" does not fit a 32-bit int and also gives 300 instead of a wrapped value.
    const struct {
        QByteArray left;
        int expected;
    } cases[] = {
        {"-40", -40},
        {"0", 0},
        {" 77 ", 77},
        {"abc", defaultPlace.Left},
        {"12abc", defaultPlace.Left},
        {"", defaultPlace.Left},
        {"99999999999", defaultPlace.Left},
    };
    for (const auto& c : cases) {
        placed.clear();
        LoadFrom("[]\nLeft=" + c.left + "\nTop=-3\n");
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(placed[0].Left, c.expected) << c.left.toStdString();
        // Top is valid in every case, so a bad Left must not drag it to its default.
        EXPECT_EQ(placed[0].Top, -3);
    }
}

TEST_F(SettingsFileTest, WindowIsPlacedBeforeTheRestIsRead) {
    testfiles::Write(IniPath(), "[]\nLeft=10\nTop=20\n[Base]\nFile=db.ib\nLogin=u\n");
    tsys record;
    // Starts as false, so the test also fails if the callback is never called.
    bool recordUntouched = false;
    SettingsFile(IniPath()).Load(record, defaultPlace, [&](SettingsFile::Placement at) {
        EXPECT_EQ(at.Left, 10);
        EXPECT_EQ(at.Top, 20);
        recordUntouched = record.File.isEmpty() && record.Login.isEmpty();
        // What place does to the file is seen by the reads that follow.
        testfiles::Write(IniPath(), "[Base]\nFile=later.ib\n");
    });
    EXPECT_TRUE(recordUntouched);
    EXPECT_EQ(record.File, "later.ib");
    // The rewritten file has no Login, so the default appears; "u" here would mean the values had
    // been read before the window was placed.
    EXPECT_EQ(record.Login, "sysdba");
}

TEST_F(SettingsFileTest, DatesAreReadInTheFileFormOrAShortFormatElseToday) {
    const TDateTime today = TDateTime::FromDate(FixedClock::TestToday());
    const QDate march5th(2013, 3, 5);
    // "3/5/13" is read month first and in this century, as 5 March 2013. "31.02.2013" has the
    // right form but names no real day, so it falls back to today like plain nonsense does.
    const std::pair<QString, TDateTime> cases[] = {
        {"05.03.2013", TDateTime::FromDate(march5th)},
        {QLocale::system().toString(march5th, QLocale::ShortFormat), TDateTime::FromDate(march5th)},
        {"3/5/13", TDateTime::FromDate(march5th)},
        {"31.02.2013", today},
        {"вчера", today},
        {"", today},
    };
    for (const auto& [text, expected] : cases) {
        const tsys record = LoadFrom("[]\nData1=" + text.toUtf8() + "\nData2=01.01.2013\n");
        EXPECT_EQ(record.Data1, expected) << text.toStdString();
        EXPECT_EQ(record.Data2, TDateTime::FromDate(QDate(2013, 1, 1)));
    }
}

TEST_F(SettingsFileTest, ReadsTheKeysWrittenByWindowsWhateverTheirCase) {
    // The input joins a UTF-8 byte order mark, CRLF line ends and keys in mixed case. Data2 is
    // absent and becomes today, and the backslashes of the path must come through as they are.
    const tsys record =
        LoadFrom("\xEF\xBB\xBF[]\r\nleft=1\r\nTOP=2\r\ndata1=05.03.2013\r\n"
                 "[BASE]\r\nfile=srv:c:\\db\\ZHTL.IB\r\nLOGIN=SYSDBA\r\npass=pw\r\n");
    EXPECT_EQ(Fields(record), Fields({"srv:c:\\db\\ZHTL.IB", "SYSDBA", "pw", Day(2013, 3, 5),
                                      TDateTime::FromDate(FixedClock::TestToday())}));
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].Left, 1);
    EXPECT_EQ(placed[0].Top, 2);
}

const QString windowsPath = QStringLiteral("zhtlserver:C:\\Программы\\ЖТЛ\\DB\\ZHTL.IB");
// Data1, Data2 and Pass are left out, so a save has to insert them into both sections.
const QString windowsFile =
    "[]\r\nLeft=5\r\nTop=6\r\n[Base]\r\nFile=" + windowsPath + "\r\nLogin=Оператор\r\n";

// What the program wrote on Windows: in the ANSI code page, or in UTF-16LE after its mark.
TEST_F(SettingsFileTest, AFileFromWindowsIsReadAndSavedBackInItsEncoding) {
    for (const auto& encode : {foreigntext::Windows1251, foreigntext::Utf16LeFile}) {
        testfiles::Write(IniPath(), encode(windowsFile));
        const tsys loaded = Load();
        EXPECT_EQ(loaded.File, windowsPath);
        EXPECT_EQ(loaded.Login, QStringLiteral("Оператор"));

        SettingsFile(IniPath()).Save({5, 6}, loaded, QDate(2013, 1, 1), QDate(2013, 1, 31));
        // Read through TIniFile because the file is not UTF-8 here. The sealed text cannot be
        // known beforehand, so it is taken from the file and put into the expected content; even
        // an empty password is stored sealed.
        const QString pass = TIniFile(IniPath()).ReadString("Base", "Pass", QString());
        EXPECT_TRUE(pass.startsWith("sbx1:")) << pass.toStdString();
        // The new dates belong at the end of the first section and Pass at the end of the second,
        // with CRLF kept. The text is copied first because replace and append change the string
        // they are called on.
        EXPECT_EQ(
            testfiles::Read(IniPath()),
            encode(QString(windowsFile)
                       .replace("Top=6\r\n", "Top=6\r\nData1=01.01.2013\r\nData2=31.01.2013\r\n")
                       .append("Pass=" + pass + "\r\n")));
        EXPECT_EQ(Fields(Load()),
                  Fields({windowsPath, "Оператор", "", Day(2013, 1, 1), Day(2013, 1, 31)}));
    }
}

TEST_F(SettingsFileTest, ALoginTheCodePageCannotHoldStopsTheSaveAndLeavesTheFile) {
    const QByteArray before = foreigntext::Windows1251(windowsFile);
    testfiles::Write(IniPath(), before);
    tsys record = Load();
    // Windows-1251 has no Chinese characters, so this login cannot be encoded.
    record.Login = QStringLiteral("管理员");
    try {
        SettingsFile(IniPath()).Save({5, 6}, record, QDate(2013, 1, 1), QDate(2013, 1, 31));
        ADD_FAILURE() << "no error";
    } catch (const EIniFileException& error) {
        EXPECT_EQ(error.Message, "Не удалось записать файл настроек " + IniPath());
    }
    // The dates would have fitted the code page, yet they are not in the file either: the save is
    // all or nothing here.
    EXPECT_EQ(testfiles::Read(IniPath()), before);
}

TEST_F(SettingsFileTest, UnwritableFileRaisesTheErrorNamingIt) {
    // A plain file stands where the path needs a folder, so the save fails even for root, whom
    // permissions would not stop.
    testfiles::Write(dir.filePath("plain"), "not a folder");
    const QString path = dir.filePath("plain/data.ini");
    try {
        SettingsFile(path).Save({1, 2}, tsys{}, QDate(2013, 1, 1), QDate(2013, 1, 1));
        ADD_FAILURE() << "no error";
    } catch (const EIniFileException& error) {
        EXPECT_EQ(error.Message, "Не удалось записать файл настроек " + path);
    }
}

// The key cannot be made: everything but the password is saved, and the password the file
// held stays.
TEST_F(SettingsFileTest, PasswordThatCannotBeProtectedIsNotWrittenAndTheRestIsSaved) {
    // A plain file at xdg keeps the key's folder from being made, so sealing must fail.
    testfiles::Write(dir.filePath("xdg"), "not a folder");
    testfiles::Write(IniPath(), "[]\nLeft=1\nTop=2\nData1=01.01.2013\nData2=31.01.2013\n"
                                "[Base]\nFile=old.ib\nLogin=old\nPass=sbx1:kept\n");
    const tsys record{"db.ib", "u", "masterkey", {}, {}};
    // The exception does not mean that nothing was saved: the file checked below already holds the
    // new placement, dates, database and login.
    EXPECT_THROW(
        SettingsFile(IniPath()).Save({10, 20}, record, QDate(2014, 2, 3), QDate(2015, 4, 5)),
        Exception);
    EXPECT_EQ(QString::fromUtf8(testfiles::Read(IniPath())),
              "[]\nLeft=10\nTop=20\nData1=03.02.2014\nData2=05.04.2015\n"
              "[Base]\nFile=db.ib\nLogin=u\nPass=sbx1:kept\n");
}

} // namespace
