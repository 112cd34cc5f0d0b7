#pragma once

#include <QString>
#include <QStringList>

class SecretKey;

// The file that keeps the user's key: a regular file of exactly the key's size in a folder of
// the user's own. Once there it is never replaced or rewritten, for whatever was sealed with it
// opens with it alone.
class KeyFile {
public:
    explicit KeyFile(QString path);

    const QString& Path() const { return path; }

    // False when there is no key. A key that others may read or change is still read, and its
    // rights (0600) and its folder's (0700) are put back to the owner's alone; what the user
    // should hear about that goes into notices. Throws Exception, saying why and what to do,
    // when the file there cannot serve as a key.
    bool Read(SecretKey& key, QStringList& notices) const;

    // Makes the key when there is none, making the folder (0700) as needed. It appears whole
    // and exclusively, so of runs that make it at once one key results and the others read
    // that one. Throws Exception when it cannot, or when the folder belongs to another user
    // (HomeOwner), where nothing is made.
    void Create(SecretKey& key, QStringList& notices) const;

private:
    void MakeFolder() const;
    void PutInPlace(const QByteArray& finished) const;
    void MakePrivate(int descriptor, QStringList& notices) const;

    QString path;
};
