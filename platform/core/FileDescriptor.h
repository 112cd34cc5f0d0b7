#pragma once

#include <unistd.h>

// An open file descriptor, closed when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int value) : value(value) {}
    ~FileDescriptor() { close(value); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Value() const { return value; }

private:
    int value;
};
