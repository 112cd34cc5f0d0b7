#include "platform/inifile/EIniFileException.h"

#include <QFileInfo>

EIniFileException EIniFileException::CannotWrite(const QString& fileName) {
    return EIniFileException(QStringLiteral("Не удалось записать файл настроек ") +
                             QFileInfo(fileName).absoluteFilePath());
}
