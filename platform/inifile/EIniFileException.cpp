/*
 * Builds the messages for two settings-file failures: a file that could not be written and one
 * over the size limit.
 */
#include "platform/inifile/EIniFileException.h"

#include <QFileInfo>

EIniFileException EIniFileException::CannotWrite(const QString& fileName) {
    // A relative name is resolved against the current directory, so that the message tells which
    // file is meant.
    return EIniFileException(QStringLiteral("Не удалось записать файл настроек ") +
                             QFileInfo(fileName).absoluteFilePath());
}

EIniFileException EIniFileException::TooLarge(const QString& fileName) {
    return EIniFileException(
        QStringLiteral("Файл настроек %1 больше 1 МБ — это не файл настроек. Программа его не "
                       "читает и не перезаписывает и работает с настройками по умолчанию. Чтобы "
                       "настройки сохранялись, удалите или переименуйте этот файл.")
            .arg(QFileInfo(fileName).absoluteFilePath()));
}
