#pragma once

#include "platform/core/Exception.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// Restore puts an archive's rows back; RestoreCount tells what it would put back.
enum class PurgeAction { Count, Delete, Restore, RestoreCount };

// What the command line asks the purge to do.
struct PurgeOrder {
    PurgeAction Action = PurgeAction::Count;
    // The range, given as its first and last day, or as an age in months.
    QDate First;
    QDate Last;
    std::optional<int> OlderThanMonths;
    // Delete without asking.
    bool Yes = false;
    // The settings file to read instead of the window's; empty for the window's.
    QString SettingsFile;
    // The archive a deletion writes (--archive), or a restore reads (--restore); empty for
    // none.
    QString ArchiveFile;
};

// The purge's options of the command line: --count or --delete, with --from and --to or
// --older-than, --yes, --archive and --settings; or --restore with --yes or --count, and
// --settings; "--name value" or "--name=value".
namespace PurgeArguments {

inline constexpr int MaximumMonths = 1200;

// Whether `option` (a name, without "=value") is one of the purge's, and whether it takes a value.
bool Names(const QString& option);
bool TakesValue(const QString& option);

// Reads the order from the arguments after the program's name; throws EUsage saying what is
// wrong.
PurgeOrder Parse(const QStringList& arguments);
// The options as --help shows them, with the exit codes.
QString Usage();
// What a wrong use is told: what is wrong, and where to read more.
QString Refusal(const Exception& error);

} // namespace PurgeArguments
