/*
 * Builds disk conditions for tests out of mount(2) and plain writes; each failed step is a fatal
 * gtest assertion that leaves the helper at once.
 */
#include "tests/support/TestMounts.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mount.h>

namespace testmounts {

void MountSmallDisk(const QString& folder, const char* size) {
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    (QByteArrayLiteral("size=") + size).constData()),
              0)
        << folder.toStdString() << ": " << std::strerror(errno);
}

void FillDisk(const QString& folder) {
    QFile filler(folder + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    // The loop ends on any failed or short write; ResourceError is what Qt reports for a full
    // disk.
    ASSERT_EQ(filler.error(), QFileDevice::ResourceError) << filler.errorString().toStdString();
}

void MountReadOnly(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    ASSERT_EQ(mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr), 0)
        << std::strerror(errno);
    // Linux ignores MS_RDONLY while making a bind, so a second call sets it, with MS_BIND for this
    // mount alone.
    ASSERT_EQ(mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr),
              0)
        << std::strerror(errno);
}

} // namespace testmounts
