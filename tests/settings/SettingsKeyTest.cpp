// The user's key as data.ini's password meets it. A sealed password is never taken for the
// password itself: when it does not open it stays in the file as it is, byte for byte, until
// the user gives a new one, and the user is told why, with the key file named. A key once
// there is never replaced; one that others may read is still used and made private again.
#include "platform/core/Exception.h"
#include "platform/protect/TDataProtection.h"
#include "tests/settings/SettingsFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestFiles.h"

#include <QFileInfo>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const LoadedSettings settings{
    11, 22, "srv:/base.ib", "оператор", "тайный-пароль", QDate(2013, 1, 1), QDate(2013, 1, 31)};

// A key file as its owner, rights and bytes; nothing when there is none.
struct KeyState {
    bool exists = false;
    uid_t owner = 0;
    mode_t mode = 0;
    QByteArray bytes;

    bool operator==(const KeyState&) const = default;
};

KeyState StateOf(const QString& path) {
    struct stat status {};
    if (lstat(QFile::encodeName(path).constData(), &status) != 0) {
        return {};
    }
    return {true, status.st_uid, status.st_mode, testfiles::Read(path)};
}

void PrintTo(const KeyState& key, std::ostream* out) {
    *out << (key.exists ? "owner " + std::to_string(key.owner) + ", mode " +
                              QString::number(key.mode, 8).toStdString() + ", " +
                              std::to_string(key.bytes.size()) + " bytes"
                        : std::string("none"));
}

void SetMode(const QString& path, mode_t mode) {
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
}

QString Unreadable(const QString& why) {
    return "Сохранённый пароль прочитать нельзя. " + why + " Введите пароль заново в настройках.";
}

// What a load gives when the stored password cannot be read for the reason given.
LoadedSettings WithUnreadable(const QString& stored, const QString& why) {
    LoadedSettings loaded = settings;
    loaded.Pass.clear();
    loaded.UnreadablePass = stored;
    loaded.Notices = QStringList{Unreadable(why)};
    return loaded;
}

using SettingsKeyTest = SettingsFixture;

TEST_F(SettingsKeyTest, MissingKeyKeepsTheStoredPasswordUntilANewOneIsGiven) {
    Save(settings);
    const QString stored = StoredPass();
    ASSERT_TRUE(QFile::remove(KeyPath()));

    const LoadedSettings loaded = Load();
    EXPECT_EQ(loaded, WithUnreadable(stored, "Нет файла ключа защиты пароля " + KeyPath() + "."));
    EXPECT_FALSE(QFileInfo::exists(KeyPath()));

    // Closing with it neither seals the stored text again nor makes a key.
    Save(loaded);
    EXPECT_EQ(StoredPass(), stored);
    EXPECT_FALSE(QFileInfo::exists(KeyPath()));
    EXPECT_EQ(Load(), loaded);

    // The password given in the settings dialog is sealed with a new key.
    LoadedSettings given = loaded;
    given.Pass = "новый-пароль";
    Save(given);
    LoadedSettings expected = settings;
    expected.Pass = "новый-пароль";
    EXPECT_EQ(Load(), expected);
}

TEST_F(SettingsKeyTest, KeyPutBackWhileTheProgramRunsStillOpensThePassword) {
    Save(settings);
    const QByteArray key = testfiles::Read(KeyPath());
    ASSERT_TRUE(QFile::remove(KeyPath()));
    const LoadedSettings loaded = Load();
    ASSERT_TRUE(loaded.Pass.isEmpty());

    testfiles::Write(KeyPath(), key);
    SetMode(KeyPath(), 0600);
    Save(loaded);
    EXPECT_EQ(Load(), settings);
}

TEST_F(SettingsKeyTest, PasswordSavedMeanwhileIsNotBroughtBack) {
    Save(settings);
    ASSERT_TRUE(QFile::remove(KeyPath()));
    const LoadedSettings loaded = Load();
    ASSERT_EQ(loaded.UnreadablePass, StoredPass());

    // Another window of the program was given a new password meanwhile; this one closes on
    // an empty one, which is what it now has.
    LoadedSettings other = settings;
    other.Pass = "другой";
    Save(other);
    Save(loaded);
    LoadedSettings expected = settings;
    expected.Pass.clear();
    EXPECT_EQ(Load(), expected);
}

struct ForeignKey {
    const char* name;
    // Spoils the key at the path; what the user is told of it.
    std::function<QString(const QString& key)> spoil;
    // Whether a new password can be sealed with what is there.
    bool sealsANewOne;
};

