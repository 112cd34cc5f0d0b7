/*
 * Loads the user's secret key from its file, or makes one and puts it there. Reading opens the
 * file once and makes its checks on that descriptor, so the file checked is the file read; rights
 * that are too wide are narrowed only after a whole key has been read. Making writes a random key
 * to a temporary file beside the target, syncs it, links it to the final name and reads the key
 * back from there. Runs that race to make a key thus end up holding the one that was linked first.
 */
#include "platform/protect/KeyFile.h"

#include "platform/core/Exception.h"
#include "platform/core/FileDescriptor.h"
#include "platform/core/HomeOwner.h"
#include "platform/protect/SecretKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr mode_t ownerOnlyFile = 0600;
constexpr mode_t ownerOnlyFolder = 0700;
// A mask: 0640 leaves 040 and counts as open to others, 0600 leaves 0.
constexpr mode_t groupOrOtherRights = 077;

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

Exception CannotWrite(const QString& path) {
    return Exception(QStringLiteral("Не удалось создать ключ защиты пароля ") + path);
}

Exception CannotRead(const QString& path, int error) {
    return Exception(QStringLiteral("Не удалось прочитать файл ключа защиты пароля %1: %2.")
                         .arg(path, SystemError(error)));
}

// The file stays where it is: only its owner may decide that what was sealed with it is lost.
Exception NotAKey(const QString& path, const QString& why) {
    return Exception(QStringLiteral("Файл ключа защиты пароля %1 не годится (%2). Удалите или "
                                    "переименуйте его, и при сохранении пароля будет создан "
                                    "новый ключ.")
                         .arg(path, why));
}

// A short write counts as failure. The sync comes before the file gets its final name; otherwise a
// crash could leave that name on an empty file, which Read would refuse for its size.
bool WriteAndSync(int descriptor, const SecretKey& key) {
    return write(descriptor, key.Data(), SecretKey::Size) ==
               static_cast<ssize_t>(SecretKey::Size) &&
           fsync(descriptor) == 0;
}

// So that a key just made outlives a crash as surely as the settings sealed with it.
void SyncFolder(const QString& folder) {
    const int descriptor =
        open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure here is passed over: the key is already in place and usable.
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
}

// The mode alone is not enough: a 0600 file of another user can be read and changed by that user.
bool IsPrivate(const struct stat& status) {
    return (status.st_mode & groupOrOtherRights) == 0 && status.st_uid == geteuid();
}

void AddOnce(QStringList& notices, const QString& notice) {
    if (!notices.contains(notice)) {
        notices.append(notice);
    }
}
} // namespace

KeyFile::KeyFile(QString path) : path(std::move(path)) {}

bool KeyFile::Read(SecretKey& key, QStringList& notices) const {
    // A link is not followed: it could point the key at a file somebody else controls. A pipe
    // put there must not hold the program up.
    const int opened =
        open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    // No file, or no folder on the way to it, means no key yet. Other errors throw, so a key that
    // is there but cannot be opened is not taken for a missing one.
    if (opened < 0 && (errno == ENOENT || errno == ENOTDIR)) {
        return false;
    }
    // ELOOP is what O_NOFOLLOW gives when the last name in the path is a link.
    if (opened < 0) {
        throw errno == ELOOP ? NotAKey(path, QStringLiteral("это символическая ссылка"))
                             : CannotRead(path, errno);
    }
    const FileDescriptor descriptor(opened);
    struct stat status {};
    if (fstat(descriptor.Value(), &status) != 0) {
        throw CannotRead(path, errno);
    }
    // A folder or a pipe also opens with these flags, so the kind is checked before anything is
    // read.
    if (!S_ISREG(status.st_mode)) {
        throw NotAKey(path, QStringLiteral("это не обычный файл"));
    }
    // Without this a longer file would pass, its first 32 bytes taken as the key.
    if (status.st_size != static_cast<off_t>(SecretKey::Size)) {
        throw NotAKey(path, QStringLiteral("размер файла — %1, а должен быть %2 байта")
                                .arg(status.st_size)
                                .arg(SecretKey::Size));
    }
    const ssize_t read = ::read(descriptor.Value(), key.Data(), SecretKey::Size);
    if (read < 0) {
        throw CannotRead(path, errno);
    }
    if (read != static_cast<ssize_t>(SecretKey::Size)) {
        throw NotAKey(path, QStringLiteral("он прочитан не целиком"));
    }
    // Reached only with a whole key in hand, so a file refused above keeps its rights. The key is
    // used even when the rights cannot be mended; the notice tells the user.
    if (!IsPrivate(status)) {
        MakePrivate(descriptor.Value(), notices);
    }
    return true;
}

