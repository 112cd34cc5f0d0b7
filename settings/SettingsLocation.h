#pragma once

#include "settings/SettingsFile.h"

#include <QString>
#include <QStringList>

// Which data.ini a pass reads or writes.
//
// A copy that is not installed (the build tree, an unpacked folder, a folder brought from
// Windows) keeps it beside the executable wherever that place can take it: the folder takes a
// new file, or the file there may be rewritten. Where it cannot (a read-only prefix, a folder
// the user may not add files to), the user's own rpo-purge/data.ini in the configuration
// folder, which, once it exists, is the one read; until then a data.ini beside the executable
// gives its starting values, the administrator's defaults.
//
// The copy a package installed never writes beside its executable, not even as root: each
// user's file is his own rpo-purge/data.ini in the configuration folder, and the
// administrator's defaults come from the system's configuration folders.
class SettingsLocation {
public:
    // A copy that is not installed.
    SettingsLocation(QString programFolder, QString configHome);
    // An installed copy, whose defaults are the first of `defaultsFiles` that may be read.
    static SettingsLocation Installed(QString configHome, QStringList defaultsFiles);

    // For the running program: installed as it was built (RPO_PURGE_SYSTEM_CONFIG_DIR), or else
    // its executable's folder; and $XDG_CONFIG_HOME, or ~/.config where that is unset or not an
    // absolute path.
    static SettingsLocation OfThisProgram();
    static QString DefaultConfigHome();
    // rpo-purge/data.ini in each folder of $XDG_CONFIG_DIRS (/etc/xdg where that is unset or
    // empty; folders that are not absolute paths do not count), then in `systemConfigDir`.
    static QStringList DefaultsFiles(const QString& systemConfigDir);

    QString BesideProgram() const;
    QString OfThisUser() const;

    // Never fails; the file may be missing.
    QString FileToRead() const;
    // Lays out the user's file when it is first needed, as a copy of the administrator's;
    // raises EIniFileException naming it when that cannot be done, or when the user's folder
    // belongs to another user (HomeOwner), where nothing is written.
    QString FileToWrite() const;

    // The file to read, as the user's own or as the administrator's defaults.
    SettingsFile Reader() const;
    SettingsFile Writer() const;

private:
    SettingsLocation(QString programFolder, QString configHome, QStringList defaultsFiles,
                     bool installed);

    bool KeepsItBesideProgram() const;
    // The administrator's defaults; empty for none.
    QString Defaults() const;
    void LayOutUsersFile() const;

    QString programFolder;
    QString configHome;
    QStringList defaultsFiles;
    bool installed = false;
};
