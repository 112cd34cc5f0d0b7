#pragma once

#include "platform/core/Exception.h"

// A failure of the database components. For a failure reported by the client library the
// message is the library's own text, its lines joined by "\r\n", and the codes are those of
// the status vector; failures found before the library is called carry codes 0.
class EIBError : public Exception {
public:
    explicit EIBError(QString message, int sqlCode = 0, long errorCode = 0)
        : Exception(std::move(message)), SQLCode(sqlCode), IBErrorCode(errorCode) {}

    int SQLCode;
    // The first error code of the status vector (isc_... / gds code).
    long IBErrorCode;
};
