/*
 * Counts this process's threads and its TCP connections to a remote port from what the kernel
 * shows under /proc. The kernel's TCP tables also list other processes' sockets, so the inodes
 * behind this process's own descriptors are gathered first and used to pick out its lines.
 */
#include "tests/faults/OwnResources.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <array>
#include <unistd.h>

namespace ownresources {

namespace {

// The inodes of the sockets among this process's open files, whose links read "socket:[N]".
QSet<QString> OwnSocketInodes() {
    QSet<QString> inodes;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    const QString prefix = QStringLiteral("socket:[");
    // QDir::System keeps entries that are neither plain files nor directories, which sockets are.
    for (const QString& name :
         descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        std::array<char, 64> target{};
        // readlink adds no terminator, hence the explicit length. A descriptor closed since the
        // listing gives -1, which becomes an empty link and is passed over.
        const ssize_t length = readlink(QFile::encodeName(descriptors.filePath(name)).constData(),
                                        target.data(), target.size() - 1);
        const QString link = QString::fromLatin1(target.data(), length > 0 ? length : 0);
        // "socket:[48213]" loses its prefix, then its closing bracket, and leaves "48213".
        if (link.startsWith(prefix))
            inodes.insert(link.mid(prefix.size()).chopped(1));
    }
    return inodes;
}

// Lines of /proc/net/tcp{,6}: "sl local_address rem_address st ... uid timeout inode", the
// addresses as HEX_ADDRESS:HEX_PORT.
int CountIn(const QString& table, const QSet<QString>& inodes, int port) {
    QFile file(table);
    // A table that cannot be opened, as tcp6 may be where IPv6 is off, adds nothing.
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    int count = 0;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (qsizetype line = 1; line < lines.size(); ++line) {
        const QStringList fields =
            QString::fromLatin1(lines[line]).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The inode is the tenth field; this also drops the empty piece after the last newline.
        if (fields.size() < 10)
            continue;
        bool read = false;
        // Ports are hexadecimal: "0100007F:0BEA" gives 3050. Only the remote end is compared, so a
        // socket listening on that port is not counted.
        const int remotePort = fields[2].section(QLatin1Char(':'), 1).toInt(&read, 16);
        if (read && remotePort == port && inodes.contains(fields[9]))
            ++count;
    }
    return count;
}

} // namespace

int Threads() {
    // The kernel keeps one directory here per thread, the main thread included.
    return static_cast<int>(QDir(QStringLiteral("/proc/self/task"))
                                .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                                .size());
}

int SocketsTo(int port) {
    const QSet<QString> inodes = OwnSocketInodes();
    return CountIn(QStringLiteral("/proc/net/tcp"), inodes, port) +
           CountIn(QStringLiteral("/proc/net/tcp6"), inodes, port);
}

} // namespace ownresources
