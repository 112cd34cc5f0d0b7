/*
 * Sets the Linux immutable attribute on a path for the object's lifetime. The constructor records
 * whether that worked, and the destructor clears the attribute only if it did.
 */
#include "tests/settings/ImmutableFlag.h"

#include <QFile>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

// The class declares path before set, so path is filled when Change reads it.
ImmutableFlag::ImmutableFlag(QString path) : path(std::move(path)), set(Change(true)) {}

ImmutableFlag::~ImmutableFlag() {
    if (set) {
        Change(false);
    }
}

bool ImmutableFlag::Change(bool immutable) const {
    const int descriptor = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    int flags = 0;
    bool changed = ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    // Changes one bit and keeps the other attributes just read.
    flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    changed = changed && ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    close(descriptor);
    return changed;
}