// Judges by the status read back, not by the success of chmod alone.
void KeyFile::MakePrivate(int descriptor, QStringList& notices) const {
    const QString folder = QFileInfo(path).absolutePath();
    QString failure;
    struct stat status {};
    // The first call that fails ends the chain, so errno is still its own. The status is filled
    // only when all three succeed.
    if (fchmod(descriptor, ownerOnlyFile) != 0 ||
        chmod(QFile::encodeName(folder).constData(), ownerOnlyFolder) != 0 ||
        fstat(descriptor, &status) != 0) {
        failure = SystemError(errno);
    } else if (status.st_uid != geteuid()) {
        failure = QStringLiteral("он принадлежит другому пользователю");
    } else if (!IsPrivate(status)) {
        // Some file systems accept chmod and change nothing.
        failure = QStringLiteral("файловая система не хранит права");
    }
    AddOnce(notices,
            failure.isEmpty()
                ? QStringLiteral("Файл ключа защиты пароля %1 могли читать другие пользователи. "
                                 "Права исправлены: теперь ключ и его папка доступны только "
                                 "вам.")
                      .arg(path)
                : QStringLiteral("Файл ключа защиты пароля %1 доступен другим пользователям, и "
                                 "исправить права не удалось (%2). Сделайте ключ и его папку "
                                 "доступными только себе: chmod 600 %1; chmod 700 %3")
                      .arg(path, failure, folder));
}

void KeyFile::Create(SecretKey& key, QStringList& notices) const {
    const QString owner = HomeOwner::OtherUser(QFileInfo(path).absolutePath());
    if (!owner.isEmpty()) {
        throw Exception(QStringLiteral("Ключ защиты пароля не создан: папка %1 принадлежит "
                                       "пользователю %2, а программа запущена от имени %3.")
                            .arg(QFileInfo(path).absolutePath(), owner, HomeOwner::ThisUser()));
    }
    // The folder must exist first: the temporary file goes into it, and link(2) works only within
    // one file system.
    MakeFolder();
    key.Generate();
    // mkostemp makes the file with mode 0600 before a byte of the key is in it.
    QByteArray temporary = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
    // The Xs are replaced in the buffer itself, which from here on holds the real name for link
    // and unlink.
    const int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) {
        throw CannotWrite(path);
    }
    const bool written = WriteAndSync(descriptor, key);
    // close stands first so that the descriptor is closed after a failed write too; it may also
    // report a late write error.
    if (close(descriptor) != 0 || !written) {
        unlink(temporary.constData());
        throw CannotWrite(path);
    }
    PutInPlace(temporary);
    // The winner of a race, or whoever made a key meanwhile, made the key to use.
    if (!Read(key, notices)) {
        throw CannotWrite(path);
    }
}

void KeyFile::PutInPlace(const QByteArray& finished) const {
    // Unlike rename(2), link(2) never takes the place of a file that is there, and what it puts
    // in place is already whole.
    const bool linked = link(finished.constData(), QFile::encodeName(path).constData()) == 0;
    // Kept before unlink, which may change errno. EEXIST is no failure here: another run's key is
    // there, and Create reads it.
    const int error = errno;
    unlink(finished.constData());
    if (!linked && error != EEXIST) {
        throw CannotWrite(path);
    }
    SyncFolder(QFileInfo(path).absolutePath());
}

// mkpath makes only the parents. For /a/b/key, it makes /a, and mkdir makes /a/b with 0700 from
// the start. EEXIST means another run was quicker.
void KeyFile::MakeFolder() const {
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (folder.isDir()) {
        return;
    }
    if (!QDir().mkpath(folder.absolutePath()) ||
        (mkdir(QFile::encodeName(folder.absoluteFilePath()).constData(), ownerOnlyFolder) != 0 &&
         errno != EEXIST)) {
        throw CannotWrite(path);
    }
}
