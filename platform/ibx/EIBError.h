#pragma once

#include "platform/core/Exception.h"

#include <QStringList>
#include <vector>

// A failure of the database components. For a failure reported by the client library the
// message is the library's own text, its lines joined by "\r\n", and the codes are those of
// the status vector; failures found before the library is called carry codes 0 and none.
class EIBError : public Exception {
public:
    explicit EIBError(QString message, int sqlCode = 0, long errorCode = 0,
                      std::vector<long> errorCodes = {})
        : Exception(std::move(message)), SQLCode(sqlCode), IBErrorCode(errorCode),
          ErrorCodes(std::move(errorCodes)) {}

    int SQLCode;
    // The first error code of the status vector (isc_... / gds code).
    long IBErrorCode;
    // Every error code of the status vector in its order, the first one included: the first
    // says what failed, the later ones often why.
    std::vector<long> ErrorCodes;
    // The operating system's error number the status vector carries (errno), 0 for none.
    int OsError = 0;
    // The absolute paths among the status vector's texts, in its order: the files and folders
    // the engine names.
    QStringList Paths;
    // The numbers the status vector gives with its first error code, in their order: for
    // isc_wrong_ods the file's on-disk structure (major, minor), then the engine's.
    std::vector<long> Numbers;
    // The database whose opening failed, or on which the failure came; empty for a failure of
    // nothing opened.
    QString DatabaseName;
};
