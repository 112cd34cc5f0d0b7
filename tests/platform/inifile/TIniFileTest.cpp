/*
 * Runs TIniFile against real files in a temporary folder and checks both the values it returns and
 * the exact bytes it leaves on disk. Most tests lay out a file through FileWith, read or write one
 * key, and compare the file with the bytes expected. Tables of cases drive the parameterised
 * tests, each case carrying the name its test is reported under. Refused writes mostly go through
 * ExpectCannotWrite, which checks the error alone, so the calling test compares the file itself.
 * The later tests cover files that are no settings files, failing disks and Windows encodings.
 */
#include "platform/inifile/TIniFile.h"

#include "platform/inifile/EIniFileException.h"
#include "tests/support/ForeignText.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <climits>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// No case stores this text in a file, so getting it back means that the value was not found.
const QString fallback = QStringLiteral("DEFAULT");

class TIniFileTest : public ::testing::Test {
protected:
    // Only builds the name and creates nothing, so a test can also use it for a file that must not
    // exist yet.
    QString Path(const QString& name = QStringLiteral("data.ini")) const {
        return dir.filePath(name);
    }
    // Writes to data.ini each time, so a second call in the same test replaces the first file.
    QString FileWith(const QByteArray& bytes) const {
        const QString path = Path();
        testfiles::Write(path, bytes);
        return path;
    }
    // Hidden entries are listed so that a temporary file left by a write shows up. QDir::System
    // adds pipes and links that lead nowhere, which Qt otherwise leaves out.
    QStringList Entries() const {
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }

    // Each test gets a folder of its own, removed with its contents when the fixture is destroyed.
    QTemporaryDir dir;
};

struct ReadCase {
    // Becomes part of the test's name through PrintToStringParamName, so it may hold letters,
    // digits and underscores and must be unique in its table.
    const char* name;
    // Built from a string literal it ends at the first NUL, so a case with a NUL inside has to
    // pass the length too.
    QByteArray content;
    QString section;
    QString key;
    QString expected;
};

// Table cases are named, and reported in failures, by their name.
void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

// Its size is taken with sizeof, less 1 for the closing NUL, because the NUL in the middle would
// cut it short. The j after \x00 is no hexadecimal digit, so the escape ends there.
const char nulAndInvalidUtf8[] = "[Base]\n\xFF\xFE\x00junk\nFile=a\n";

class ReadStringTest : public TIniFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadStringTest, FindsTheValueAsAPrivateProfileDoes) {
    const ReadCase& c = GetParam();
    const TIniFile ini(FileWith(c.content));
    EXPECT_EQ(ini.ReadString(c.section, c.key, fallback), c.expected);
}

// Names match without regard to case, Cyrillic included, and of repeated sections or keys the
// first counts. The first equals sign parts key from value, so "Pass=YWJj==" gives "YWJj==". A
// line such as "[oops" opens no section, so the File below it still belongs to Base. A key with
// nothing after the equals sign gives an empty value, not the default.
INSTANTIATE_TEST_SUITE_P(
    TIniFile, ReadStringTest,
    ::testing::Values(
        ReadCase{"SectionInOtherCase", "[BASE]\nFile=a\n", "Base", "File", "a"},
        ReadCase{"KeyInOtherCase", "[Base]\nfILE=a\n", "Base", "File", "a"},
        ReadCase{"CyrillicInOtherCase", "[база]\nключ=x\n", "БАЗА", "КЛЮЧ", "x"},
        ReadCase{"UnnamedSection", "[Base]\nLeft=7\n[]\nLeft=5\n", "", "Left", "5"},
        ReadCase{"NamedBesideUnnamed", "[]\nLeft=5\n[Base]\nLeft=7\n", "Base", "Left", "7"},
        ReadCase{"KeyOfAnotherSection", "[]\nFile=x\n[Base]\n", "Base", "File", fallback},
        ReadCase{"BlanksAroundNamesAndValue", "  [ Base ]  \n\t File  =  a b \t\n", "Base", "File",
                 "a b"},
        ReadCase{"EqualsInValue", "[Base]\nPass=YWJj==\n", "Base", "Pass", "YWJj=="},
        ReadCase{"EmptyValue", "[Base]\nPass=\n", "Base", "Pass", ""},
        ReadCase{"BomAndCrLf", "\xEF\xBB\xBF[]\r\nLeft=5\r\n[Base]\r\nFile=a\r\n", "", "Left", "5"},
        ReadCase{"CrLfNotInValue", "[Base]\r\nFile=a\r\nLogin=b\r\n", "Base", "File", "a"},
        ReadCase{"LastLineWithoutLineEnd", "[Base]\nFile=a", "Base", "File", "a"},
        ReadCase{"CommentIsNotAKey", "[Base]\n;File=x\n  ; File=y\nFile=z\n", "Base", "File", "z"},
        ReadCase{"OnlyACommentedKey", "[Base]\n;File=x\n", "Base", "File", fallback},
        ReadCase{"FirstOfRepeatedKeys", "[Base]\nFile=1\nFILE=2\n", "Base", "File", "1"},
        ReadCase{"FirstOfRepeatedSections", "[Base]\nFile=1\n[base]\nFile=2\n", "Base", "File",
                 "1"},
        ReadCase{"UnclosedBracketIsNoHeader", "[Base]\n[oops\nFile=a\n", "Base", "File", "a"},
        ReadCase{"MissingSection", "[Other]\nFile=a\n", "Base", "File", fallback},
        ReadCase{"MissingKey", "[Base]\nLogin=a\n", "Base", "File", fallback},
        ReadCase{"EmptyFile", "", "Base", "File", fallback},
        ReadCase{"NulAndInvalidUtf8Elsewhere",
                 QByteArray(nulAndInvalidUtf8, sizeof nulAndInvalidUtf8 - 1), "Base", "File", "a"}),
    ::testing::PrintToStringParamName());

