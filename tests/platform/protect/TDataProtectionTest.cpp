/*
 * Seals passwords into text under a key file and opens them again, with each case working in its
 * own temporary directory. Most cases call Protect first, because that call creates the key file,
 * then change the key, its rights or the sealed text. They compare the value or the exact message
 * that comes back, and often what is left on disk. Two parameterized suites share the fixture:
 * keys with rights too wide are used and corrected, unusable keys are refused and left as they
 * are.
 */
#include "platform/protect/TDataProtection.h"

#include "platform/core/Exception.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// lstat does not follow links, so a symbolic link is reported as a link and not as the file it
// points to. The status starts zeroed, which keeps the return value defined after a failed call.
mode_t ModeOf(const QString& path) {
    struct stat status {};
    EXPECT_EQ(lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode;
}

// What stands at a path: a regular file by its bytes, anything else by its kind.
QByteArray Snapshot(const QString& path) {
    const mode_t mode = ModeOf(path);
    if (S_ISLNK(mode)) {
        return "link to " + QFile::encodeName(QFile::symLinkTarget(path));
    }
    // Opening a pipe that has no writer can block, and a folder has no bytes to read, so for these
    // the mode in octal is the snapshot.
    return S_ISREG(mode) ? testfiles::Read(path) : QByteArray::number(mode, 8);
}

// A failed ASSERT leaves only this function: the caller carries on with the failure recorded.
void SetMode(const QString& path, mode_t mode) {
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// Sets an environment variable, or clears it when given nothing, for one scope.
class ScopedVariable {
public:
    // Both the old value and whether there was one are taken before the body changes the variable.
    // qgetenv returns an empty array for an unset variable as well as for an empty one, so wasSet
    // is what tells them apart.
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
    // A copy would restore the variable a second time, at the end of its own scope.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass string
    // literals.
    const char* name;
    QByteArray saved;
    bool wasSet;
};

class TDataProtectionTest : public ::testing::Test {
protected:
    // Neither data nor rpo-purge exists at first, so the first Protect has to make the folders as
    // well as the key.
    QString KeyPath() const { return dir.filePath("data/rpo-purge/key"); }

    // Must stay declared before protection, whose initialiser calls KeyPath() and so reads dir.
    QTemporaryDir dir;
    TDataProtection protection{KeyPath()};
};

TEST_F(TDataProtectionTest, RoundTripKeepsTheSecretOutOfTheText) {
    // Covers an empty secret, plain ASCII, Cyrillic, a mix with a tab, and 1000 letters that take
    // 2000 bytes in UTF-8.
    const QString secrets[] = {"", "masterkey", "пароль", "Смесь of 123 !@#=: \t",
                               QString(1000, u'ж')};
    for (const QString& secret : secrets) {
        SCOPED_TRACE(secret.left(20).toStdString());
        const QString sealed = protection.Protect(secret);
        EXPECT_TRUE(sealed.startsWith("sbx1:"));
        EXPECT_EQ(protection.Unprotect(sealed), secret);
        const QString base64 = QString::fromLatin1(secret.toUtf8().toBase64());
        // No five characters in a row may show through: "masterkey" gives five pieces, "maste" to
        // "erkey". Secrets shorter than five characters skip the loop.
        for (qsizetype at = 0; at + 5 <= secret.size(); ++at) {
            EXPECT_FALSE(sealed.contains(secret.mid(at, 5))) << secret.mid(at, 5).toStdString();
        }
        // The last four base64 characters depend on where the text ends, so only those before them
        // are looked for: 8 of the 12 for "masterkey". The size check leaves at least four, since
        // an empty string is found in any text.
        if (base64.size() >= 8) {
            EXPECT_FALSE(sealed.contains(base64.left(base64.size() - 4)));
        }
    }
}

// Both calls use the same object and key, so the difference has to come from the sealing itself.
TEST_F(TDataProtectionTest, SameSecretSealsDifferentlyEachTime) {
    EXPECT_NE(protection.Protect("masterkey"), protection.Protect("masterkey"));
}

TEST_F(TDataProtectionTest, KeyIsTheOwnersAloneInAFolderOfTheOwner) {
    protection.Protect("masterkey");
    // The mask 07777 keeps the set-user-ID, set-group-ID and sticky bits beside the ordinary
    // rights, so a stray one fails the comparison too.
    const mode_t keyMode = ModeOf(KeyPath());
    EXPECT_TRUE(S_ISREG(keyMode));
    EXPECT_EQ(keyMode & 07777, 0600u);
    EXPECT_EQ(ModeOf(QFileInfo(KeyPath()).path()) & 07777, 0700u);
    EXPECT_EQ(QFileInfo(KeyPath()).size(), 32);
    // Hidden files are listed as well, so a temporary file left over from making the key would
    // show up.
    EXPECT_EQ(QDir(QFileInfo(KeyPath()).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"key"});
}

TEST_F(TDataProtectionTest, KeyIsKeptBetweenObjects) {
    const QString sealed = protection.Protect("masterkey");
    const QByteArray key = testfiles::Read(KeyPath());
    TDataProtection later(KeyPath());
    EXPECT_EQ(later.Unprotect(sealed), "masterkey");
    // Protect is the call that can create a key, so it is the one to try against a key that
    // already exists.
    later.Protect("other");
    EXPECT_EQ(testfiles::Read(KeyPath()), key);
}

// A sealed text's nonce and box, and the text made from them.
QByteArray Sealed(const QString& text) {
    // Skips the five characters of "sbx1:" without checking them. Qt's default decoding passes
    // over invalid characters, so this is meant for text in the form Protect returns.
    return QByteArray::fromBase64(text.mid(5).toLatin1());
}
QString Text(const QByteArray& sealed) {
    return "sbx1:" + QString::fromLatin1(sealed.toBase64());
}
// Flips one bit and encodes again, so the base64 stays well formed and only the content is wrong.
// The index counts decoded bytes and must lie within them.
QString FlipByte(const QString& text, qsizetype at) {
    QByteArray sealed = Sealed(text);
    sealed[at] = static_cast<char>(sealed[at] ^ 0x01);
    return Text(sealed);
}

// The message Unprotect raises for a text that does not open with the key at `key`.
QString DoesNotOpen(const QString& key) {
    return "Пароль не открывается ключом " + key + ": он защищён другим ключом или повреждён.";
}

// Turns a raised message into a value that can be compared. Exceptions of other types pass through
// and fail the test.
QString RaisedBy(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& error) {
        return error.Message;
    }
    return "(no error)";
}

TEST_F(TDataProtectionTest, TextNotSealedWithThisKeyDoesNotOpen) {
    const QString valid = protection.Protect("masterkey");
    // The same password under a different key file, so the key is the only reason for it not to
    // open.
    const QString foreign = TDataProtection(dir.filePath("other/key")).Protect("masterkey");
    // The nonce takes bytes 0 to 23, so byte 3 lies in it and byte 30 in the box; 39 bytes are one
    // fewer than nonce and tag need. The 49 bytes of the valid text encode to 68 characters ending
    // in "==", so dropping the last one leaves the padding incomplete.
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
    // The offsets in the table rest on this layout: 24 bytes of nonce, 16 of tag and the 9 of
    // "masterkey". If it changes, the cases must change with it.
    ASSERT_EQ(Sealed(valid).size(), 24 + 16 + 9);
    for (const auto& [name, text] : cases) {
        EXPECT_EQ(RaisedBy([&, &text = text] { protection.Unprotect(text); }),
                  DoesNotOpen(KeyPath()))
            << name;
    }
    // The same object still opens the valid text after all the refusals, so a failed call does not
    // spoil later ones.
    EXPECT_EQ(protection.Unprotect(valid), "masterkey");
    EXPECT_TRUE(TDataProtection::IsSealed(valid));
    EXPECT_FALSE(TDataProtection::IsSealed("masterkey"));
}

TEST_F(TDataProtectionTest, UnprotectNeverMakesAKey) {
    // A properly sealed text, so the refusal is put down to the missing key file and not to the
    // format.
    const QString foreign = TDataProtection(dir.filePath("other/key")).Protect("masterkey");
    EXPECT_EQ(RaisedBy([&] { protection.Unprotect(foreign); }),
              "Нет файла ключа защиты пароля " + KeyPath() + ".");
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(KeyPath()).path()));
}

