/*
 * Picks the folder for the engine's lock files and passes it on through the process environment.
 * Choose sets the variable only if none was given, the engine's mode reads as exclusive, and both
 * nested private folders could be had; otherwise the environment stays as it was.
 */
#include "platform/ibx/EngineLockFolder.h"

#include "platform/ibx/EngineServerMode.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>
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

// Made where missing.
bool MakePrivateFolder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // An existing name goes on to the check below, which refuses a file or a link.
    if (mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return IsUsersAlone(name, lstat);
}

QString UsersRoot() {
    const QString runtime = QDir::cleanPath(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    // An unset variable gives an empty path, which is not absolute, so /tmp is used.
    if (QDir::isAbsolutePath(runtime) && IsUsersAlone(QFile::encodeName(runtime), stat))
        return runtime + QStringLiteral("/rpo-purge");
    return QStringLiteral("/tmp/rpo-purge-%1").arg(geteuid());
}

// Empty where it cannot be had.
QString UsersOwnFolder() {
    const QString root = UsersRoot();
    const QString folder = root + QStringLiteral("/firebird");
    return MakePrivateFolder(root) && MakePrivateFolder(folder) ? folder : QString();
}

} // namespace

void EngineLockFolder::Choose() {
    if (!qEnvironmentVariableIsEmpty(Variable))
        return;
    // A mode that could not be read also differs from Exclusive, so in doubt the folder stays
    // shared.
    if (EngineServerMode::Read() != EngineSharing::Exclusive)
        return;
    const QString folder = UsersOwnFolder();
    if (!folder.isEmpty())
        setenv(Variable, QFile::encodeName(folder).constData(), 1);
}

QString EngineLockFolder::InUse() {
    const QString chosen = qEnvironmentVariable(Variable);
    return QDir::cleanPath(chosen.isEmpty() ? QString::fromLatin1(OfTheMachine) : chosen);
}
