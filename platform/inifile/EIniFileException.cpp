/*
 * Builds the messages shown to the user when the settings file cannot be read or written. Each
 * factory returns an exception for the caller to throw and checks nothing itself; three of them
 * share the wording of NoSettingsFile.
 */
#include "platform/inifile/EIniFileException.h"

#include "platform/core/HomeOwner.h"

#include <QFileInfo>

namespace {
QString FullPath(const QString& fileName) {
    // Makes a relative name absolute against the current directory, so the user can find the file;
    // it need not exist, and symbolic links are not resolved.
    return QFileInfo(fileName).absoluteFilePath();
}

// What such a file is, then what the program does about it and what the user may.
EIniFileException NoSettingsFile(const QString& fileName, const QString& what) {
    // Both arguments go into one arg call, which replaces them in a single pass: a "%2" inside the
    // path stays as it is.
    return EIniFileException(
        QStringLiteral("Файл настроек %1 %2. Программа его не читает и не перезаписывает и "
                       "работает с настройками по умолчанию. Чтобы настройки сохранялись, удалите "
                       "или переименуйте этот файл.")
            .arg(FullPath(fileName), what));
}
} // namespace

EIniFileException EIniFileException::CannotWrite(const QString& fileName) {
    return EIniFileException(QStringLiteral("Не удалось записать файл настроек ") +
                             FullPath(fileName));
}

EIniFileException EIniFileException::TooLarge(const QString& fileName) {
    // The limit appears here only as text, so it has to be kept in step with the check that leads
    // to this message.
    return NoSettingsFile(fileName, QStringLiteral("больше 1 МБ — это не файл настроек"));
}

EIniFileException EIniFileException::NotAFile(const QString& fileName, const QString& what) {
    // The text given in what lands in the middle of the sentence, between the dash and the comma,
    // so it should be a short noun phrase.
    return NoSettingsFile(fileName, QStringLiteral("— %1, а не обычный файл").arg(what));
}

EIniFileException EIniFileException::NotText(const QString& fileName) {
    return NoSettingsFile(fileName, QStringLiteral("— не текст в кодировке UTF-8, Windows-1251 или "
                                                   "UTF-16LE, это не файл настроек"));
}

EIniFileException EIniFileException::Unreadable(const QString& fileName, const QString& why) {
    // Unlike NoSettingsFile, this does not advise deleting the file, since it may hold good
    // settings that merely cannot be read now.
    return EIniFileException(
        QStringLiteral("Файл настроек %1 прочитать нельзя: %2. Программа работает с настройками "
                       "по умолчанию и этот файл не перезаписывает.")
            .arg(FullPath(fileName), why));
}

EIniFileException EIniFileException::InAnotherUsersFolder(const QString& fileName,
                                                          const QString& owner) {
    // The placeholders are, in order, the file's path, the folder's owner and the user running the
    // program; the last is looked up here, not passed in.
    return EIniFileException(
        QStringLiteral("Настройки не сохранены в %1: эта папка пользователя %2, а программа "
                       "запущена от имени %3. Файл, оставленный в ней, он не смог бы ни изменить, "
                       "ни удалить.")
            .arg(FullPath(fileName), owner, HomeOwner::ThisUser()));
}
