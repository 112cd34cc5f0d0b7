/*
 * Reads a process's figures from Linux's /proc: resident memory from a line of its status file,
 * descriptors by counting the entries of its fd directory.
 */
#include "bench/ProcessMemory.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <algorithm>

namespace {

long StatusFieldKb(pid_t pid, const char* field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    const QList<QByteArray> lines = status.readAll().split('\n');
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&](const QByteArray& each) { return each.startsWith(prefix); });
    // "VmRSS:    5120 kB" loses its prefix and padding, and the first word of "5120 kB" gives
    // 5120.
    return line == lines.end() ? -1
                               : line->mid(prefix.size()).trimmed().split(' ').first().toLong();
}

} // namespace

long ResidentKb(pid_t pid) {
    return StatusFieldKb(pid, "VmRSS");
}

int OpenDescriptors(pid_t pid) {
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    if (!descriptors.exists())
        return -1;
    return static_cast<int>(descriptors.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}
