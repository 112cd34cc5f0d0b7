#include "platform/inifile/TIniFile.h"

#include "platform/inifile/EIniFileException.h"
#include "platform/inifile/IniDocument.h"

#include <QFile>
#include <QSaveFile>

TIniFile::TIniFile(QString fileName) : fileName(std::move(fileName)) {}

QString TIniFile::ReadString(const QString& section, const QString& ident,
                             const QString& defaultValue) const {
    return Load().Value(section, ident).value_or(defaultValue);
}

int TIniFile::ReadInteger(const QString& section, const QString& ident, int defaultValue) const {
    bool isInteger = false;
    const int value = ReadString(section, ident, QString()).toInt(&isInteger, 10);
    return isInteger ? value : defaultValue;
}

void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value) {
    if (!IniDocument::CanHold(section, ident, value)) {
        throw EIniFileException::CannotWrite(fileName);
    }
    IniDocument document = Load();
    document.SetValue(section, ident, value);
    Store(document);
}

void TIniFile::WriteInteger(const QString& section, const QString& ident, int value) {
    WriteString(section, ident, QString::number(value));
}

IniDocument TIniFile::Load() const {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return IniDocument(QByteArray());
    }
    return IniDocument(file.readAll());
}

void TIniFile::Store(const IniDocument& document) const {
    // QSaveFile writes a temporary file beside the old one, syncs it and renames it over,
    // keeping the old file's permissions; until the commit the old file is untouched.
    // Unbuffered, since a buffered write that fails only at the commit's flush is renamed
    // over the old file all the same.
    QSaveFile file(fileName);
    const QByteArray& bytes = document.Bytes();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        throw EIniFileException::CannotWrite(fileName);
    }
}
