/*
 * Chooses the data.ini to read or write and creates the user's own when a write first needs it.
 * FileToRead, FileToWrite and Reader each ask KeepsItBesideProgram first; where it says no, the
 * file in the configuration folder is next, and for reading the defaults stand in until that one
 * exists. No answer is remembered, so the file to read can change once FileToWrite has laid out
 * the user's file.
 */
#include "settings/SettingsLocation.h"

#include "platform/inifile/EIniFileException.h"
#include "platform/inifile/TIniFile.h"
#include "settings/SettingsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
// Set by the package's build: where the system keeps its configuration (/etc); empty for a copy
// that is not installed.
constexpr const char* SystemConfigDir = RPO_PURGE_SYSTEM_CONFIG_DIR;
} // namespace

SettingsLocation::SettingsLocation(QString programFolder, QString configHome)
    : SettingsLocation(std::move(programFolder), std::move(configHome), {}, false) {}

SettingsLocation::SettingsLocation(QString programFolder, QString configHome,
                                   QStringList defaultsFiles, bool installed)
    : programFolder(std::move(programFolder)), configHome(std::move(configHome)),
      defaultsFiles(std::move(defaultsFiles)), installed(installed) {}

// The program folder can stay empty: KeepsItBesideProgram and Defaults both test the installed
// flag before they would use it.
SettingsLocation SettingsLocation::Installed(QString configHome, QStringList defaultsFiles) {
    return {QString(), std::move(configHome), std::move(defaultsFiles), true};
}

SettingsLocation SettingsLocation::OfThisProgram() {
    if (*SystemConfigDir != '\0')
        return Installed(DefaultConfigHome(), DefaultsFiles(QString::fromUtf8(SystemConfigDir)));
    // Qt can tell this folder only once the QCoreApplication object exists.
    return {QCoreApplication::applicationDirPath(), DefaultConfigHome()};
}

QString SettingsLocation::DefaultConfigHome() {
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset variable gives an empty string, which is not an absolute path, so one test covers
    // both cases.
    return QDir::isAbsolutePath(configHome) ? QDir::cleanPath(configHome)
                                            : QDir::homePath() + QStringLiteral("/.config");
}

QStringList SettingsLocation::DefaultsFiles(const QString& systemConfigDir) {
    QStringList folders;
    // With "/etc/a:rel::/opt/b/" the relative and the empty part drop out, leaving /etc/a and
    // /opt/b.
    for (const QString& folder :
         qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder))
            folders.append(QDir::cleanPath(folder));
    }
    // Tested after the filter, so a variable holding only relative paths falls back as well.
    if (folders.isEmpty())
        folders.append(QStringLiteral("/etc/xdg"));
    // Last in the list, hence lowest in rank: Defaults takes the first readable file.
    folders.append(systemConfigDir);
    QStringList files;
    for (const QString& folder : folders)
        files.append(folder + QStringLiteral("/rpo-purge/data.ini"));
    return files;
}

QString SettingsLocation::BesideProgram() const {
    return programFolder + QStringLiteral("/data.ini");
}

QString SettingsLocation::OfThisUser() const {
    return configHome + QStringLiteral("/rpo-purge/data.ini");
}

QString SettingsLocation::FileToRead() const {
    if (KeepsItBesideProgram())
        return BesideProgram();
    if (QFileInfo::exists(OfThisUser()))
        return OfThisUser();
    const QString defaults = Defaults();
    // With no defaults the user's path is given although nothing is there yet.
    return defaults.isEmpty() ? OfThisUser() : defaults;
}

QString SettingsLocation::FileToWrite() const {
    if (KeepsItBesideProgram())
        return BesideProgram();
    // An existing file is never laid out again, which would replace the user's settings with the
    // defaults.
    if (!QFileInfo::exists(OfThisUser()))
        LayOutUsersFile();
    return OfThisUser();
}

SettingsFile SettingsLocation::Reader() const {
    const QString file = FileToRead();
    // The owner decides whether Load tries to open a sealed password, so a fallback to the
    // defaults must be told apart from the user's file.
    const bool usersOwn = KeepsItBesideProgram() || file == OfThisUser();
    return SettingsFile(file,
                        usersOwn ? SettingsFile::Owner::User : SettingsFile::Owner::Administrator);
}

SettingsFile SettingsLocation::Writer() const {
    return SettingsFile(FileToWrite());
}

bool SettingsLocation::KeepsItBesideProgram() const {
    return !installed && TIniFile(BesideProgram()).MayBeWritten();
}

QString SettingsLocation::Defaults() const {
    if (!installed)
        return BesideProgram();
    for (const QString& file : defaultsFiles) {
        // A missing or unreadable file gives way to the next; files are not merged.
        if (QFileInfo(file).isReadable())
            return file;
    }
    return QString();
}

// The administrator's file is copied byte for byte, so that its encoding, its comments and
// any keys the program does not write are the user's too; only a sealed password stays out.
// One that cannot be read gives no starting values, as it gives none on reading.
void SettingsLocation::LayOutUsersFile() const {
    const QString usersFile = OfThisUser();
    // The folder is made even when there are no defaults to copy, so that a later write finds it.
    if (!QDir().mkpath(QFileInfo(usersFile).absolutePath())) {
        throw EIniFileException::CannotWrite(usersFile);
    }
    QFile defaults(Defaults());
    if (defaults.fileName().isEmpty() || !defaults.open(QIODevice::ReadOnly)) {
        return;
    }
    const QByteArray bytes = SettingsFile::StartOfUsersFile(defaults.readAll());
    // QSaveFile puts the file in place only on commit, so a failed copy leaves no partial one that
    // FileToRead would then prefer to the defaults.
    QSaveFile copy(usersFile);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        copy.write(bytes) != bytes.size() || !copy.commit()) {
        throw EIniFileException::CannotWrite(usersFile);
    }
}