TEST_F(TIniFileTest, MissingOrUnreadableFileGivesDefaults) {
    const TIniFile missing(Path(QStringLiteral("absent.ini")));
    EXPECT_EQ(missing.ReadString("Base", "File", fallback), fallback);
    EXPECT_EQ(missing.ReadInteger("", "Left", 17), 17);
    // Reading must not create the file it did not find.
    EXPECT_FALSE(QFileInfo::exists(missing.FileName()));

    // A folder can be named but not read as a file, and it gives the default just as a missing
    // file does.
    const TIniFile folder(dir.path());
    EXPECT_EQ(folder.ReadString("Base", "File", fallback), fallback);
}

struct IntegerCase {
    const char* name;
    QByteArray text;
    int expected;
};

void PrintTo(const IntegerCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadIntegerTest : public TIniFileTest, public ::testing::WithParamInterface<IntegerCase> {};

TEST_P(ReadIntegerTest, TakesOnlyADecimalInt) {
    const IntegerCase& c = GetParam();
    // The text stands between the equals sign and the line feed, so the blanks of a case reach the
    // reader as they are.
    const TIniFile ini(FileWith("[]\nLeft=" + c.text + "\n"));
    // No valid case expects 99, so 99 means that the text was refused.
    EXPECT_EQ(ini.ReadInteger("", "Left", 99), c.expected);
}

// The whole text has to be a number: "12abc" gives the default, not 12. The range is that of int,
// so 2147483647 is taken and 2147483648 gives the default instead of wrapping round or stopping at
// the limit.
INSTANTIATE_TEST_SUITE_P(
    TIniFile, ReadIntegerTest,
    ::testing::Values(IntegerCase{"Plain", "42", 42}, IntegerCase{"Blanks", " 42 ", 42},
                      IntegerCase{"Negative", "-40", -40}, IntegerCase{"Plus", "+7", 7},
                      IntegerCase{"Zero", "0", 0}, IntegerCase{"Largest", "2147483647", INT_MAX},
                      IntegerCase{"Smallest", "-2147483648", INT_MIN}, IntegerCase{"Empty", "", 99},
                      IntegerCase{"Letters", "abc", 99},
                      IntegerCase{"TrailingLetters", "12abc", 99},
                      IntegerCase{"InnerBlank", "4 2", 99}, IntegerCase{"Fraction", "1.5", 99},
                      IntegerCase{"Hex", "0x10", 99}, IntegerCase{"TooLarge", "2147483648", 99},
                      IntegerCase{"TooSmall", "-2147483649", 99}),
    ::testing::PrintToStringParamName());

struct WriteCase {
    const char* name;
    QByteArray before;
    QString section;
    QString key;
    QString value;
    // The whole file, so a change to a line the write had no business with fails the case as well.
    QByteArray after;
};

void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.name;
}

class WriteStringTest : public TIniFileTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteStringTest, ChangesOnlyTheLineOfTheKey) {
    const WriteCase& c = GetParam();
    TIniFile ini(FileWith(c.before));
    ini.WriteString(c.section, c.key, c.value);
    EXPECT_EQ(testfiles::Read(ini.FileName()), c.after);
    // Reading drops the blanks around a value, so it is compared with its trimmed form.
    EXPECT_EQ(ini.ReadString(c.section, c.key, fallback), c.value.trimmed());
}

// Has what a rewrite could easily lose: a byte order mark, CR LF line ends, comments, blank lines,
// blanks around names and values, and a last line without a line end.
const QByteArray windowsFile = "\xEF\xBB\xBF; settings\r\n"
                               "\r\n"
                               "[Other]\r\n"
                               "  Key = keep  me \r\n"
                               "\r\n"
                               "[Base]\r\n"
                               "File = old\r\n"
                               "; about the tail\r\n"
                               "\r\n"
                               "[Tail]\r\n"
                               "X=1";

