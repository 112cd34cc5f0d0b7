#pragma once

#include "platform/ibx/TIBDatabase.h"

#include <QString>
#include <functional>

// Opens `database` afresh on `file` with the given login, closing a connection left open
// first. The login goes into Params as it was typed. Raises EIBError on failure.
void ConnectDatabase(TIBDatabase& database, const QString& file, const QString& login,
                     const QString& password);

// Runs `work` on `database`. A failure of the database components that names no database, one
// of a statement or a transaction say, is given the name of the one `database` was opened on,
// so that what the user is told names it (ErrorAdvice).
void NamingTheDatabase(const TIBDatabase& database, const std::function<void()>& work);