TEST_F(TDataProtectionTest, OwnerOnlyReadableKeyIsUsed) {
    const QString sealed = protection.Protect("masterkey");
    // Narrower than the usual 0600 but open to nobody else, so the key is used with no correction
    // and no notice.
    SetMode(KeyPath(), 0400);
    EXPECT_EQ(protection.Unprotect(sealed), "masterkey");
    EXPECT_EQ(ModeOf(KeyPath()) & 07777, 0400u);
    EXPECT_TRUE(protection.Notices().isEmpty());
}

// Rights that let others at the key: the key is still the one everything was sealed with.
struct OpenRights {
    const char* name;
    mode_t key;
    mode_t folder;
};

// PrintToStringParamName makes the test names from this output, so each name must be unique in its
// suite and hold only letters, digits and underscores.
void PrintTo(const OpenRights& c, std::ostream* out) {
    *out << c.name;
}

class OpenKeyTest : public TDataProtectionTest, public ::testing::WithParamInterface<OpenRights> {};

TEST_P(OpenKeyTest, IsUsedAndPutBackToTheOwnersAloneSayingSoOnce) {
    // Sealed before the rights are widened, so opening it afterwards shows that the key was kept.
    const QString before = protection.Protect("masterkey");
    const QByteArray key = testfiles::Read(KeyPath());
    const QString folder = QFileInfo(KeyPath()).path();
    SetMode(KeyPath(), GetParam().key);
    SetMode(folder, GetParam().folder);

    // Three calls on this new object follow, yet exactly one notice is expected.
    TDataProtection later(KeyPath());
    EXPECT_EQ(later.Unprotect(before), "masterkey");
    const QString after = later.Protect("новый");
    EXPECT_EQ(later.Unprotect(after), "новый");
    EXPECT_EQ(later.Notices(),
              QStringList{"Файл ключа защиты пароля " + KeyPath() +
                          " могли читать другие пользователи. Права исправлены: теперь ключ и "
                          "его папка доступны только вам."});
    EXPECT_EQ(ModeOf(KeyPath()), S_IFREG | 0600);
    EXPECT_EQ(ModeOf(folder), S_IFDIR | 0700);
    EXPECT_EQ(testfiles::Read(KeyPath()), key);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"key"});
}

