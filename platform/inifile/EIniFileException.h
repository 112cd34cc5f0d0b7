#pragma once

#include "platform/core/Exception.h"

// A settings file that could not be written, or that is no settings file.
class EIniFileException : public Exception {
public:
    using Exception::Exception;

    // The failure to write the named file; the message names it by its full path.
    static EIniFileException CannotWrite(const QString& fileName);

    // A file that is no settings file is neither read nor rewritten; each message names it,
    // says why and that the defaults hold.
    // Larger than any settings file.
    static EIniFileException TooLarge(const QString& fileName);
    // A folder, a pipe, a device, a socket, or a link that leads round in a circle: `what`.
    static EIniFileException NotAFile(const QString& fileName, const QString& what);
    // Bytes that are no text in any encoding a settings file may be in.
    static EIniFileException NotText(const QString& fileName);
    // A file that may not be read, for the reason given.
    static EIniFileException Unreadable(const QString& fileName, const QString& why);
    // A file in a folder of `owner`'s, whom a file of this user's there would leave unable to
    // change or remove it: root with another user's environment (sudo -E).
    static EIniFileException InAnotherUsersFolder(const QString& fileName, const QString& owner);
};
