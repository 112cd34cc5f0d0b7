#pragma once

#include "bench/BenchSupport.h"
#include "bench/SettingsForRun.h"

#include <QString>
#include <QStringList>
#include <QTemporaryFile>

// The built program beside the bench, as a scheduler runs it: no display, no terminal, its
// settings in a file of its own in `work`, which only this user may read and which goes with
// this object, so that a password written into it does not stay; its lock in the work folder.
class CommandLineProgram {
public:
    CommandLineProgram(const QString& work, const QString& database, const DatabaseUser& user);
    CommandLineProgram(const CommandLineProgram&) = delete;
    CommandLineProgram& operator=(const CommandLineProgram&) = delete;

    // Runs it with `arguments` and the settings, to its end; what it wrote. Throws
    // std::runtime_error, with that, unless it ended with 0.
    QString Run(const QStringList& arguments) const;

    // `action` (--count, --delete) for `range`.
    static QStringList OnRange(const QString& action, const bench::Range& range);

private:
    QString work;
    QTemporaryFile settings;
};
