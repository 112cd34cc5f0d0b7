#pragma once

#include <QDate>
#include <QString>

// What the purge tells its user wherever it runs, in the window or on the command line.

// The counts as the status line shows them: "РПО/Переводы=N/M".
QString CountsText(int items, int transfers);
// The question asked before the deletion, with the counts and the range it names.
QString ConfirmationText(int items, int transfers, const QDate& first, const QDate& last);
// The answer to a stop that comes once the deletion's commit has begun.
QString CommitRefusalText();
// What a stopped deletion has left.
QString CancelledText();
// A connection string as the user is shown it, on one line: its control characters escaped
// (VisibleText), and one far longer than any path cut in the middle, its length told.
QString ConnectionText(const QString& connection);
