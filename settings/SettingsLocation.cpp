#include "settings/SettingsLocation.h"

#include "platform/core/HomeOwner.h"
#include "platform/inifile/EIniFileException.h"
#include "platform/inifile/TIniFile.h"
#include "settings/SettingsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <sys/stat.h>

namespace {
// Anything but a link to nothing: a link that leads round in a circle, say, is the file all the
// same, which is then named to the user rather than replaced.
bool IsThere(const QString& path) {
    struct stat status {};
    const QByteArray name = QFile::encodeName(path);
    return stat(name.constData(), &status) == 0 || errno == ELOOP;
}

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
    if (IsThere(OfThisUser()))
        return OfThisUser();
    const QString defaults = Defaults();
    return defaults.isEmpty() ? OfThisUser() : defaults;
}

QString SettingsLocation::FileToWrite() const {
    if (KeepsItBesideProgram())
        return BesideProgram();
    const QString owner = HomeOwner::OtherUser(QFileInfo(OfThisUser()).path());
    if (!owner.isEmpty())
        throw EIniFileException::InAnotherUsersFolder(OfThisUser(), owner);
    if (!IsThere(OfThisUser()))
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

// Defaults that may not be read are passed over for others; where there are none, the first
// is still the one read, so that the user hears why it gives nothing.
QString SettingsLocation::Defaults() const {
    if (!installed)
        return BesideProgram();
    QString unreadable;
    for (const QString& file : defaultsFiles) {
        if (QFileInfo(file).isReadable())
            return file;
        if (unreadable.isEmpty() && IsThere(file))
            unreadable = file;
    }
    return unreadable;
}

// The administrator's file is copied byte for byte, so that its encoding, its comments and
// any keys the program does not write are the user's too; only a sealed password stays out.
// One that cannot be read, or is no settings file, gives no starting values, as it gives none
// on reading.
void SettingsLocation::LayOutUsersFile() const {
    const QString usersFile = OfThisUser();
    if (!QDir().mkpath(QFileInfo(usersFile).absolutePath())) {
        throw EIniFileException::CannotWrite(usersFile);
    }
    const QString defaults = Defaults();
    const QByteArray contents = defaults.isEmpty() ? QByteArray() : TIniFile(defaults).Contents();
    if (contents.isEmpty()) {
        return;
    }
    const QByteArray bytes = SettingsFile::StartOfUsersFile(contents);
    QSaveFile copy(usersFile);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        copy.write(bytes) != bytes.size() || !copy.commit()) {
        throw EIniFileException::CannotWrite(usersFile);
    }
}
