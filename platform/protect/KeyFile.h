#pragma once

#include <QString>

class SecretKey;

// The file that keeps the user's key: a regular file of the user's own, which nobody else may
// read or change, in a folder of the user's own. It is put in place whole or not at all.
class KeyFile {
public:
    explicit KeyFile(QString path);

    // False when there is no usable key: none at all, or one that is not a regular file of
    // the right size owned by the user with no rights for group or others.
    bool Read(SecretKey& key) const;

    // Replaces whatever stands at the path with the key, making the folder (0700) as needed;
    // throws Exception when it cannot.
    void Write(const SecretKey& key) const;

private:
    void MakeFolder() const;

    QString path;
};
