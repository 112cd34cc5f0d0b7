#pragma once

#include <QString>

// Which data.ini a pass reads or writes. The one beside the executable wherever that place can
// take it: the folder takes a new file, or the file there may be rewritten. Where it cannot (a
// program installed into /usr/bin, a read-only prefix), the user's own
// rpo-purge/data.ini in the configuration folder, which, once it exists, is the one read; until
// then a data.ini beside the executable gives its starting values, the administrator's
// defaults.
class SettingsLocation {
public:
    SettingsLocation(QString programFolder, QString configHome);

    // For the running program: its executable's folder, and $XDG_CONFIG_HOME, or ~/.config
    // where that is unset or not an absolute path.
    static SettingsLocation OfThisProgram();
    static QString DefaultConfigHome();

    QString BesideProgram() const;
    QString OfThisUser() const;

    // Never fails; the file may be missing.
    QString FileToRead() const;
    // Lays out the user's file when it is first needed, as a copy of the administrator's;
    // raises EIniFileException naming it when that cannot be done.
    QString FileToWrite() const;

private:
    bool BesideProgramMayBeWritten() const;
    void LayOutUsersFile() const;

    QString programFolder;
    QString configHome;
};
