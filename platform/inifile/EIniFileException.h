#pragma once

#include "platform/core/Exception.h"

// A settings file that could not be written.
class EIniFileException : public Exception {
public:
    using Exception::Exception;

    // The failure to write the named file; the message names it by its full path.
    static EIniFileException CannotWrite(const QString& fileName);
    // A file larger than any settings file, which is neither read nor rewritten; the message
    // names it and says that the defaults hold.
    static EIniFileException TooLarge(const QString& fileName);
};
