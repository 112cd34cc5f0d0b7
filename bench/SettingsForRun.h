#pragma once

#include "bench/BenchSupport.h"

#include <QString>

// Who opens the database in a benchmark.
struct DatabaseUser {
    QString Name;
    QString Password;
};

// data.ini beside the executable, where the program reads it, for `database` with `range` in
// the pickers, and the folder of each deletion's archive where one is given; gone again with
// the run, so that a plain password written into it does not stay. Throws std::runtime_error
// when it cannot be written.
class SettingsForRun {
public:
    SettingsForRun(const QString& database, const bench::Range& range, const DatabaseUser& user,
                   const QString& archiveFolder = QString());
    ~SettingsForRun();
    SettingsForRun(const SettingsForRun&) = delete;
    SettingsForRun& operator=(const SettingsForRun&) = delete;

private:
    QString path;
};