// A key that exists keeps the file's spelling, but the blanks round its equals sign go: "File =
// old" becomes "File=new". A new key goes after the last key of its section, ahead of trailing
// comments and blank lines. Just the first of repeated sections is searched, so B, present in the
// second [Base], is added to the first, where reading will find it. New lines take the line ends
// the file already uses, and a last line without one gets it before text is added.
INSTANTIATE_TEST_SUITE_P(
    TIniFile, WriteStringTest,
    ::testing::Values(
        WriteCase{"ReplacesInPlaceKeepingTheFilesName", windowsFile, "BASE", "file", "new",
                  QByteArray(windowsFile).replace("File = old", "File=new")},
        WriteCase{"NewKeyAfterTheLastKeyOfItsSection", windowsFile, "base", "Login", "u",
                  QByteArray(windowsFile).replace("File = old\r\n", "File = old\r\nLogin=u\r\n")},
        WriteCase{"NewSectionAfterALastLineWithoutLineEnd", windowsFile, "", "Left", "5",
                  windowsFile + "\r\n[]\r\nLeft=5\r\n"},
        WriteCase{"NewKeyAfterAHeaderWithoutLineEnd", "[Base]", "Base", "File", "x",
                  "[Base]\nFile=x"},
        WriteCase{"NewKeyInAnEmptySection", "[]\n\n[Base]\n", "", "Top", "3",
                  "[]\nTop=3\n\n[Base]\n"},
        WriteCase{"NewSectionAtTheEnd", "[]\nLeft=1\n", "Base", "File", "x",
                  "[]\nLeft=1\n[Base]\nFile=x\n"},
        WriteCase{"FirstOfRepeatedKeys", "[Base]\nFile=1\nFile=2\n", "Base", "File", "3",
                  "[Base]\nFile=3\nFile=2\n"},
        WriteCase{"KeyOnlyInARepeatedSection", "[Base]\nA=1\n[Base]\nB=2\n", "Base", "B", "3",
                  "[Base]\nA=1\nB=3\n[Base]\nB=2\n"},
        WriteCase{"EmptyFileWithBom", "\xEF\xBB\xBF", "", "Left", "5", "\xEF\xBB\xBF[]\nLeft=5\n"},
        WriteCase{"CyrillicAndEqualsInValue", "[Base]\n", "Base", "Login", "Пётр=1",
                  "[Base]\nLogin=Пётр=1\n"},
        WriteCase{"InvalidUtf8ElsewhereKept", "[X]\nA=\xFF\xFE\n[Base]\nFile=a\n", "Base", "File",
                  "b", "[X]\nA=\xFF\xFE\n[Base]\nFile=b\n"}),
    ::testing::PrintToStringParamName());

TEST_F(TIniFileTest, NewFileIsUtf8WithoutBomAndWithLineFeeds) {
    TIniFile ini(Path());
    ini.WriteInteger("", "Left", -40);
    ini.WriteString("Base", "Login", "sysdba");
    // The unnamed section already exists, so Top joins it after Left, ahead of the [Base] written
    // in between.
    ini.WriteInteger("", "Top", 12);
    EXPECT_EQ(testfiles::Read(ini.FileName()), "[]\nLeft=-40\nTop=12\n[Base]\nLogin=sysdba\n");
    EXPECT_EQ(ini.ReadInteger("", "Left", 0), -40);
}

TEST_F(TIniFileTest, EveryCallGoesToTheFile) {
    TIniFile writer(Path());
    // Made before the file exists, yet it finds what the writer stores later, so neither object
    // may keep a copy of the contents.
    const TIniFile reader(Path());
    writer.WriteString("Base", "File", "one");
    EXPECT_EQ(reader.ReadString("Base", "File", fallback), "one");
    // Changes the file behind both objects. The write below has to keep File=two and Login=me,
    // which the writer itself never wrote.
    testfiles::Write(Path(), "[Base]\nFile=two\nLogin=me\n");
    EXPECT_EQ(reader.ReadString("Base", "File", fallback), "two");
    writer.WriteString("Base", "Pass", "p");
    EXPECT_EQ(testfiles::Read(Path()), "[Base]\nFile=two\nLogin=me\nPass=p\n");
}

