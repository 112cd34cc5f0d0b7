/*
 * Moves the connection, the window's place and the two dates between an ini file and a tsys
 * record. Loading and saving each open the file anew and have only the record in common. The
 * password ties them together: loading puts sealed text it could not open into UnreadablePass, and
 * saving a record whose Pass is still empty compares that text with the file to decide what to
 * write. The owner given at construction matters only when the password is read.
 */
#include "settings/SettingsFile.h"

#include "platform/core/Clock.h"
#include "platform/core/Exception.h"
#include "platform/inifile/EIniFileException.h"
#include "platform/inifile/IniDocument.h"
#include "platform/inifile/TIniFile.h"
#include "platform/protect/TDataProtection.h"
#include "settings/SettingsDate.h"

#include <QFileInfo>
#include <optional>

namespace {
const QString unnamedSection;
const QString baseSection = QStringLiteral("Base");
const QString defaultDatabaseFile = QStringLiteral("localhost:/opt/zhtl/db/ZHTL.IB");
const QString defaultLogin = QStringLiteral("sysdba");

const QString fileKey = QStringLiteral("File");
const QString passKey = QStringLiteral("Pass");

QStringList ReadPassword(const TIniFile& ini, SettingsFile::Owner owner, tsys& record) {
    const QString stored = ini.ReadString(baseSection, passKey, QString());
    // Without this, a record filled before would keep the sealed text of its earlier load beside a
    // password that now opens.
    record.UnreadablePass.clear();
    // Stands before any attempt to open the text, so the administrator's sealed password brings no
    // notice. One in the clear does not match here and is taken below, whoever owns the file.
    if (owner == SettingsFile::Owner::Administrator && TDataProtection::IsSealed(stored)) {
        record.Pass.clear();
        return {};
    }
    // A file may still hold the password in the clear, as older versions wrote it.
    if (!TDataProtection::IsSealed(stored)) {
        record.Pass = stored;
        return {};
    }
    // Declared outside the try so that the handler can still ask it for its notices.
    TDataProtection protection;
    try {
        record.Pass = protection.Unprotect(stored);
        return protection.Notices();
    } catch (const Exception& error) {
        record.Pass.clear();
        record.UnreadablePass = stored;
        QStringList notices = protection.Notices();
        notices.append(QStringLiteral("Сохранённый пароль прочитать нельзя. %1 Введите пароль "
                                      "заново в настройках.")
                           .arg(error.Message));
        return notices;
    }
}

// Until the user gives a new password, one that could not be opened goes back as it was, and
// only where the file still holds it: a password saved meanwhile is not brought back.
QString PasswordToStore(const TIniFile& ini, const tsys& record) {
    // A password typed since the load makes Pass non-empty, so it wins over the kept text.
    if (record.Pass.isEmpty() && !record.UnreadablePass.isEmpty() &&
        ini.ReadString(baseSection, passKey, QString()) == record.UnreadablePass) {
        return record.UnreadablePass;
    }
    return TDataProtection().Protect(record.Pass);
}

// A file that is no settings file has been named already.
QString DefaultConnectionNotice(const TIniFile& ini, const tsys& record) {
    QString why;
    if (!ini.Refusal()) {
        const QString file = QFileInfo(ini.FileName()).absoluteFilePath();
        why = QFileInfo::exists(file)
                  ? QStringLiteral("В файле настроек %1 не указана база данных. ").arg(file)
                  : QStringLiteral("Файла настроек %1 нет. ").arg(file);
    }
    // The arg call binds to this literal alone, so a percent sign in the path inside why stays as
    // it is. Filling both places in one call keeps a "%2" within File from being replaced by the
    // login.
    return why + QStringLiteral("Программа подключается к базе данных по умолчанию %1 как "
                                "пользователь %2. Укажите свою базу данных в настройках.")
                     .arg(record.File, record.Login);
}

// The fixed form is tried before the system's locale: "03.02.2013" is 3 February even where the
// month is written first.
TDateTime ReadDate(const TIniFile& ini, const QString& key) {
    const auto date =
        SettingsDate::Parse(ini.ReadString(unnamedSection, key, QString()), QLocale::system());
    return TDateTime::FromDate(date.value_or(Clock::Today()));
}
} // namespace

SettingsFile::SettingsFile(QString fileName, Owner owner)
    : fileName(std::move(fileName)), owner(owner) {}

QString SettingsFile::DefaultDatabaseFile() {
    return defaultDatabaseFile;
}

QByteArray SettingsFile::StartOfUsersFile(QByteArray defaults) {
    IniDocument document(std::move(defaults));
    // A password in the clear, or none at all, leaves the document unchanged.
    const std::optional<QString> stored = document.Value(baseSection, passKey);
    if (stored && TDataProtection::IsSealed(*stored))
        document.SetValue(baseSection, passKey, QString());
    return document.Bytes();
}

QStringList SettingsFile::Load(tsys& record, Placement defaults,
                               const std::function<void(Placement)>& place) const {
    const TIniFile ini(fileName);
    // Every value then takes its default.
    QStringList notices;
    if (const std::optional<EIniFileException> refusal = ini.Refusal())
        notices.append(refusal->Message);
    const int left = ini.ReadInteger(unnamedSection, QStringLiteral("Left"), defaults.Left);
    const int top = ini.ReadInteger(unnamedSection, QStringLiteral("Top"), defaults.Top);
    // The record is still untouched here, so an exception from place leaves it as it was.
    place({left, top});
    record.File = ini.ReadString(baseSection, fileKey, defaultDatabaseFile);
    record.Login = ini.ReadString(baseSection, QStringLiteral("Login"), defaultLogin);
    notices.append(ReadPassword(ini, owner, record));
    // Needs File and Login filled in above, because the notice quotes both. The key itself is
    // looked for, since a file that names the default database outright reads the same as one that
    // names none.
    record.DefaultsNotice =
        ini.ValueExists(baseSection, fileKey) ? QString() : DefaultConnectionNotice(ini, record);
    record.Archive = ini.ReadString(baseSection, QStringLiteral("Archive"), QString());
    record.Data1 = ReadDate(ini, QStringLiteral("Data1"));
    record.Data2 = ReadDate(ini, QStringLiteral("Data2"));
    return notices;
}

void SettingsFile::Save(Placement placement, const tsys& record, const std::optional<QDate>& date1,
                        const std::optional<QDate>& date2) const {
    TIniFile ini(fileName);
    ini.WriteInteger(unnamedSection, QStringLiteral("Left"), placement.Left);
    ini.WriteInteger(unnamedSection, QStringLiteral("Top"), placement.Top);
    ini.WriteString(baseSection, fileKey, record.File);
    ini.WriteString(baseSection, QStringLiteral("Login"), record.Login);
    std::optional<QString> pass;
    std::optional<Exception> notSealed;
    // Only working out the text is guarded: a failure to write it below goes straight up. The
    // comparison inside needs the file's old password, so this comes before Pass is written.
    try {
        pass = PasswordToStore(ini, record);
    } catch (const Exception& error) {
        notSealed = error;
    }
    if (pass)
        ini.WriteString(baseSection, passKey, *pass);
    if (date1)
        ini.WriteString(unnamedSection, QStringLiteral("Data1"), SettingsDate::Format(*date1));
    if (date2)
        ini.WriteString(unnamedSection, QStringLiteral("Data2"), SettingsDate::Format(*date2));
    // Held back until here so that the dates are written too. It is a copy held as Exception, so
    // that is the type callers catch.
    if (notSealed)
        throw *notSealed;
}
