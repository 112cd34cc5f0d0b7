#include "platform/inifile/TIniFile.h"

#include "platform/inifile/EIniFileException.h"
#include "platform/inifile/IniDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool MayWrite(const QString& path) {
    return faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
}

// A shared install: the folder is not this user's to add files to, but the file is made
// writable for its users.
bool OnlyTheFileMayBeWritten(const QString& fileName) {
    const QString target = QFileInfo(fileName).canonicalFilePath();
    if (target.isEmpty() || !QFileInfo(target).isFile()) {
        return false;
    }
    // Only a folder closed by its permissions: a read-only file system or an immutable folder
    // is no place to rewrite a file either.
    return !MayWrite(QFileInfo(target).absolutePath()) && errno == EACCES && MayWrite(target);
}

// QSaveFile writes a temporary file beside the old one, syncs it and renames it over,
// keeping the old file's permissions; until the commit the old file is untouched.
// Unbuffered, since a buffered write that fails only at the commit's flush is renamed
// over the old file all the same. False when the temporary file cannot be made.
bool Replace(const QString& fileName, const QByteArray& bytes) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        throw EIniFileException::CannotWrite(fileName);
    }
    return true;
}

// Truncates the file and writes it anew where it stands. This gives up what the replace
// guarantees: a crash, a power cut or a full disk part way through leaves the file cut
// short or half written, and a reader at that moment sees it so.
void RewriteInPlace(const QString& fileName, const QByteArray& bytes) {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::ExistingOnly |
                   QIODevice::Unbuffered) ||
        file.write(bytes) != bytes.size() || !file.flush() || fsync(file.handle()) != 0) {
        throw EIniFileException::CannotWrite(fileName);
    }
}

} // namespace

TIniFile::TIniFile(QString fileName) : fileName(std::move(fileName)) {}

bool TIniFile::MayBeWritten() const {
    const QFileInfo file(fileName);
    if (!file.exists()) {
        return MayWrite(file.absolutePath());
    }
    // The replace lands beside the file a link names, so that is the folder asked.
    const QString target = file.canonicalFilePath();
    return MayWrite(target) &&
           (MayWrite(QFileInfo(target).absolutePath()) || OnlyTheFileMayBeWritten(fileName));
}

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
    const std::optional<QByteArray> bytes = Bytes();
    if (!bytes) {
        throw EIniFileException::TooLarge(fileName);
    }
    IniDocument document(*bytes);
    // Nor is a file made that would no longer be read.
    if (!document.SetValue(section, ident, value) || document.Bytes().size() > MaxSize) {
        throw EIniFileException::CannotWrite(fileName);
    }
    Store(document);
}

void TIniFile::WriteInteger(const QString& section, const QString& ident, int value) {
    WriteString(section, ident, QString::number(value));
}

// Read up to one byte past the limit, whatever size the file claims: a device or a file that
// grows would be read on without end.
std::optional<QByteArray> TIniFile::Bytes() const {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    QByteArray bytes = file.read(MaxSize + 1);
    if (bytes.size() > MaxSize) {
        return std::nullopt;
    }
    return bytes;
}

bool TIniFile::TooLarge() const {
    return !Bytes();
}

IniDocument TIniFile::Load() const {
    return IniDocument(Bytes().value_or(QByteArray()));
}

void TIniFile::Store(const IniDocument& document) const {
    const QByteArray& bytes = document.Bytes();
    if (Replace(fileName, bytes)) {
        return;
    }
    if (!OnlyTheFileMayBeWritten(fileName)) {
        throw EIniFileException::CannotWrite(fileName);
    }
    RewriteInPlace(fileName, bytes);
}
