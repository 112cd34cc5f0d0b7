#include "platform/inifile/TIniFile.h"

#include "platform/core/FileDescriptor.h"
#include "platform/inifile/EIniFileException.h"
#include "platform/inifile/IniDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("папка");
    if (S_ISFIFO(mode))
        return QStringLiteral("канал (FIFO)");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("устройство");
    if (S_ISSOCK(mode))
        return QStringLiteral("сокет");
    return QStringLiteral("особый файл");
}

// Nothing where the file is simply not there.
std::optional<EIniFileException> OpeningRefusal(const QString& fileName, int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return std::nullopt;
    case ELOOP:
        return EIniFileException::NotAFile(
            fileName, QStringLiteral("символическая ссылка, которая ведёт по кругу"));
    case EACCES:
    case EPERM:
        return EIniFileException::Unreadable(fileName, QStringLiteral("нет прав на чтение"));
    default:
        return EIniFileException::Unreadable(fileName, SystemError(error));
    }
}

// Up to one byte past the limit, whatever size the file claims (`claimed`, room for which is
// made at once): a file that grows would be read on without end. Nothing where reading fails.
std::optional<QByteArray> ReadUpToLimit(int descriptor, qint64 claimed, qint64 limit) {
    QByteArray bytes;
    bytes.reserve(std::min(claimed, limit) + 1);
    std::array<char, 16 * 1024> chunk{};
    while (bytes.size() <= limit) {
        const auto wanted = static_cast<size_t>(
            std::min<qint64>(static_cast<qint64>(chunk.size()), limit + 1 - bytes.size()));
        const ssize_t got = read(descriptor, chunk.data(), wanted);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        bytes.append(chunk.data(), got);
    }
    return bytes;
}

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

bool TIniFile::ValueExists(const QString& section, const QString& ident) const {
    return Load().Value(section, ident).has_value();
}

int TIniFile::ReadInteger(const QString& section, const QString& ident, int defaultValue) const {
    bool isInteger = false;
    const int value = ReadString(section, ident, QString()).toInt(&isInteger, 10);
    return isInteger ? value : defaultValue;
}

void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value) {
    const Reading reading = Read();
    if (reading.refusal) {
        throw *reading.refusal;
    }
    IniDocument document(reading.bytes);
    if (document.Value(section, ident) == value) {
        return;
    }
    // Nor is a file made that would no longer be read.
    if (!document.SetValue(section, ident, value) || document.Bytes().size() > MaxSize) {
        throw EIniFileException::CannotWrite(fileName);
    }
    Store(document);
}

void TIniFile::WriteInteger(const QString& section, const QString& ident, int value) {
    WriteString(section, ident, QString::number(value));
}

// Only a regular file is opened, and without waiting: a pipe would hold the program up until
// some writer came, a device could answer anything. What the name stood for when asked may
// have changed by the opening, so what was opened is asked again.
TIniFile::Reading TIniFile::Read() const {
    const QByteArray name = QFile::encodeName(fileName);
    struct stat status {};
    if (stat(name.constData(), &status) != 0)
        return {{}, OpeningRefusal(fileName, errno)};
    if (!S_ISREG(status.st_mode))
        return {{}, EIniFileException::NotAFile(fileName, KindOf(status.st_mode))};
    const int opened = open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0)
        return {{}, OpeningRefusal(fileName, errno)};
    const FileDescriptor descriptor(opened);
    if (fstat(descriptor.Value(), &status) != 0)
        return {{}, EIniFileException::Unreadable(fileName, SystemError(errno))};
    if (!S_ISREG(status.st_mode))
        return {{}, EIniFileException::NotAFile(fileName, KindOf(status.st_mode))};
    if (status.st_size > MaxSize)
        return {{}, EIniFileException::TooLarge(fileName)};
    const std::optional<QByteArray> bytes =
        ReadUpToLimit(descriptor.Value(), status.st_size, MaxSize);
    if (!bytes)
        return {{}, EIniFileException::Unreadable(fileName, SystemError(errno))};
    if (bytes->size() > MaxSize)
        return {{}, EIniFileException::TooLarge(fileName)};
    if (!IniEncoding::HoldsText(*bytes))
        return {{}, EIniFileException::NotText(fileName)};
    return {*bytes, std::nullopt};
}

std::optional<EIniFileException> TIniFile::Refusal() const {
    return Read().refusal;
}

QByteArray TIniFile::Contents() const {
    return Read().bytes;
}

IniDocument TIniFile::Load() const {
    return IniDocument(Contents());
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