// Table cases are named, and reported in failures, by their name.
void PrintTo(const ForeignKey& c, std::ostream* out) {
    *out << c.name;
}

QString WrongSize(const QString& key, qsizetype size) {
    testfiles::Write(key, testfiles::Read(key).left(size));
    return "Файл ключа защиты пароля " + key + " не годится (размер файла — " +
           QString::number(size) +
           ", а должен быть 32 байта). Удалите или переименуйте его, и при сохранении пароля "
           "будет создан новый ключ.";
}

class ForeignKeyTest : public SettingsFixture, public ::testing::WithParamInterface<ForeignKey> {};

TEST_P(ForeignKeyTest, NeverReplacesItNorTheStoredPassword) {
    Save(settings);
    const QString stored = StoredPass();
    const QString why = GetParam().spoil(KeyPath());
    const KeyState spoilt = StateOf(KeyPath());

    const LoadedSettings loaded = Load();
    EXPECT_EQ(loaded, WithUnreadable(stored, why));
    Save(loaded);
    EXPECT_EQ(StoredPass(), stored);
    EXPECT_EQ(StateOf(KeyPath()), spoilt);
    EXPECT_EQ(Load(), loaded);

    LoadedSettings given = loaded;
    given.Pass = "новый-пароль";
    if (GetParam().sealsANewOne) {
        Save(given);
        EXPECT_EQ(Load().Pass, "новый-пароль");
    } else {
        EXPECT_THROW(Save(given), Exception);
        EXPECT_EQ(StoredPass(), stored);
    }
    EXPECT_EQ(StateOf(KeyPath()), spoilt);
}

INSTANTIATE_TEST_SUITE_P(
    SettingsFile, ForeignKeyTest,
    ::testing::Values(
        ForeignKey{"ThreeBytes", [](const QString& key) { return WrongSize(key, 3); }, false},
        ForeignKey{"OneByteShort", [](const QString& key) { return WrongSize(key, 31); }, false},
        ForeignKey{"Empty", [](const QString& key) { return WrongSize(key, 0); }, false},
        ForeignKey{"OfAnotherInstall",
                   [](const QString& key) {
                       const QString other = QFileInfo(key).path() + "/../../other/key";
                       TDataProtection(other).Protect("x");
                       testfiles::Write(key, testfiles::Read(other));
                       return "Пароль не открывается ключом " + key +
                              ": он защищён другим ключом или повреждён.";
                   },
                   true}),
    ::testing::PrintToStringParamName());

class OpenKeyTest : public SettingsFixture, public ::testing::WithParamInterface<mode_t> {};

TEST_P(OpenKeyTest, IsUsedMadePrivateAndTheUserToldOnce) {
    Save(settings);
    const QByteArray key = testfiles::Read(KeyPath());
    SetMode(KeyPath(), GetParam());
    SetMode(QFileInfo(KeyPath()).path(), 0755);

    LoadedSettings expected = settings;
    expected.Notices = QStringList{"Файл ключа защиты пароля " + KeyPath() +
                                   " могли читать другие пользователи. Права исправлены: "
                                   "теперь ключ и его папка доступны только вам."};
    EXPECT_EQ(Load(), expected);
    EXPECT_EQ(StateOf(KeyPath()), (KeyState{true, geteuid(), S_IFREG | 0600, key}));
    struct stat folder {};
    ASSERT_EQ(lstat(QFile::encodeName(QFileInfo(KeyPath()).path()).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode, S_IFDIR | 0700);
    EXPECT_EQ(Load(), settings);
}

INSTANTIATE_TEST_SUITE_P(SettingsFile, OpenKeyTest, ::testing::Values(0644, 0640, 0602, 0660));

TEST_F(SettingsKeyTest, KeyThatCannotBeMadePrivateIsUsedAndTheUserToldSo) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can give the key away";
    }
    Save(settings);
    ASSERT_EQ(chown(QFile::encodeName(KeyPath()).constData(), geteuid() + 1, -1), 0);
    const LoadedSettings loaded = Load();
    EXPECT_EQ(loaded.Pass, settings.Pass);
    ASSERT_EQ(loaded.Notices.size(), 1);
    EXPECT_TRUE(loaded.Notices[0].startsWith("Файл ключа защиты пароля " + KeyPath() +
                                             " доступен другим пользователям, и исправить "
                                             "права не удалось"))
        << loaded.Notices[0].toStdString();
}

} // namespace