TEST_F(TIniFileTest, RewriteKeepsThePermissionsOfTheFile) {
    TIniFile ini(FileWith("[Base]\nFile=a\n"));
    // Neither 0644 nor 0600, the modes a newly made file usually gets, so a rewrite that did not
    // carry the mode over would show.
    ASSERT_EQ(chmod(QFile::encodeName(ini.FileName()).constData(), 0640), 0);
    ini.WriteString("Base", "File", "b");
    struct stat status {};
    ASSERT_EQ(stat(QFile::encodeName(ini.FileName()).constData(), &status), 0);
    // The mask drops the file type and keeps the permission bits together with the setuid, setgid
    // and sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// A file of the largest size allowed, its value filling it to the last byte.
QByteArray FileOfSize(qint64 size) {
    const QByteArray head = "[Base]\nFile=";
    // The head takes 12 bytes and the line feed 1, which leaves size - 13 for the value; size must
    // therefore be at least 13.
    return head + QByteArray(size - head.size() - 1, 'x') + "\n";
}

TEST_F(TIniFileTest, ALineAsLongAsTheLargestFileAllowsIsRead) {
    TIniFile ini(FileWith(FileOfSize(TIniFile::MaxSize)));
    EXPECT_EQ(ini.ReadString("Base", "File", fallback).size(), TIniFile::MaxSize - 13);
    // The limit is inclusive: a file of exactly MaxSize bytes is accepted.
    EXPECT_FALSE(ini.Refusal());
}

// Larger than any settings file: read as if empty, and never rewritten.
TEST_F(TIniFileTest, AFileLargerThanAllowedIsNeitherReadNorRewritten) {
    // One byte over the limit is enough to be refused.
    const QByteArray bytes = FileOfSize(TIniFile::MaxSize + 1);
    TIniFile ini(FileWith(bytes));
    EXPECT_TRUE(ini.Refusal());
    EXPECT_EQ(ini.ReadString("Base", "File", fallback), fallback);
    try {
        ini.WriteString("Base", "Login", "u");
        ADD_FAILURE() << "the file was written";
    } catch (const EIniFileException& error) {
        EXPECT_TRUE(error.Message.startsWith(QStringLiteral("Файл настроек ") +
                                             QFileInfo(ini.FileName()).absoluteFilePath() +
                                             QStringLiteral(" больше 1 МБ")))
            << error.Message.toStdString();
    }
    EXPECT_EQ(testfiles::Read(ini.FileName()), bytes);
    // No temporary file may be left beside the one that was refused.
    EXPECT_EQ(Entries(), QStringList{QFileInfo(ini.FileName()).fileName()});
}

// What lies at a path, links and pipes not followed.
QByteArray Described(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    // lstat looks at the link itself. With stat a link to itself would fail and be described as
    // nothing, and one to a device would be described as the device.
    if (lstat(name.constData(), &status) != 0)
        return "nothing";
    if (S_ISLNK(status.st_mode))
        return "link to " + QFile::encodeName(QFileInfo(path).symLinkTarget());
    // Told by its type alone: opening a pipe that nobody writes to would block the test.
    if (S_ISFIFO(status.st_mode))
        return "pipe";
    if (S_ISDIR(status.st_mode))
        return "folder of " +
               QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toUtf8();
    return testfiles::Read(path);
}

// Writes no byte order mark; the case that wants one puts it in front itself.
QByteArray Utf16(const QString& text, QStringConverter::Encoding encoding) {
    return QStringEncoder(encoding)(text);
}

const QString settingsText = QStringLiteral("[]\nLeft=5\n[Base]\nFile=ЖТЛ.IB\n");

struct NoSettingsFileCase {
    const char* name;
    // Lays out what stands at the path.
    std::function<void(const QString& path)> make;
    // What the message says it is, after the file's name.
    QString what;
};

void PrintTo(const NoSettingsFileCase& c, std::ostream* out) {
    *out << c.name;
}

class NoSettingsFileTest : public TIniFileTest,
                           public ::testing::WithParamInterface<NoSettingsFileCase> {};

// Named with what it is, read as if empty, and left as it was by a write; opening it never
// waits for a writer that never comes.
TEST_P(NoSettingsFileTest, IsNamedNeitherReadNorRewritten) {
    const NoSettingsFileCase& c = GetParam();
    c.make(Path());
    // Taken before the TIniFile exists, so it also shows a change made by merely opening the path.
    const QByteArray before = Described(Path());
    TIniFile ini(Path());
    const QString told = QStringLiteral("Файл настроек ") + Path() + c.what +
                         QStringLiteral(". Программа его не читает и не перезаписывает и работает "
                                        "с настройками по умолчанию. Чтобы настройки "
                                        "сохранялись, удалите или переименуйте этот файл.");

    // Asserted, because the next line reads through the result.
    ASSERT_TRUE(ini.Refusal());
    EXPECT_EQ(ini.Refusal()->Message, told);
    EXPECT_EQ(ini.ReadString("Base", "File", fallback), fallback);
    EXPECT_EQ(ini.ReadInteger("", "Left", 17), 17);
    EXPECT_TRUE(ini.Contents().isEmpty());
    try {
        ini.WriteString("Base", "File", "x");
        ADD_FAILURE() << "the file was written";
    } catch (const EIniFileException& error) {
        // The write raises the same text that Refusal already gave, so the user is told one thing
        // whichever comes first.
        EXPECT_EQ(error.Message, told);
    }
    EXPECT_EQ(Described(Path()), before);
    EXPECT_EQ(Entries(), QStringList{"data.ini"});
}

// A device node takes privileges to create, so the device case is a link to /dev/null and is named
// by what the link leads to. The link to itself points at its own name in the same folder, so
// following it never ends.
INSTANTIATE_TEST_SUITE_P(
    TIniFile, NoSettingsFileTest,
    ::testing::Values(
        NoSettingsFileCase{"Pipe",
                           [](const QString& path) {
                               // ASSERT macros return from the function they stand in, here just
                               // the lambda, which is why it must return void. The test body
                               // carries on after such a failure.
                               ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0644), 0);
                           },
                           " — канал (FIFO), а не обычный файл"},
        NoSettingsFileCase{"Folder",
                           [](const QString& path) {
                               ASSERT_TRUE(QDir().mkdir(path));
                               // With a file inside, a folder that was emptied or made anew would
                               // be described differently afterwards.
                               testfiles::Write(path + "/inside", "kept");
                           },
                           " — папка, а не обычный файл"},
        NoSettingsFileCase{"Device",
                           [](const QString& path) { ASSERT_TRUE(QFile::link("/dev/null", path)); },
                           " — устройство, а не обычный файл"},
        NoSettingsFileCase{
            "LinkToItself",
            [](const QString& path) { ASSERT_TRUE(QFile::link(QFileInfo(path).fileName(), path)); },
            " — символическая ссылка, которая ведёт по кругу, а не обычный файл"},
        NoSettingsFileCase{
            "RandomBytes",
            [](const QString& path) { testfiles::Write(path, testfiles::NoiseBytes(4096)); },
            " — не текст в кодировке UTF-8, Windows-1251 или UTF-16LE, это не "
            "файл настроек"},
        NoSettingsFileCase{
            "Utf16BigEndianWithMark",
            [](const QString& path) {
                testfiles::Write(path, "\xFE\xFF" + Utf16(settingsText, QStringConverter::Utf16BE));
            },
            " — не текст в кодировке UTF-8, Windows-1251 или UTF-16LE, это не "
            "файл настроек"},
        NoSettingsFileCase{"Utf16BigEndian",
                           [](const QString& path) {
                               // Each of these bytes is below 0x80 and so is valid UTF-8 taken
                               // alone; the NUL beside every letter is what sets the file apart
                               // from plain text.
                               testfiles::Write(path, Utf16(QStringLiteral("[Base]\nFile=a.ib\n"),
                                                            QStringConverter::Utf16BE));
                           },
                           " — не текст в кодировке UTF-8, Windows-1251 или UTF-16LE, это не "
                           "файл настроек"},
        NoSettingsFileCase{"Utf16LittleEndianWithoutMark",
                           [](const QString& path) {
                               // The same text in little-endian order is refused as well: UTF-16LE
                               // is accepted when the file starts with its mark.
                               testfiles::Write(path, Utf16(QStringLiteral("[Base]\nFile=a.ib\n"),
                                                            QStringConverter::Utf16LE));
                           },
                           " — не текст в кодировке UTF-8, Windows-1251 или UTF-16LE, это не "
                           "файл настроек"}),
    ::testing::PrintToStringParamName());

