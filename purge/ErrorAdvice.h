#pragma once

#include "platform/core/Exception.h"

#include <QString>

// What a failure of the database means for the person at the window and what to do about it,
// in Russian, chosen by the engine's error codes; empty for a failure it has no advice for. Its
// first line says what happened, briefly.
QString ErrorAdvice(const Exception& error);

// Whether the failure says that the database could not be reached at all (the network, a
// server that is down or does not answer), rather than that it refused or failed.
bool DatabaseUnreachable(const Exception& error);

// The line that names the database a failure came on, "База данных: <connection string>";
// empty for a failure that names none.
QString DatabaseLine(const Exception& error);

// The text a failed deletion is shown with, which rolled back whole: first that nothing was
// deleted, then the advice (or, with none, where to turn) and the database, then the failure's
// own message.
QString FailedDeletionMessage(const Exception& error);

// The text a failure is shown with: its advice first (for one of the client library without
// advice of its own, that the database failed) and the database, then, below an empty line,
// the failure's own message; the message and the database alone where there is no advice.
QString AdvisedMessage(const Exception& error);
