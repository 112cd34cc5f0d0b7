#include "settings/SettingsFile.h"

#include "platform/core/Clock.h"
#include "platform/inifile/TIniFile.h"
#include "platform/protect/TDataProtection.h"
#include "settings/SettingsDate.h"

#include <QCoreApplication>

namespace {
const QString unnamedSection;
const QString baseSection = QStringLiteral("Base");
const QString defaultDatabaseFile = QStringLiteral("localhost:/opt/zhtl/db/ZHTL.IB");
const QString defaultLogin = QStringLiteral("sysdba");

QString ReadPassword(const TIniFile& ini) {
    // A file may still hold the password in the clear, as older versions wrote it.
    const QString stored = ini.ReadString(baseSection, QStringLiteral("Pass"), QString());
    return TDataProtection().Unprotect(stored).value_or(stored);
}

TDateTime ReadDate(const TIniFile& ini, const QString& key) {
    const auto date =
        SettingsDate::Parse(ini.ReadString(unnamedSection, key, QString()), QLocale::system());
    return TDateTime::FromDate(date.value_or(Clock::Today()));
}
} // namespace

SettingsFile::SettingsFile(QString fileName) : fileName(std::move(fileName)) {}

QString SettingsFile::DefaultDatabaseFile() {
    return defaultDatabaseFile;
}

QString SettingsFile::FileNextToExecutable() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data.ini");
}

void SettingsFile::Load(tsys& record, Placement defaults,
                        const std::function<void(Placement)>& place) const {
    const TIniFile ini(fileName);
    const int left = ini.ReadInteger(unnamedSection, QStringLiteral("Left"), defaults.Left);
    const int top = ini.ReadInteger(unnamedSection, QStringLiteral("Top"), defaults.Top);
    place({left, top});
    record.File = ini.ReadString(baseSection, QStringLiteral("File"), defaultDatabaseFile);
    record.Login = ini.ReadString(baseSection, QStringLiteral("Login"), defaultLogin);
    record.Pass = ReadPassword(ini);
    record.Data1 = ReadDate(ini, QStringLiteral("Data1"));
    record.Data2 = ReadDate(ini, QStringLiteral("Data2"));
}

void SettingsFile::Save(Placement placement, const tsys& record, const QDate& date1,
                        const QDate& date2) const {
    TIniFile ini(fileName);
    ini.WriteInteger(unnamedSection, QStringLiteral("Left"), placement.Left);
    ini.WriteInteger(unnamedSection, QStringLiteral("Top"), placement.Top);
    ini.WriteString(baseSection, QStringLiteral("File"), record.File);
    ini.WriteString(baseSection, QStringLiteral("Login"), record.Login);
    ini.WriteString(baseSection, QStringLiteral("Pass"), TDataProtection().Protect(record.Pass));
    ini.WriteString(unnamedSection, QStringLiteral("Data1"), SettingsDate::Format(date1));
    ini.WriteString(unnamedSection, QStringLiteral("Data2"), SettingsDate::Format(date2));
}