// Runs of NULs, as a crash can leave them in place of what was written last, leave the text
// around them a settings file.
TEST_F(TIniFileTest, AFileWithABlockOfNulsIsReadAroundThem) {
    // The line feed after the NULs keeps them on a line of their own, so the header that follows
    // is still recognised.
    TIniFile ini(FileWith("[]\nLeft=5\n" + QByteArray(4096, '\0') + "\n[Base]\nFile=a.ib\n"));
    EXPECT_FALSE(ini.Refusal());
    EXPECT_EQ(ini.ReadInteger("", "Left", 17), 5);
    EXPECT_EQ(ini.ReadString("Base", "File", fallback), "a.ib");
    // Replaces the file above. NULs with no text around them are not refused either, unlike the
    // NULs between letters in the UTF-16 cases.
    TIniFile zeros(FileWith(QByteArray(4096, '\0')));
    EXPECT_FALSE(zeros.Refusal());
}

TEST_F(TIniFileTest, AValueTheKeyAlreadyReadsAsLeavesTheFileAsItIs) {
    // A carriage return inside a line belongs to the value, and no write could put it there.
    const QByteArray bytes = "[Base]\nFile = a\rb  \nLogin=u\n";
    TIniFile ini(FileWith(bytes));
    const QString witness = Path(QStringLiteral("witness"));
    ASSERT_TRUE(QFile::link(ini.FileName(), witness));
    ASSERT_EQ(ini.ReadString("Base", "File", fallback), "a\rb");
    // UnwritableValueTest shows a carriage return being refused in a new value. No exception here
    // means that an unchanged value is noticed before it is judged.
    ini.WriteString("Base", "File", "a\rb");
    ini.WriteString("Base", "Login", "u");
    // The blanks round the equals sign and at the end of the line are still there; rewriting the
    // line would have dropped them.
    EXPECT_EQ(testfiles::Read(ini.FileName()), bytes);
    EXPECT_EQ(Entries(), (QStringList{"data.ini", "witness"}));
}

