#pragma once

#include "platform/protect/KeyFile.h"

#include <QString>
#include <optional>

// Keeps a secret, such as the database password, out of the clear in a file: it is sealed
// with a key that only this user can read, in an authenticated box that cannot be changed
// unnoticed. The sealed text is "sbx1:" followed by base64 of the nonce and the box.
class TDataProtection {
public:
    explicit TDataProtection(QString keyFile = DefaultKeyFile());

    // The user's private data folder ($XDG_DATA_HOME, else ~/.local/share), then
    // rpo-purge/key.
    static QString DefaultKeyFile();

    // Makes the key on first use, and anew when the one there is unusable (for instance
    // readable by others). Throws Exception when no key can be made.
    QString Protect(const QString& plain);

    // The secret, or nothing when the text was not sealed with this user's key. Never makes
    // a key.
    std::optional<QString> Unprotect(const QString& text) const;

private:
    KeyFile keyFile;
};
