#pragma once

#include "platform/ibx/EIBError.h"

// A server that took the connection and did not answer within the bound: the engine has no
// code of its own for it, yet it says as much as a network error does.
class EIBTimeout : public EIBError {
public:
    using EIBError::EIBError;
};