// Checks that the write raises and what it says, but not what happened to the file; the caller
// compares that.
void ExpectCannotWrite(TIniFile& ini, const QString& section, const QString& key,
                       const QString& value) {
    try {
        ini.WriteString(section, key, value);
        ADD_FAILURE() << "no error writing " << ini.FileName().toStdString();
    } catch (const EIniFileException& error) {
        // The text is the same for a bad value, a missing folder and a full disk. It gives the
        // absolute path even when the object was made with a relative one.
        EXPECT_EQ(error.Message, QStringLiteral("Не удалось записать файл настроек ") +
                                     QFileInfo(ini.FileName()).absoluteFilePath());
    }
}

TEST_F(TIniFileTest, AWriteThatWouldMakeTheFileTooLargeIsRefused) {
    const QByteArray bytes = FileOfSize(TIniFile::MaxSize);
    TIniFile ini(FileWith(bytes));
    // The file is already at the limit, and the new line "Login=u" with its line feed would take
    // it 8 bytes over.
    ExpectCannotWrite(ini, "Base", "Login", "u");
    EXPECT_EQ(testfiles::Read(ini.FileName()), bytes);
}

TEST_F(TIniFileTest, UnwritablePlaceRaisesTheErrorNamingTheFile) {
    testfiles::Write(Path("plain"), "not a folder");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    // A file standing where a folder is needed, a folder that does not exist, and /proc, where new
    // files cannot be made even by root.
    const QString targets[] = {Path("plain/data.ini"), Path("missing/data.ini"),
                               QStringLiteral("/proc/rpo-purge-test.ini")};
    for (const QString& target : targets) {
        // Names the target in a failure, since all three pass through the same helper.
        SCOPED_TRACE(target.toStdString());
        TIniFile ini(target);
        ExpectCannotWrite(ini, "Base", "File", "x");
    }
    EXPECT_TRUE(QFileInfo(Path("folder")).isDir());
    EXPECT_EQ(testfiles::Read(Path("plain")), "not a folder");
    // The missing folder was not created on the way to the failed write, and nothing else was left
    // behind.
    EXPECT_EQ(Entries(), QStringList({"folder", "plain"}));
}

TEST_F(TIniFileTest, RelativeNameIsReportedByItsFullPath) {
    // Taken against the working directory of the test run, where no folder of this name may exist.
    TIniFile ini(QStringLiteral("no-such-folder-here/data.ini"));
    ExpectCannotWrite(ini, "Base", "File", "x");
}

// Lowers the largest file size the process may write, so a write fails as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        // Going over the limit raises SIGXFSZ, which ends the process by default. Once it is
        // ignored the write returns an error instead, so this has to come before the limit is
        // lowered.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. An unprivileged process could not raise a lowered hard
        // limit again, and the destructor would then fail to restore it.
        const rlimit lowered{bytes, saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // The limit goes back first and the handler second, so the signal is still ignored for as long
    // as the low limit holds.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    // A copy would put the old limit back when destroyed, while the first object still counted on
    // the low one.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};

TEST_F(TIniFileTest, FailedWriteLeavesTheOldFileWhole) {
    // 12 bytes of head, 200 of value and a line feed make 213 bytes, well over the limit of 100
    // set below, so writing the file out whole has to fail part of the way.
    const QByteArray before = "[Base]\nFile=" + QByteArray(200, 'f') + "\n";
    TIniFile ini(FileWith(before));
    {
        // The limit holds for the whole process, so the block covers the failing write and little
        // else.
        const FileSizeLimit diskFull(100);
        ExpectCannotWrite(ini, "Base", "Login", "u");
    }
    EXPECT_EQ(testfiles::Read(ini.FileName()), before);
    // The half-written output must be gone as well.
    EXPECT_EQ(Entries(), QStringList({"data.ini"}));
}

struct UnwritableCase {
    const char* name;
    QString section;
    QString key;
    QString value;
};

void PrintTo(const UnwritableCase& c, std::ostream* out) {
    *out << c.name;
}

class UnwritableValueTest : public TIniFileTest,
                            public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableValueTest, IsRefusedAndTheFileKept) {
    const UnwritableCase& c = GetParam();
    const QByteArray before = "[Base]\nFile=a\n";
    TIniFile ini(FileWith(before));
    ExpectCannotWrite(ini, c.section, c.key, c.value);
    EXPECT_EQ(testfiles::Read(ini.FileName()), before);
}