// Two cases leave the folder at 0700, so there the key's own rights alone must lead to the
// correction.
INSTANTIATE_TEST_SUITE_P(TDataProtection, OpenKeyTest,
                         ::testing::Values(OpenRights{"ReadableByAll", 0644, 0755},
                                           OpenRights{"ReadableByOthers", 0604, 0700},
                                           OpenRights{"ReadableByGroup", 0640, 0750},
                                           OpenRights{"WritableByOthers", 0602, 0777},
                                           OpenRights{"WritableByGroup", 0620, 0700}),
                         ::testing::PrintToStringParamName());

TEST_F(TDataProtectionTest, KeyOfAnotherOwnerIsUsedAndTheUserToldItStaysOpen) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can give the key away";
    }
    const QString sealed = protection.Protect("masterkey");
    // The group argument -1 leaves the group unchanged. The process is still root, so it can go on
    // reading a key that now belongs to someone else.
    ASSERT_EQ(chown(QFile::encodeName(KeyPath()).constData(), geteuid() + 1, -1), 0);
    SetMode(KeyPath(), 0644);

    TDataProtection later(KeyPath());
    EXPECT_EQ(later.Unprotect(sealed), "masterkey");
    // Repeated so that a notice given on every call would appear twice in the list below.
    EXPECT_EQ(later.Unprotect(sealed), "masterkey");
    const QString folder = QFileInfo(KeyPath()).path();
    EXPECT_EQ(later.Notices(),
              QStringList{"Файл ключа защиты пароля " + KeyPath() +
                          " доступен другим пользователям, и исправить права не удалось (он "
                          "принадлежит другому пользователю). Сделайте ключ и его папку "
                          "доступными только себе: chmod 600 " +
                          KeyPath() + "; chmod 700 " + folder});
}

