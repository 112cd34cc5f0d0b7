/*
 * Lets one process at a time hold a database's lock, and lets objects within that process share
 * it. The database's name is reduced to a key, whose digest names the lock file; the first object
 * for that file opens and locks it, later ones only raise a count, and the last to go removes the
 * file and closes it. A mutex covers both the taking and the letting go, so the map and the locks
 * agree between threads.
 */
#include "purge/PurgeLock.h"

#include "platform/core/Exception.h"
#include "platform/core/HomeOwner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One open, locked file and the number of PurgeLock objects that share it; the descriptor stays
// open until that number reaches 0.
struct Held {
    int descriptor;
    int holders;
};

// The locks this process holds, by file: flock(2) would refuse a second descriptor of the
// same process as it refuses another process.
std::mutex heldGuard;
// Read and changed only with heldGuard taken.
std::map<QString, Held> held;

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

Exception CannotLock(const QString& path, int error) {
    return Exception(
        QStringLiteral("Не удалось открыть файл блокировки %1: %2.").arg(path, SystemError(error)));
}

Exception AlreadyRunning(qint64 holder) {
    const QString who = holder > 0
                            ? QStringLiteral("другой запуск программы (процесс %1)").arg(holder)
                            : QStringLiteral("другой запуск программы");
    return Exception(QStringLiteral("Удаление из этой базы данных уже идёт: его ведёт %1, в окне "
                                    "или из командной строки.\nДождитесь его окончания и "
                                    "повторите.")
                         .arg(who));
}

// A local path names its file however it is spelt; a server's path is the server's business.
QString DatabaseKey(const QString& database) {
    // "host:/data/a.fdb" is kept as written, while "/data/a:b.fdb" is a local path despite its
    // colon.
    if (database.contains(QLatin1Char(':')) && !database.startsWith(QLatin1Char('/')))
        return database;
    const QFileInfo file(database);
    // The canonical path resolves symbolic links, so two spellings of one file share a lock; it is
    // empty for a file that does not exist, hence the cleaned absolute path.
    return file.exists() ? file.canonicalFilePath() : QDir::cleanPath(file.absoluteFilePath());
}

QString LockFileOf(const QString& database) {
    // The digest gives a name of fixed length with no slashes, whatever the path holds.
    const QByteArray digest =
        QCryptographicHash::hash(DatabaseKey(database).toUtf8(), QCryptographicHash::Sha256);
    return PurgeLock::DefaultFolder() + QStringLiteral("/purge-") +
           QString::fromLatin1(digest.toHex()) + QStringLiteral(".lock");
}

void MakeFolder(const QString& folder) {
    if (QFileInfo(folder).isDir())
        return;
    constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // Only the last folder gets the owner-only permissions; its parents are made with the default
    // ones.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    QDir().mkdir(folder, ownerOnly);
    // Another run may have made it meanwhile.
    if (!QFileInfo(folder).isDir())
        throw Exception(QStringLiteral("Не удалось создать папку блокировки %1.").arg(folder));
}

// The process that holds the lock, as it wrote itself into the file; 0 when not known.
qint64 HolderOf(int descriptor) {
    // An empty or unreadable file gives 0, as does text that is no number, so a holder that has
    // not yet written itself is reported without a process number.
    char text[32] = {};
    const ssize_t length = pread(descriptor, text, sizeof text - 1, 0);
    return length > 0 ? QByteArray(text, static_cast<int>(length)).trimmed().toLongLong() : 0;
}

// Compares device and inode, so a path that is gone or now names a new file gives false.
bool StillNamedBy(int descriptor, const QByteArray& path) {
    struct stat opened {};
    struct stat named {};
    return fstat(descriptor, &opened) == 0 && stat(path.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

void WriteHolder(int descriptor) {
    const QByteArray pid = QByteArray::number(static_cast<qint64>(getpid())) + '\n';
    // Emptied first, or "99" written over "12345" would leave old digits behind. A failed write is
    // let pass: the number only serves the message, and flock does the locking.
    if (ftruncate(descriptor, 0) == 0) [[maybe_unused]]
        const auto written = pwrite(descriptor, pid.constData(), pid.size(), 0);
}

// A holder removes its file before it lets go, so a file locked after it was removed is no
// longer the lock: the next opening makes the new one.
int TakeLock(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    for (;;) {
        // O_CLOEXEC keeps a program started from here from inheriting the descriptor, and with it
        // the lock; O_NOFOLLOW refuses a symbolic link in the file's place.
        const int descriptor =
            open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
        if (descriptor < 0)
            throw CannotLock(path, errno);
        if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            // Saved before reading the holder and closing, which may change errno.
            const int error = errno;
            const qint64 holder = HolderOf(descriptor);
            close(descriptor);
            if (error == EWOULDBLOCK)
                throw AlreadyRunning(holder);
            throw CannotLock(path, error);
        }
        // Checked only once locked: the former holder may have removed the file between the
        // opening and the locking here.
        if (StillNamedBy(descriptor, name)) {
            WriteHolder(descriptor);
            return descriptor;
        }
        close(descriptor);
    }
}

} // namespace

PurgeLock::PurgeLock(const QString& database) : file(LockFileOf(database)) {
    const std::scoped_lock lock(heldGuard);
    const auto found = held.find(file);
    if (found != held.end()) {
        ++found->second.holders;
        return;
    }
    MakeFolder(DefaultFolder());
    // If TakeLock throws, nothing enters the map, and no destructor runs for the unfinished
    // object.
    held.emplace(file, Held{TakeLock(file), 1});
}

PurgeLock::~PurgeLock() {
    const std::scoped_lock lock(heldGuard);
    const auto found = held.find(file);
    if (--found->second.holders > 0)
        return;
    // Removed while still locked. Closed first, the file could be locked by another run and then
    // lose its name here, letting a third run lock a new file beside it.
    unlink(QFile::encodeName(file).constData());
    close(found->second.descriptor);
    held.erase(found);
}

QString PurgeLock::DefaultFolder() {
    const QString stateHome = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset or relative XDG_STATE_HOME is passed over for the folder under the home.
    const QString folder = QDir::cleanPath(
        (QDir::isAbsolutePath(stateHome) ? stateHome
                                         : QDir::homePath() + QStringLiteral("/.local/state")) +
        QStringLiteral("/rpo-purge"));
    if (HomeOwner::OtherUser(folder).isEmpty())
        return folder;
    return HomeOwner::OwnHome() + QStringLiteral("/.local/state/rpo-purge");
}