// Each of these would read back as something else or break the file. A line feed would leave the b
// on a line of its own, "Fi=le=a" would read as the key Fi with the value "le=a", and ";File=a"
// would be a comment even after its leading blank.
INSTANTIATE_TEST_SUITE_P(
    TIniFile, UnwritableValueTest,
    ::testing::Values(UnwritableCase{"LineFeedInValue", "Base", "File", "a\nb"},
                      UnwritableCase{"CarriageReturnInValue", "Base", "File", "a\rLogin=b"},
                      // The file would no longer be text.
                      UnwritableCase{"EscapeInValue", "Base", "File", "a\x1b[2Jb"},
                      UnwritableCase{"LineEndInSection", "Ba\nse", "File", "a"},
                      UnwritableCase{"BracketInSection", "Ba]se", "File", "a"},
                      UnwritableCase{"EqualsInKey", "Base", "Fi=le", "a"},
                      UnwritableCase{"CommentKey", "Base", " ;File", "a"},
                      UnwritableCase{"HeaderKey", "Base", "[File", "a"},
                      UnwritableCase{"EmptyKey", "Base", " ", "a"},
                      // UTF-8 has no form for half of a surrogate pair.
                      UnwritableCase{"LoneSurrogateInValue", "Base", "File",
                                     QString(QChar(0xD800)) + "x"}),
    ::testing::PrintToStringParamName());

// The connection string of a host database on a Russian Windows server.
const QString windowsPath = u"zhtlserver:C:\\Программы\\ЖТЛ\\DB\\ZHTL.IB"_qs;

// Files as Windows writes them: in the ANSI code page, or in UTF-16LE after its mark.
struct WindowsEncoding {
    const char* name;
    // Turns text into the bytes of a complete file, with the mark in front where the encoding has
    // one.
    std::function<QByteArray(const QString&)> file;
};

void PrintTo(const WindowsEncoding& c, std::ostream* out) {
    *out << c.name;
}

class WindowsEncodingTest : public TIniFileTest,
                            public ::testing::WithParamInterface<WindowsEncoding> {
protected:
    // Lets each test state its files as text once and run in both encodings.
    QByteArray File(const QString& text) const { return GetParam().file(text); }
};

// Built from windowsPath, which stands above it in the same file and is therefore initialised
// first. The last line has no line end, so adding a section has to supply one.
const QString windowsText = "; Настройки ЖТЛ\r\n"
                            "[]\r\n"
                            "Left=1\r\n"
                            "\r\n"
                            "[Base]\r\n"
                            "File=" +
                            windowsPath +
                            "\r\n"
                            "Login=Оператор\r\n"
                            "[Прочее]\r\n"
                            "Ключ = «№ 5»";

TEST_P(WindowsEncodingTest, IsRead) {
    const TIniFile ini(FileWith(File(windowsText)));
    EXPECT_EQ(ini.ReadString("base", "FILE", fallback), windowsPath);
    EXPECT_EQ(ini.ReadString("Base", "Login", fallback), u"Оператор"_qs);
    // Both names differ in case from the file's, so letters have to be compared after decoding and
    // not as bytes.
    EXPECT_EQ(ini.ReadString("ПРОЧЕЕ", "ключ", fallback), u"«№ 5»"_qs);
    EXPECT_EQ(ini.ReadInteger("", "Left", 0), 1);
}

TEST_P(WindowsEncodingTest, IsRewrittenInItsOwnEncodingLineByLine) {
    TIniFile ini(FileWith(File(windowsText)));
    // Changed step by step as text beside the file, then encoded whole for each comparison, so
    // bytes in the wrong encoding anywhere in the file would show.
    QString expected = windowsText;

    ini.WriteString("Base", "Pass", "ёлка");
    // Login is the last key of Base, so Pass is expected right after it and before the next
    // header.
    expected.replace("Login=Оператор\r\n", "Login=Оператор\r\nPass=ёлка\r\n");
    EXPECT_EQ(testfiles::Read(ini.FileName()), File(expected));

    ini.WriteString("Base", "File", "D:\\Базы\\ZHTL.IB");
    expected.replace(windowsPath, "D:\\Базы\\ZHTL.IB");
    EXPECT_EQ(testfiles::Read(ini.FileName()), File(expected));

    ini.WriteInteger("", "Top", 7);
    expected.replace("Left=1\r\n", "Left=1\r\nTop=7\r\n");
    ini.WriteString("Новый", "Ключ", "Ж");
    // The first CR LF ends the old last line, which had none; the new section then starts on its
    // own line.
    expected += "\r\n[Новый]\r\nКлюч=Ж\r\n";
    EXPECT_EQ(testfiles::Read(ini.FileName()), File(expected));
}

