#include "platform/ibx/EngineLockFolder.h"

#include "platform/ibx/EngineServerMode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// This user's, and closed to everyone else. A link is not followed: what another user put in
// /tmp under the name is never taken.
bool IsUsersAlone(const QByteArray& name, int (*look)(const char*, struct stat*)) {
    struct stat status {};
    // The mask 077 covers group and others: 0700 passes, 0750 does not.
    return look(name.constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == geteuid() && (status.st_mode & 077) == 0;
}

// This user's, and nobody else may add to it or replace what is in it.
bool IsUsersOwn(const QString& path) {
    struct stat status {};
    return stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == geteuid() && (status.st_mode & 022) == 0;
}

// Made where missing.
bool MakePrivateFolder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // An existing name goes on to the check below, which refuses a file or a link.
    if (mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return IsUsersAlone(name, lstat);
}

// Made where missing, and only in a folder that is the user's own: a home that belongs to
// another user, as under sudo -E, gets nothing.
bool MakeOwnFolder(const QString& path) {
    if (IsUsersOwn(path))
        return true;
    if (!IsUsersOwn(QFileInfo(path).path()))
        return false;
    const bool made = mkdir(QFile::encodeName(path).constData(), 0700) == 0 || errno == EEXIST;
    return made && IsUsersOwn(path);
}

// The folders below `root`, each made private where missing; empty where one cannot be had.
QString InPrivateFolders(const QString& root, std::initializer_list<QString> names) {
    QString folder = root;
    for (const QString& name : names) {
        folder += QLatin1Char('/') + name;
        if (!MakePrivateFolder(folder))
            return QString();
    }
    return folder;
}

QString InRuntimeFolder() {
    const QString runtime = QDir::cleanPath(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    if (!QDir::isAbsolutePath(runtime) || !IsUsersAlone(QFile::encodeName(runtime), stat))
        return QString();
    return InPrivateFolders(runtime, {QStringLiteral("rpo-purge"), QStringLiteral("firebird")});
}

// No other user can make a folder there first. One for each machine: a home on the network is
// shared between machines, and the engine's lock files are for the processes of one.
QString InCacheFolder() {
    const QString cacheHome = qEnvironmentVariable("XDG_CACHE_HOME");
    const QString cache = QDir::cleanPath(
        QDir::isAbsolutePath(cacheHome) ? cacheHome : QDir::homePath() + QStringLiteral("/.cache"));
    const QString root = cache + QStringLiteral("/rpo-purge");
    if (!MakeOwnFolder(cache) || !MakeOwnFolder(root))
        return QString();
    return InPrivateFolders(root, {QStringLiteral("firebird-") + QSysInfo::machineHostName()});
}

// Anyone may have made a folder under this name first, so it is taken only where it is the
// user's alone.
QString InTmp() {
    return InPrivateFolders(QStringLiteral("/tmp"), {QStringLiteral("rpo-purge-%1").arg(geteuid()),
                                                     QStringLiteral("firebird")});
}

} // namespace

void EngineLockFolder::Choose() {
    if (!qEnvironmentVariableIsEmpty(Variable))
        return;
    if (EngineServerMode::Read() != EngineSharing::Exclusive)
        return;
    for (QString (*candidate)() : {InRuntimeFolder, InCacheFolder, InTmp}) {
        const QString folder = candidate();
        if (!folder.isEmpty()) {
            setenv(Variable, QFile::encodeName(folder).constData(), 1);
            return;
        }
    }
}

QString EngineLockFolder::InUse() {
    const QString chosen = qEnvironmentVariable(Variable);
    return QDir::cleanPath(chosen.isEmpty() ? QString::fromLatin1(OfTheMachine) : chosen);
}
