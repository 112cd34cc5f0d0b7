#pragma once

#include "platform/core/Exception.h"

// A restore that met rows of the host with the IDs of rows it would put back, and so put back
// nothing; its message says so first, then which rows of which table, the first few and how
// many.
class ERestoreCollision : public Exception {
public:
    using Exception::Exception;
};
