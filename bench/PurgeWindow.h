#pragma once

#include "bench/BenchSupport.h"
#include "bench/WindowDeletion.h"
#include "forms/Unit1.h"

#include <QString>

// The window as start-up makes it, logged in as SYSDBA on `database` with `range` in the
// pickers; with an archive folder in its settings, each deletion archives into it.
class PurgeWindow {
public:
    PurgeWindow(const QString& database, const bench::Range& range,
                const QString& archiveFolder = QString());

    void Refresh() const;
    // WindowDeletion::Run, which must leave the range's counts fewer where there was anything.
    WindowDeletion Delete() const;

private:
    TForm1* form;
};
