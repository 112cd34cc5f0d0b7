#include "platform/inifile/EIniFileException.h"

#include <QFileInfo>

EIniFileException EIniFileException::CannotWrite(const QString& fileName) {
    return EIniFileException(QStringLiteral("Не удалось записать файл настроек ") +
                             QFileInfo(fileName).absoluteFilePath());
}

EIniFileException EIniFileException::TooLarge(const QString& fileName) {
    return EIniFileException(
        QStringLiteral("Файл настроек %1 больше 1 МБ — это не файл настроек. Он не прочитан и не "
                       "будет перезаписан: программа работает с настройками по умолчанию.")
            .arg(QFileInfo(fileName).absoluteFilePath()));
}