TEST_P(WindowsEncodingTest, WhatIsWrittenReadsBack) {
    TIniFile ini(FileWith(File("[Base]\r\nFile=Ж\r\n")));
    // The euro, the numero sign, the angle quotes and the long dash all have places in
    // Windows-1251. From the empty value on, the Windows-1251 file is plain ASCII and has the same
    // bytes in UTF-8.
    for (const QString& value : {windowsPath, u"№ 5 «Ёлка» — 100 €"_qs, QString(), u"x"_qs}) {
        ini.WriteString("Base", "File", value);
        // Read through a new object, so the value has to come from the disk.
        EXPECT_EQ(TIniFile(ini.FileName()).ReadString("Base", "File", fallback), value);
    }
}

INSTANTIATE_TEST_SUITE_P(TIniFile, WindowsEncodingTest,
                         ::testing::Values(WindowsEncoding{"Windows1251", foreigntext::Windows1251},
                                           WindowsEncoding{"Utf16Le", foreigntext::Utf16LeFile}),
                         ::testing::PrintToStringParamName());

// The bytes are spelled out here, so this check does not depend on the encoder that the other
// Windows-1251 tests use for their files.
TEST_F(TIniFileTest, Windows1251BytesOfTheHostsPathAreReadAsItsLetters) {
    // By hand from the code page's chart: П р о г р а м м ы, Ж Т Л.
    const TIniFile ini(FileWith("[Base]\r\nFile=zhtlserver:C:\\\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB"
                                "\\\xC6\xD2\xCB\\DB\\ZHTL.IB\r\n"));
    EXPECT_EQ(ini.ReadString("Base", "File", fallback), windowsPath);
}

TEST_F(TIniFileTest, AValueWindows1251CannotHoldIsRefusedAndTheFileKept) {
    const QByteArray before = foreigntext::Windows1251("[Base]\r\nFile=" + windowsPath + "\r\n");
    TIniFile ini(FileWith(before));
    // Chinese characters, Latin letters with no place in the Cyrillic page, and a character beyond
    // the 16-bit range, which a QString holds as a surrogate pair.
    for (const QString& value : {u"数据库"_qs, u"Grüße"_qs, u"\U0001F600"_qs}) {
        ExpectCannotWrite(ini, "Base", "Login", value);
        // Most of this value could be encoded; one character that cannot is enough to refuse it
        // all, and nothing may be written in its place.
        ExpectCannotWrite(ini, "Base", "File", windowsPath + value);
    }
    // The section name has to fit the encoding as well, here because of the ü.
    ExpectCannotWrite(ini, u"Daten für"_qs, "Login", "x");
    EXPECT_EQ(testfiles::Read(ini.FileName()), before);
}

// "Рџ" in Windows-1251 is the UTF-8 of "П": once the one line that is not UTF-8 is gone, the
// file would read as UTF-8 and A would change.
TEST_F(TIniFileTest, AWriteAfterWhichTheFileWouldReadOtherwiseIsRefused) {
    // The byte 0xFF never occurs in UTF-8, so it alone makes the whole file read as Windows-1251,
    // including the two bytes of A that would also be valid UTF-8.
    const QByteArray before = "[X]\nA=\xD0\x9F\n[Base]\nFile=\xFF\n";
    TIniFile ini(FileWith(before));
    ASSERT_EQ(ini.ReadString("X", "A", fallback), u"Рџ"_qs);
    ExpectCannotWrite(ini, "Base", "File", "x");
    EXPECT_EQ(testfiles::Read(ini.FileName()), before);
    // 0xFF is я in Windows-1251, so the key already reads as this value: the write raises nothing
    // and leaves the file as it is.
    ini.WriteString("Base", "File", "я");
    EXPECT_EQ(testfiles::Read(ini.FileName()), before);
}

TEST_F(TIniFileTest, Utf16LeFileCutShortKeepsItsStrayByteLast) {
    // The text takes two bytes a unit, so this one byte is half a unit. Text added after it would
    // be read shifted by one byte and come out as other characters.
    TIniFile ini(FileWith(foreigntext::Utf16LeFile("[Base]\r\nFile=a") + "\x41"));
    ini.WriteString("Base", "Login", "u");
    ini.WriteString("", "Left", "5");
    // Both writes put their lines before the stray byte, which stays last, and the line without an
    // end gets its CR LF first.
    EXPECT_EQ(testfiles::Read(ini.FileName()),
              foreigntext::Utf16LeFile("[Base]\r\nFile=a\r\nLogin=u\r\n[]\r\nLeft=5\r\n") + "\x41");
    EXPECT_EQ(ini.ReadString("Base", "Login", fallback), "u");
}

} // namespace
