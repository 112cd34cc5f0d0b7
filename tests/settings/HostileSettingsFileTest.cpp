// data.ini files that a crash, a careless hand or another program could leave: the settings
// load with defaults where nothing can be read, and no save damages what it cannot replace.
#include "platform/inifile/EIniFileException.h"
#include "tests/settings/ImmutableFlag.h"
#include "tests/settings/SettingsFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>
#include <functional>
#include <sys/stat.h>

namespace {

// Expected for both dates wherever a case's file gives none, so it has to be the same day that the
// loading code takes for today.
const QDate today = FixedClock::TestToday();
// Position, database, login and password all differ from what the cases below load, so a load that
// equals this after a save shows that those values were really written.
const LoadedSettings saved{
    11, 22, "srv:/saved.ib", "оператор", "тайный-пароль", QDate(2013, 1, 1), QDate(2013, 1, 31)};

// The literal is split after \0 because "\012" would be read as one octal escape, a line feed. It
// is an array, not a pointer, so that sizeof gives its full length past the embedded zeros; the
// case takes off 1 for the terminator.
const char nulBytes[] = "[]\nLeft=\0"
                        "12\nTop=34\n\0\0\0\n[Base]\nFi\0le=hidden.ib\nFile=db.ib\n";
// Long, but short enough for a settings file.
const QByteArray halfAMegabyte(512 * 1024, 'x');

struct HostileCase {
    const char* name;
    QByteArray content;
    LoadedSettings loaded;
    QList<QByteArray> kept; // what a save must leave as it was
};

// Table cases are named, and reported in failures, by their name.
void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

class HostileContentTest : public SettingsFixture,
                           public ::testing::WithParamInterface<HostileCase> {};

// The file is compared twice after the save. Loading shows that the new values are found, but a
// load passes over lines it cannot use, so their survival has to be looked for in the raw bytes.
TEST_P(HostileContentTest, LoadsWhatCanBeReadAndSaveKeepsTheRest) {
    const HostileCase& c = GetParam();
    testfiles::Write(IniPath(), c.content);
    EXPECT_EQ(Load(), c.loaded);

    Save(saved);
    EXPECT_EQ(Load(), saved);
    const QByteArray after = testfiles::Read(IniPath());
    for (const QByteArray& kept : c.kept) {
        // Only the first 40 bytes go into the message, since a kept piece may be half a megabyte
        // long.
        EXPECT_TRUE(after.contains(kept)) << kept.left(40).toStdString();
    }
    // A save that succeeds leaves the xdg folder beside data.ini, and nothing else, such as a
    // temporary file, may stay there.
    EXPECT_EQ(Entries(dir.path()), QStringList({"data.ini", "xdg"}));
}

// What cannot be read falls back to 300, 200, "sysdba", an empty password and today. In NulBytes,
// Left holds a zero byte before 12 and gives 300, while Top=34 is still taken. In InvalidUtf8, Top
// is two Windows-1251 letters, not a number, and gives 200. For repeated keys and sections the
// first one counts, whatever the case of the letters: Top=9 stands in a second [] section, so Top
// stays 200. HalfAMegabyteValue keeps nothing, because the save replaces that very value.
INSTANTIATE_TEST_SUITE_P(
    SettingsFile, HostileContentTest,
    ::testing::Values(
        HostileCase{"NulBytes",
                    QByteArray(nulBytes, sizeof nulBytes - 1),
                    {300, 34, "db.ib", "sysdba", "", today, today},
                    {QByteArray("\n\0\0\0\n", 5), QByteArray("Fi\0le=hidden.ib\n", 16)}},
        HostileCase{"HalfAMegabyteLine",
                    "[]\nLeft=5\n" + halfAMegabyte + "\n[Base]\nFile=db.ib\n",
                    {5, 200, "db.ib", "sysdba", "", today, today},
                    {"\n" + halfAMegabyte + "\n"}},
        HostileCase{"HalfAMegabyteValue",
                    "[Base]\nLogin=u\nFile=" + halfAMegabyte + "\n",
                    {300, 200, QString::fromLatin1(halfAMegabyte), "u", "", today, today},
                    {}},
        HostileCase{"InvalidUtf8",
                    "[]\nLeft=1\xFF\nTop=\xC0\xB2\n[B\xFF"
                    "ase]\nFile=wrong.ib\n[Base]\nFile=\xFF"
                    "db.ib\nLogin=\xFEu\xFF\n",
                    // Not UTF-8, so Windows-1251: every byte is a character.
                    {300, 200, u"яdb.ib"_qs, u"юuя"_qs, "", today, today},
                    {"[B\xFF"
                     "ase]\nFile=wrong.ib\n"}},
        HostileCase{"RepeatedKey",
                    "[Base]\nFile=first.ib\nfile=second.ib\nLogin=a\nLOGIN=b\n",
                    {300, 200, "first.ib", "a", "", today, today},
                    {"\nfile=second.ib\n", "\nLOGIN=b\n"}},
        HostileCase{"RepeatedSection",
                    "[]\nLeft=7\n[Base]\nFile=first.ib\n[]\nTop=9\n[BASE]\nLogin=later\n",
                    {7, 200, "first.ib", "sysdba", "", today, today},
                    {"\n[]\nTop=9\n[BASE]\nLogin=later\n"}}),
    ::testing::PrintToStringParamName());

struct NoSettingsFileCase {
    const char* name;
    // Lays out what stands at the path.
    std::function<void(const QString& path)> make;
    // What the user is told it is, after its name.
    QString what;
};

void PrintTo(const NoSettingsFileCase& c, std::ostream* out) {
    *out << c.name;
}

class NoSettingsFileTest : public SettingsFixture,
                           public ::testing::WithParamInterface<NoSettingsFileCase> {};

// Nothing of it is taken, the user is told once what it is and which database the defaults
// then open, and no save touches it.
TEST_P(NoSettingsFileTest, GivesTheDefaultsAndIsNeverRewritten) {
    const NoSettingsFileCase& c = GetParam();
    c.make(IniPath());
    // Taken before the load, so that the comparison at the end covers a change made by the load as
    // well as one made by the save.
    const QByteArray before = Snapshot(IniPath());
    // One text serves twice: the load reports it as a notice, and the save throws it as its error.
    const QString why = "Файл настроек " + IniPath() + c.what +
                        ". Программа его не читает и не перезаписывает и работает с настройками "
                        "по умолчанию. Чтобы настройки сохранялись, удалите или переименуйте этот "
                        "файл.";
    EXPECT_EQ(Load(), DefaultSettings({why}, DefaultsNotice()));
    try {
        Save(saved);
        ADD_FAILURE() << "the save did not fail";
    } catch (const EIniFileException& error) {
        EXPECT_EQ(error.Message, why);
    }
    EXPECT_EQ(Snapshot(IniPath()), before);
    // Even the xdg folder that a successful save leaves is absent, so the save has to be refused
    // before anything is made for it.
    EXPECT_EQ(Entries(dir.path()), QStringList{"data.ini"});
}

// Shared by the random bytes and the big-endian text: the latter is proper text, but in none of
// the three encodings named here.
const QString notText =
    " — не текст в кодировке UTF-8, Windows-1251 или UTF-16LE, это не файл настроек";

INSTANTIATE_TEST_SUITE_P(
    SettingsFile, NoSettingsFileTest,
    ::testing::Values(
        NoSettingsFileCase{"LargerThanAnySettingsFile",
                           [](const QString& path) {
                               // The beginning is a valid settings file, so only the size can be
                               // the reason for refusing it. The 2 MB of semicolons pass the 1 MB
                               // limit that the half-megabyte cases above stay under.
                               testfiles::Write(path, "[]\nLeft=5\n[Base]\nFile=big.ib\n" +
                                                          QByteArray(2 * 1024 * 1024, ';'));
                           },
                           " больше 1 МБ — это не файл настроек"},
        NoSettingsFileCase{"RandomBytes",
                           [](const QString& path) { testfiles::Write(path, Garbage()); }, notText},
        NoSettingsFileCase{"Utf16BigEndian",
                           [](const QString& path) {
                               // QStringEncoder writes no byte order mark unless asked to, so
                               // nothing at the start of the file announces the encoding.
                               testfiles::Write(path, QStringEncoder(QStringConverter::Utf16BE)(
                                                          u"[]\nLeft=5\n[Base]\nFile=ЖТЛ.IB\n"_qs));
                           },
                           notText},
        NoSettingsFileCase{"Folder",
                           [](const QString& path) {
                               ASSERT_TRUE(QDir().mkpath(path));
                               testfiles::Write(path + "/inside", "kept");
                           },
                           " — папка, а не обычный файл"},
        NoSettingsFileCase{"Pipe",
                           [](const QString& path) {
                               // An ordinary open of a pipe for reading waits for a writer, and
                               // none ever comes here: a load that opened it that way would hang
                               // instead of reporting it.
                               ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0644), 0);
                           },
                           " — канал (FIFO), а не обычный файл"},
        NoSettingsFileCase{
            "LinkToItself",
            [](const QString& path) { ASSERT_TRUE(QFile::link(QFileInfo(path).fileName(), path)); },
            " — символическая ссылка, которая ведёт по кругу, а не обычный файл"}),
    ::testing::PrintToStringParamName());

