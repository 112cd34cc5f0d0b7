/*
 * Works from file ownership and the password database rather than the environment: a folder's
 * owner comes from stat, and both that owner and the effective user are turned into names by one
 * helper.
 */
#include "platform/core/HomeOwner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString NameOf(uid_t user) {
    const passwd* entry = getpwuid(user);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(user);
}
} // namespace

QString HomeOwner::OtherUser(const QString& folder) {
    QString path = QDir::cleanPath(QDir(folder).absolutePath());
    struct stat status {};
    // Climbs to the nearest ancestor stat can read, so a folder not yet made is judged by the one
    // it would be created under; the root ends the climb.
    while (stat(QFile::encodeName(path).constData(), &status) != 0) {
        if (path == QStringLiteral("/"))
            return {};
        path = QFileInfo(path).path();
    }
    if (status.st_uid == geteuid() || status.st_uid == 0)
        return {};
    return NameOf(status.st_uid);
}

QString HomeOwner::ThisUser() {
    return NameOf(geteuid());
}

QString HomeOwner::OwnHome() {
    const passwd* entry = getpwuid(geteuid());
    return entry ? QFile::decodeName(entry->pw_dir) : QDir::rootPath();
}
