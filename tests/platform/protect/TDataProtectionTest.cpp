#include "platform/protect/TDataProtection.h"

#include "platform/core/Exception.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

mode_t ModeOf(const QString& path) {
    struct stat status {};
    EXPECT_EQ(lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode;
}

void SetMode(const QString& path, mode_t mode) {
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// Sets an environment variable, or clears it when given nothing, for one scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<QByteArray>& value)
        : name(name), saved(qgetenv(name)), wasSet(qEnvironmentVariableIsSet(name)) {
        if (value) {
            qputenv(name, *value);
        } else {
            qunsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (wasSet) {
            qputenv(name, saved);
        } else {
            qunsetenv(name);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name;
    QByteArray saved;
    bool wasSet;
};

class TDataProtectionTest : public ::testing::Test {
protected:
    QString KeyPath() const { return dir.filePath("data/rpo-purge/key"); }

    QTemporaryDir dir;
    TDataProtection protection{KeyPath()};
};

TEST_F(TDataProtectionTest, RoundTripKeepsTheSecretOutOfTheText) {
    const QString secrets[] = {"", "masterkey", "пароль", "Смесь of 123 !@#=: \t",
                               QString(1000, u'ж')};
    for (const QString& secret : secrets) {
        SCOPED_TRACE(secret.left(20).toStdString());
        const QString sealed = protection.Protect(secret);
        EXPECT_TRUE(sealed.startsWith("sbx1:"));
        EXPECT_EQ(protection.Unprotect(sealed), secret);
        const QString base64 = QString::fromLatin1(secret.toUtf8().toBase64());
        for (qsizetype at = 0; at + 5 <= secret.size(); ++at) {
            EXPECT_FALSE(sealed.contains(secret.mid(at, 5))) << secret.mid(at, 5).toStdString();
        }
        if (base64.size() >= 8) {
            EXPECT_FALSE(sealed.contains(base64.left(base64.size() - 4)));
        }
    }
}

TEST_F(TDataProtectionTest, SameSecretSealsDifferentlyEachTime) {
    EXPECT_NE(protection.Protect("masterkey"), protection.Protect("masterkey"));
}

TEST_F(TDataProtectionTest, KeyIsTheOwnersAloneInAFolderOfTheOwner) {
    protection.Protect("masterkey");
    const mode_t keyMode = ModeOf(KeyPath());
    EXPECT_TRUE(S_ISREG(keyMode));
    EXPECT_EQ(keyMode & 07777, 0600u);
    EXPECT_EQ(ModeOf(QFileInfo(KeyPath()).path()) & 07777, 0700u);
    EXPECT_EQ(QFileInfo(KeyPath()).size(), 32);
    EXPECT_EQ(QDir(QFileInfo(KeyPath()).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"key"});
}

TEST_F(TDataProtectionTest, KeyIsKeptBetweenObjects) {
    const QString sealed = protection.Protect("masterkey");
    const QByteArray key = testfiles::Read(KeyPath());
    TDataProtection later(KeyPath());
    EXPECT_EQ(later.Unprotect(sealed), "masterkey");
    later.Protect("other");
    EXPECT_EQ(testfiles::Read(KeyPath()), key);
}

// A sealed text's nonce and box, and the text made from them.
QByteArray Sealed(const QString& text) {
    return QByteArray::fromBase64(text.mid(5).toLatin1());
}
QString Text(const QByteArray& sealed) {
    return "sbx1:" + QString::fromLatin1(sealed.toBase64());
}
QString FlipByte(const QString& text, qsizetype at) {
    QByteArray sealed = Sealed(text);
    sealed[at] = static_cast<char>(sealed[at] ^ 0x01);
    return Text(sealed);
}

TEST_F(TDataProtectionTest, TextNotSealedWithThisKeyGivesNothing) {
    const QString valid = protection.Protect("masterkey");
    const QString foreign = TDataProtection(dir.filePath("other/key")).Protect("masterkey");
    const std::pair<const char*, QString> cases[] = {
        {"plain password", "masterkey"},
        {"prefix only", "sbx1:"},
        {"other prefix", "sbx2:" + valid.mid(5)},
        {"prefix missing", valid.mid(5)},
        {"not base64", "sbx1:@@@@" + valid.mid(9)},
        {"padding dropped", valid.left(valid.size() - 1)},
        {"text appended", valid + "A"},
        {"non-Latin letters", "sbx1:Пароль"},
        {"shorter than nonce and tag", Text(Sealed(valid).left(39))},
        {"nonce changed", FlipByte(valid, 3)},
        {"box changed", FlipByte(valid, 30)},
        {"last byte changed", FlipByte(valid, Sealed(valid).size() - 1)},
        {"box cut short", Text(Sealed(valid).chopped(1))},
        {"another key", foreign},
    };
    ASSERT_EQ(Sealed(valid).size(), 24 + 16 + 9);
    for (const auto& [name, text] : cases) {
        EXPECT_EQ(protection.Unprotect(text), std::nullopt) << name;
    }
    EXPECT_EQ(protection.Unprotect(valid), "masterkey");
}

TEST_F(TDataProtectionTest, UnprotectNeverMakesAKey) {
    const QString foreign = TDataProtection(dir.filePath("other/key")).Protect("masterkey");
    EXPECT_EQ(protection.Unprotect(foreign), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(KeyPath()).path()));
}

TEST_F(TDataProtectionTest, OwnerOnlyReadableKeyIsUsed) {
    const QString sealed = protection.Protect("masterkey");
    SetMode(KeyPath(), 0400);
    EXPECT_EQ(protection.Unprotect(sealed), "masterkey");
}

struct UnusableKey {
    const char* name;
    std::function<void(const QString& key)> spoil;
};

// Table cases are named, and reported in failures, by their name.
void PrintTo(const UnusableKey& c, std::ostream* out) {
    *out << c.name;
}

class UnusableKeyTest : public TDataProtectionTest,
                        public ::testing::WithParamInterface<UnusableKey> {};

TEST_P(UnusableKeyTest, IsRefusedAndReplacedByTheNextProtect) {
    const QString before = protection.Protect("masterkey");
    const QByteArray oldKey = testfiles::Read(KeyPath());
    GetParam().spoil(KeyPath());

    EXPECT_EQ(protection.Unprotect(before), std::nullopt);

    const QString after = protection.Protect("новый");
    const mode_t mode = ModeOf(KeyPath());
    EXPECT_TRUE(S_ISREG(mode));
    EXPECT_EQ(mode & 07777, 0600u);
    EXPECT_NE(testfiles::Read(KeyPath()), oldKey);
    EXPECT_EQ(protection.Unprotect(after), "новый");
}

INSTANTIATE_TEST_SUITE_P(
    TDataProtection, UnusableKeyTest,
    ::testing::Values(
        UnusableKey{"ReadableByOthers", [](const QString& key) { SetMode(key, 0604); }},
        UnusableKey{"ReadableByGroup", [](const QString& key) { SetMode(key, 0640); }},
        UnusableKey{"WritableByOthers", [](const QString& key) { SetMode(key, 0602); }},
        UnusableKey{"WritableByGroup", [](const QString& key) { SetMode(key, 0620); }},
        UnusableKey{
            "CutShort",
            [](const QString& key) { testfiles::Write(key, testfiles::Read(key).left(16)); }},
        UnusableKey{"TooLong",
                    [](const QString& key) { testfiles::Write(key, testfiles::Read(key) + "x"); }},
        UnusableKey{"LinkToTheKey",
                    [](const QString& key) {
                        ASSERT_TRUE(QFile::rename(key, key + ".real"));
                        ASSERT_TRUE(QFile::link(key + ".real", key));
                    }}),
    ::testing::PrintToStringParamName());

TEST_F(TDataProtectionTest, KeyThatCannotBeMadeRaisesWithoutTheSecret) {
    testfiles::Write(dir.filePath("plain"), "not a folder");
    ASSERT_TRUE(QDir(dir.path()).mkpath("folder/key"));
    const QString places[] = {dir.filePath("plain/key"), dir.filePath("folder/key"),
                              "/proc/rpo-purge/key"};
    for (const QString& place : places) {
        SCOPED_TRACE(place.toStdString());
        TDataProtection unusable(place);
        try {
            unusable.Protect("masterkey");
            ADD_FAILURE() << "no error";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message, "Не удалось создать ключ защиты пароля " + place);
        }
        EXPECT_EQ(unusable.Unprotect(protection.Protect("x")), std::nullopt);
    }
    EXPECT_TRUE(QFileInfo(dir.filePath("folder/key")).isDir());
    EXPECT_EQ(QDir(dir.filePath("folder")).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(TDataProtectionTest, DefaultKeyIsInTheUsersDataFolder) {
    const QString home = dir.filePath("home");
    const ScopedVariable homeVariable("HOME", QFile::encodeName(home));
    const std::pair<std::optional<QByteArray>, QString> cases[] = {
        {QFile::encodeName(dir.filePath("xdg")), dir.filePath("xdg/rpo-purge/key")},
        {QFile::encodeName(dir.filePath("xdg/")), dir.filePath("xdg/rpo-purge/key")},
        {QByteArray("relative/data"), home + "/.local/share/rpo-purge/key"},
        {QByteArray(""), home + "/.local/share/rpo-purge/key"},
        {std::nullopt, home + "/.local/share/rpo-purge/key"},
    };
    for (const auto& [dataHome, expected] : cases) {
        SCOPED_TRACE(dataHome.value_or("(unset)").toStdString());
        const ScopedVariable dataHomeVariable("XDG_DATA_HOME", dataHome);
        EXPECT_EQ(TDataProtection::DefaultKeyFile(), expected);
    }
}

TEST_F(TDataProtectionTest, DefaultObjectUsesTheDefaultKey) {
    const ScopedVariable dataHome("XDG_DATA_HOME", QFile::encodeName(dir.filePath("xdg")));
    const QString sealed = TDataProtection().Protect("masterkey");
    EXPECT_TRUE(QFileInfo(dir.filePath("xdg/rpo-purge/key")).isFile());
    EXPECT_EQ(TDataProtection(dir.filePath("xdg/rpo-purge/key")).Unprotect(sealed), "masterkey");
}

} // namespace
