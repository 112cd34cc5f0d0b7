#pragma once

#include "platform/core/Exception.h"

// The command line asked for something it cannot do as asked; its message says what is wrong.
class EUsage : public Exception {
public:
    using Exception::Exception;
};
