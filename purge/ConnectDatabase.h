#pragma once

#include "platform/ibx/TIBDatabase.h"
#include "platform/ibx/TIBQuery.h"
#include "platform/ibx/TIBTransaction.h"

#include <QString>
#include <functional>
#include <initializer_list>

// One piece of work's components joined: `query` runs in `transaction` on `database`, which
// is its default one; the transaction starts with `options` added to its parameters.
void JoinComponents(TIBDatabase& database, TIBTransaction& transaction, TIBQuery& query,
                    std::initializer_list<const char*> options);

// Opens `database` afresh on `file` with the given login, closing a connection left open
// first. The login goes into Params as it was typed. Raises EIBError on failure.
void ConnectDatabase(TIBDatabase& database, const QString& file, const QString& login,
                     const QString& password);

// Runs `work` on `database`. A failure of the database components that names no database, one
// of a statement or a transaction say, is given the name of the one `database` was opened on,
// so that what the user is told names it (ErrorAdvice).
void NamingTheDatabase(const TIBDatabase& database, const std::function<void()>& work);