// Where the immutable flag goes once the file is made.
enum class Immutable { Nothing, File, Folder };

struct UnreplaceableCase {
    const char* name;
    // Puts something at the path that no save can replace; what a load then gives.
    std::function<LoadedSettings(const QString& path)> make;
    Immutable immutable;
};

void PrintTo(const UnreplaceableCase& c, std::ostream* out) {
    *out << c.name;
}

class UnreplaceableFileTest : public SettingsFixture,
                              public ::testing::WithParamInterface<UnreplaceableCase> {
protected:
    // The flag goes before the fixture cleans up, because an immutable file, or one in an
    // immutable folder, cannot be deleted even by root.
    void TearDown() override {
        flag.reset();
        SettingsFixture::TearDown();
    }

    void MakeImmutable(Immutable what) {
        if (what == Immutable::Nothing) {
            return;
        }
        // An immutable file can be neither written nor replaced. In an immutable folder no entry
        // can be added, renamed or removed, yet the file in it could still be written in place, so
        // the two cases block a save in different ways.
        flag = std::make_unique<ImmutableFlag>(what == Immutable::File ? IniPath() : dir.path());
        if (!flag->Supported()) {
            GTEST_SKIP() << "the file system of " << dir.path() << " takes no immutable flag";
        }
    }

    std::unique_ptr<ImmutableFlag> flag;
};

