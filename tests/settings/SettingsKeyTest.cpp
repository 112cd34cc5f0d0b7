// The user's key as data.ini's password meets it: a key that is missing or not the user's
// alone opens nothing, the password then reads as the text stored, and only the next save
// puts a fresh key of the user's own in its place.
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

using SettingsKeyTest = SettingsFixture;

TEST_F(SettingsKeyTest, MissingKeyReadsTheStoredPasswordAsItsTextAndMakesNoKey) {
    Save(settings);
    const QString stored = StoredPass();
    ASSERT_TRUE(QFile::remove(KeyPath()));

    LoadedSettings expected = settings;
    expected.Pass = stored;
    EXPECT_EQ(Load(), expected);
    EXPECT_FALSE(QFileInfo::exists(KeyPath()));
}

struct SpoiltKey {
    const char* name;
    std::function<void(const QString& key)> spoil;
};

// Table cases are named, and reported in failures, by their name.
void PrintTo(const SpoiltKey& c, std::ostream* out) {
    *out << c.name;
}

class SpoiltKeyTest : public SettingsFixture, public ::testing::WithParamInterface<SpoiltKey> {};

TEST_P(SpoiltKeyTest, IsNeitherUsedNorChangedByALoadAndTheNextSaveReplacesIt) {
    Save(settings);
    const QString stored = StoredPass();
    const QByteArray oldKey = testfiles::Read(KeyPath());
    GetParam().spoil(KeyPath());
    const KeyState spoilt = StateOf(KeyPath());

    LoadedSettings expected = settings;
    expected.Pass = stored;
    EXPECT_EQ(Load(), expected);
    EXPECT_EQ(StateOf(KeyPath()), spoilt);

    Save(settings);
    const KeyState fresh = StateOf(KeyPath());
    EXPECT_EQ(fresh.owner, geteuid());
    EXPECT_EQ(fresh.mode, S_IFREG | 0600);
    EXPECT_EQ(fresh.bytes.size(), 32);
    EXPECT_NE(fresh.bytes, oldKey);
    EXPECT_EQ(Load(), settings);

    // Whoever could read the old key cannot open what was sealed after it.
    const QString copy = dir.filePath("old-key/key");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()));
    testfiles::Write(copy, oldKey);
    ASSERT_EQ(chmod(QFile::encodeName(copy).constData(), 0600), 0);
    EXPECT_EQ(TDataProtection(copy).Unprotect(stored), settings.Pass);
    EXPECT_EQ(TDataProtection(copy).Unprotect(StoredPass()), std::nullopt);
}

void SetMode(const QString& path, mode_t mode) {
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
}

INSTANTIATE_TEST_SUITE_P(
    SettingsFile, SpoiltKeyTest,
    ::testing::Values(
        SpoiltKey{"Truncated",
                  [](const QString& key) { testfiles::Write(key, testfiles::Read(key).left(31)); }},
        SpoiltKey{"Empty", [](const QString& key) { testfiles::Write(key, QByteArray()); }},
        SpoiltKey{"WorldReadable", [](const QString& key) { SetMode(key, 0644); }},
        SpoiltKey{"GroupReadable", [](const QString& key) { SetMode(key, 0640); }},
        SpoiltKey{"WorldWritable", [](const QString& key) { SetMode(key, 0602); }},
        SpoiltKey{"OwnedBySomebodyElse",
                  [](const QString& key) {
                      ASSERT_EQ(chown(QFile::encodeName(key).constData(), geteuid() + 1, -1), 0);
                  }}),
    ::testing::PrintToStringParamName());

} // namespace
