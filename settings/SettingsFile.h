#pragma once

#include "settings/tsys.h"

#include <QDate>
#include <QString>
#include <functional>

// The settings file: the main window's place in the unnamed section, the connection in
// section Base, the dates of the pickers. Each value is read from or written to the file
// itself, one after the other; the password is stored only protected.
class SettingsFile {
public:
    struct Placement {
        int Left = 0;
        int Top = 0;
    };

    explicit SettingsFile(QString fileName);

    static QString DefaultDatabaseFile();
    static QString FileNextToExecutable();

    // Reads Left and Top and hands them to place before anything else is read, then fills the
    // record. Never fails: what is missing or unreadable takes its default, a date today's.
    void Load(tsys& record, Placement defaults, const std::function<void(Placement)>& place) const;

    // Writes the placement, the record's connection and the two dates, in that order; raises
    // EIniFileException, or Exception when the password cannot be protected.
    void Save(Placement placement, const tsys& record, const QDate& date1,
              const QDate& date2) const;

private:
    QString fileName;
};
