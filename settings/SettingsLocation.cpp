#include "settings/SettingsLocation.h"

#include "platform/inifile/EIniFileException.h"
#include "platform/inifile/TIniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

SettingsLocation::SettingsLocation(QString programFolder, QString configHome)
    : programFolder(std::move(programFolder)), configHome(std::move(configHome)) {}

SettingsLocation SettingsLocation::OfThisProgram() {
    return {QCoreApplication::applicationDirPath(), DefaultConfigHome()};
}

QString SettingsLocation::DefaultConfigHome() {
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    return QDir::isAbsolutePath(configHome) ? QDir::cleanPath(configHome)
                                            : QDir::homePath() + QStringLiteral("/.config");
}

QString SettingsLocation::BesideProgram() const {
    return programFolder + QStringLiteral("/data.ini");
}

QString SettingsLocation::OfThisUser() const {
    return configHome + QStringLiteral("/rpo-purge/data.ini");
}

QString SettingsLocation::FileToRead() const {
    if (BesideProgramMayBeWritten() || !QFileInfo::exists(OfThisUser())) {
        return BesideProgram();
    }
    return OfThisUser();
}

QString SettingsLocation::FileToWrite() const {
    if (BesideProgramMayBeWritten()) {
        return BesideProgram();
    }
    if (!QFileInfo::exists(OfThisUser())) {
        LayOutUsersFile();
    }
    return OfThisUser();
}

bool SettingsLocation::BesideProgramMayBeWritten() const {
    return TIniFile(BesideProgram()).MayBeWritten();
}

// The administrator's file is copied byte for byte, so that its encoding, its comments and
// any keys the program does not write are the user's too. One that cannot be read gives no
// starting values, as it gives none on reading.
void SettingsLocation::LayOutUsersFile() const {
    const QString usersFile = OfThisUser();
    if (!QDir().mkpath(QFileInfo(usersFile).absolutePath())) {
        throw EIniFileException::CannotWrite(usersFile);
    }
    QFile defaults(BesideProgram());
    if (!defaults.open(QIODevice::ReadOnly)) {
        return;
    }
    const QByteArray bytes = defaults.readAll();
    QSaveFile copy(usersFile);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        copy.write(bytes) != bytes.size() || !copy.commit()) {
        throw EIniFileException::CannotWrite(usersFile);
    }
}
