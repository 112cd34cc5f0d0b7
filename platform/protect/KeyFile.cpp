#include "platform/protect/KeyFile.h"

#include "platform/core/Exception.h"
#include "platform/protect/SecretKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr mode_t ownerOnlyFolder = 0700;
constexpr mode_t groupOrOtherRights = 077;

Exception CannotWrite(const QString& path) {
    return Exception(QStringLiteral("Не удалось создать ключ защиты пароля ") + path);
}

bool IsPrivateKeyFile(const struct stat& status) {
    return S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
           (status.st_mode & groupOrOtherRights) == 0 &&
           status.st_size == static_cast<off_t>(SecretKey::Size);
}

bool ReadPrivateKey(int descriptor, SecretKey& key) {
    struct stat status {};
    return fstat(descriptor, &status) == 0 && IsPrivateKeyFile(status) &&
           read(descriptor, key.Data(), SecretKey::Size) == static_cast<ssize_t>(SecretKey::Size);
}

bool WriteAndSync(int descriptor, const SecretKey& key) {
    return write(descriptor, key.Data(), SecretKey::Size) ==
               static_cast<ssize_t>(SecretKey::Size) &&
           fsync(descriptor) == 0;
}
} // namespace

KeyFile::KeyFile(QString path) : path(std::move(path)) {}

bool KeyFile::Read(SecretKey& key) const {
    // A link is not followed: it could point the key at a file somebody else controls.
    const int descriptor =
        open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    const bool read = ReadPrivateKey(descriptor, key);
    close(descriptor);
    return read;
}

void KeyFile::Write(const SecretKey& key) const {
    MakeFolder();
    // mkostemp makes the file with mode 0600 before a byte of the key is in it.
    QByteArray temporary = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
    const int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) {
        throw CannotWrite(path);
    }
    const bool written = WriteAndSync(descriptor, key);
    if (close(descriptor) != 0 || !written ||
        rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        unlink(temporary.constData());
        throw CannotWrite(path);
    }
}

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
