#pragma once

#include "settings/tsys.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The settings file: the main window's place in the unnamed section, the connection and the
// archive's folder in section Base, the dates of the pickers. Each value is read from or written to
// the file itself, one after the other; the password is stored only protected.
class SettingsFile {
public:
    struct Placement {
        int Left = 0;
        int Top = 0;
    };

    // Whose settings the file holds: the user's own, or the administrator's defaults, which a
    // user starts from and whose sealed password, sealed with another key, is not his.
    enum class Owner { User, Administrator };

    explicit SettingsFile(QString fileName, Owner owner = Owner::User);

    static QString DefaultDatabaseFile();

    // The administrator's defaults as the start of a user's own file: the same bytes, but for a
    // sealed password, which was sealed with someone else's key and cannot be the user's.
    static QByteArray StartOfUsersFile(QByteArray defaults);

    // Reads Left and Top and hands them to place before anything else is read, then fills the
    // record. Never fails: what is missing or unreadable takes its default, a date today's. A
    // sealed password that does not open is never taken for the password itself: Pass stays
    // empty and UnreadablePass keeps it. Gives what the user should be told about the file
    // (one that is no settings file), the password and its key, each thing once; where the
    // file names no database, the record's DefaultsNotice says why and which one the defaults
    // take. The administrator's sealed password is left alone, as if there were none.
    QStringList Load(tsys& record, Placement defaults,
                     const std::function<void(Placement)>& place) const;

    // Writes the placement, the record's connection and the two dates, in that order (the
    // archive's folder never: the file keeps what it holds); raises
    // EIniFileException. A password that cannot be protected is not written: the file keeps
    // the one it holds, everything else is saved, and then Exception is raised with the
    // reason. A password that could not be opened stays in the file as it is until the record
    // is given a new one. A date that is none stays in the file as it is.
    void Save(Placement placement, const tsys& record, const std::optional<QDate>& date1,
              const std::optional<QDate>& date2) const;

private:
    QString fileName;
    Owner owner;
};
