#pragma once

#include "platform/ibx/TIBDatabase.h"

#include <QString>

// Opens `database` afresh on `file` with the given login, closing a connection left open
// first. The login goes into Params as it was typed. Raises EIBError on failure.
void ConnectDatabase(TIBDatabase& database, const QString& file, const QString& login,
                     const QString& password);
