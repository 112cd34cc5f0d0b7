#pragma once

#include "platform/protect/KeyFile.h"

#include <QString>
#include <QStringList>

// Keeps a secret, such as the database password, out of the clear in a file: it is sealed
// with a key that only this user can read, in an authenticated box that cannot be changed
// unnoticed. The sealed text is "sbx1:" followed by base64 of the nonce and the box.
class TDataProtection {
public:
    explicit TDataProtection(QString keyFile = DefaultKeyFile());

    // The user's private data folder ($XDG_DATA_HOME, else ~/.local/share), then
    // rpo-purge/key.
    static QString DefaultKeyFile();

    // Whether the text has the form of a sealed one; whether it opens is another matter.
    static bool IsSealed(const QString& text);

    // Makes the key on first use; never replaces one. Throws Exception when no key can be
    // made, or when the file there cannot serve as one.
    QString Protect(const QString& plain);

    // The secret sealed in the text with this user's key. Throws Exception, naming the key
    // file, when it cannot be opened: no key, a file that is no key, or not the key it was
    // sealed with (or a text that is not sealed, or was changed). Never makes a key.
    QString Unprotect(const QString& text);

    // What the user should be told about the key, each thing once: that others could read it,
    // and whether its rights could be put right.
    const QStringList& Notices() const { return notices; }

private:
    void ReadKey(SecretKey& key);

    KeyFile keyFile;
    QStringList notices;
};