struct UnusableKey {
    const char* name;
    // Receives the path of a good key and turns what stands there into the unusable one.
    std::function<void(const QString& key)> spoil;
    const char* why;
};

// Table cases are named, and reported in failures, by their name.
void PrintTo(const UnusableKey& c, std::ostream* out) {
    *out << c.name;
}

class UnusableKeyTest : public TDataProtectionTest,
                        public ::testing::WithParamInterface<UnusableKey> {};

TEST_P(UnusableKeyTest, IsRefusedAndNeverReplaced) {
    const QString before = protection.Protect("masterkey");
    GetParam().spoil(KeyPath());
    // Taken after the spoiling, so the later comparison shows whether the two refused calls
    // changed anything.
    const QByteArray spoilt = Snapshot(KeyPath());
    const QString raised = "Файл ключа защиты пароля " + KeyPath() + " не годится (" +
                           GetParam().why +
                           "). Удалите или переименуйте его, и при сохранении пароля будет "
                           "создан новый ключ.";

    EXPECT_EQ(RaisedBy([&] { protection.Unprotect(before); }), raised);
    EXPECT_EQ(RaisedBy([&] { protection.Protect("новый"); }), raised);
    EXPECT_EQ(Snapshot(KeyPath()), spoilt);
    // The filter keeps names that contain a dot, as leftover temporary files might. "key" and the
    // "key-real" of the link case have none, so they do not count.
    EXPECT_EQ(QDir(QFileInfo(KeyPath()).path())
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                  .filter(QStringLiteral(".")),
              QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    TDataProtection, UnusableKeyTest,
    ::testing::Values(
        UnusableKey{"CutShort",
                    [](const QString& key) { testfiles::Write(key, testfiles::Read(key).left(3)); },
                    "размер файла — 3, а должен быть 32 байта"},
        UnusableKey{"Empty", [](const QString& key) { testfiles::Write(key, QByteArray()); },
                    "размер файла — 0, а должен быть 32 байта"},
        UnusableKey{"TooLong",
                    [](const QString& key) { testfiles::Write(key, testfiles::Read(key) + "x"); },
                    "размер файла — 33, а должен быть 32 байта"},
        UnusableKey{"LinkToTheKey",
                    [](const QString& key) {
                        // The link leads to a good key of the right size, so it is refused for
                        // being a link and not for its content.
                        ASSERT_TRUE(QFile::rename(key, key + "-real"));
                        ASSERT_TRUE(QFile::link(key + "-real", key));
                    },
                    "это символическая ссылка"},
        UnusableKey{"Folder",
                    [](const QString& key) {
                        ASSERT_TRUE(QFile::remove(key));
                        ASSERT_TRUE(QDir().mkpath(key));
                    },
                    "это не обычный файл"},
        UnusableKey{"Pipe",
                    [](const QString& key) {
                        // An ordinary open for reading would wait here for a writer that never
                        // comes, so the kind of file has to be found out without one.
                        ASSERT_TRUE(QFile::remove(key));
                        ASSERT_EQ(mkfifo(QFile::encodeName(key).constData(), 0600), 0);
                    },
                    "это не обычный файл"}),
    ::testing::PrintToStringParamName());

TEST_F(TDataProtectionTest, KeyOfAnotherInstallOpensNothingSealedBeforeAndIsKept) {
    const QString before = protection.Protect("masterkey");
    const QString other = dir.filePath("other/key");
    TDataProtection(other).Protect("x");
    // The file remains a well-formed key, so it is accepted; only texts sealed with the earlier
    // bytes stop opening.
    testfiles::Write(KeyPath(), testfiles::Read(other));
    const QByteArray key = testfiles::Read(KeyPath());

    EXPECT_EQ(RaisedBy([&] { protection.Unprotect(before); }), DoesNotOpen(KeyPath()));
    const QString after = protection.Protect("новый");
    // The other file's key opens this text, so the existing object sealed with the bytes now on
    // disk and not with the key it used first.
    EXPECT_EQ(TDataProtection(other).Unprotect(after), "новый");
    EXPECT_EQ(testfiles::Read(KeyPath()), key);
}

TEST_F(TDataProtectionTest, KeyThatCannotBeMadeRaisesWithoutTheSecret) {
    testfiles::Write(dir.filePath("plain"), "not a folder");
    // A path through a regular file, and a folder under /proc, cannot be made even by root, so the
    // result does not depend on who runs the test.
    const QString places[] = {dir.filePath("plain/key"), "/proc/rpo-purge/key"};
    for (const QString& place : places) {
        SCOPED_TRACE(place.toStdString());
        TDataProtection unusable(place);
        // The message is compared whole, which leaves no room for the password in it.
        EXPECT_EQ(RaisedBy([&] { unusable.Protect("masterkey"); }),
                  "Не удалось создать ключ защиты пароля " + place);
        EXPECT_EQ(RaisedBy([&] { unusable.Unprotect(protection.Protect("x")); }),
                  "Нет файла ключа защиты пароля " + place + ".");
    }
}

TEST_F(TDataProtectionTest, DefaultKeyIsInTheUsersDataFolder) {
    const QString home = dir.filePath("home");
    const ScopedVariable homeVariable("HOME", QFile::encodeName(home));
    // A trailing slash must not double the separator. A relative or empty value is treated like an
    // unset one and falls back to the folder under HOME.
    const std::pair<std::optional<QByteArray>, QString> cases[] = {
        {QFile::encodeName(dir.filePath("xdg")), dir.filePath("xdg/rpo-purge/key")},
        {QFile::encodeName(dir.filePath("xdg/")), dir.filePath("xdg/rpo-purge/key")},
        {QByteArray("relative/data"), home + "/.local/share/rpo-purge/key"},
        {QByteArray(""), home + "/.local/share/rpo-purge/key"},
        {std::nullopt, home + "/.local/share/rpo-purge/key"},
    };
    for (const auto& [dataHome, expected] : cases) {
        SCOPED_TRACE(dataHome.value_or("(unset)").toStdString());
        // Restored at the end of each pass, before the next case sets its own value.
        const ScopedVariable dataHomeVariable("XDG_DATA_HOME", dataHome);
        EXPECT_EQ(TDataProtection::DefaultKeyFile(), expected);
    }
}

TEST_F(TDataProtectionTest, DefaultObjectUsesTheDefaultKey) {
    // Moves the default location into the temporary directory, so the test leaves the real user's
    // key alone.
    const ScopedVariable dataHome("XDG_DATA_HOME", QFile::encodeName(dir.filePath("xdg")));
    const QString sealed = TDataProtection().Protect("masterkey");
    EXPECT_TRUE(QFileInfo(dir.filePath("xdg/rpo-purge/key")).isFile());
    EXPECT_EQ(TDataProtection(dir.filePath("xdg/rpo-purge/key")).Unprotect(sealed), "masterkey");
}

} // namespace
