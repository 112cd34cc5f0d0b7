#pragma once

#include <QString>

// Makes a file or folder immutable (chattr +i) for one scope: nobody, root included, may
// change, replace or remove it. Supported tells whether the file system took the flag.
class ImmutableFlag {
public:
    explicit ImmutableFlag(QString path);
    ~ImmutableFlag();
    ImmutableFlag(const ImmutableFlag&) = delete;
    ImmutableFlag& operator=(const ImmutableFlag&) = delete;

    bool Supported() const { return set; }

private:
    bool Change(bool immutable) const;

    QString path;
    bool set;
};