TEST_P(UnreplaceableFileTest, LoadsWhatCanBeReadAndSaveFailsChangingNothing) {
    const UnreplaceableCase& c = GetParam();
    const LoadedSettings loaded = c.make(IniPath());
    MakeImmutable(c.immutable);
    // GTEST_SKIP returns only from MakeImmutable, so the test has to look for the skip itself;
    // otherwise it would go on with a file that can be replaced.
    if (IsSkipped()) {
        return;
    }
    const QByteArray before = Snapshot(IniPath());
    // Listed before the save, so neither a half-made file nor a new xdg folder may be left behind
    // by the failure.
    const QStringList entries = Entries(dir.path());

    EXPECT_EQ(Load(), loaded);
    try {
        Save(saved);
        ADD_FAILURE() << "the save did not fail";
    } catch (const EIniFileException& error) {
        EXPECT_EQ(error.Message, "Не удалось записать файл настроек " + IniPath());
    }
    EXPECT_EQ(Snapshot(IniPath()), before);
    EXPECT_EQ(Entries(dir.path()), entries);
}

// Writes a file with nothing wrong in it and returns what loading it gives, so that in both cases
// the failure of the save comes from the flag alone. The password stands in the clear and is read
// as it is.
LoadedSettings WriteWorkingFile(const QString& path) {
    testfiles::Write(path, "[]\nLeft=5\nTop=6\n[Base]\nFile=kept.ib\nLogin=u\nPass=p\n");
    return {5, 6, "kept.ib", "u", "p", today, today};
}

INSTANTIATE_TEST_SUITE_P(
    SettingsFile, UnreplaceableFileTest,
    ::testing::Values(UnreplaceableCase{"ImmutableFile", WriteWorkingFile, Immutable::File},
                      UnreplaceableCase{"ImmutableFolder", WriteWorkingFile, Immutable::Folder}),
    ::testing::PrintToStringParamName());

} // namespace
