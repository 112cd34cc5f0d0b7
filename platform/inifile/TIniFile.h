#pragma once

#include "platform/inifile/EIniFileException.h"

#include <QByteArray>
#include <QString>
#include <optional>

class IniDocument;

// A private-profile file: sections in square brackets ("[]" is the unnamed one), then
// "key=value" lines; lines starting with ';' are comments. Names match without regard to
// case, blanks around names and values do not count, the first of repeated sections or keys
// is the one used. Every call reads or rewrites the file itself; nothing is cached.
// A file larger than MaxSize is no settings file, nor is anything but a regular file, one that
// may not be read or one that holds no text (IniEncoding::HoldsText): such a file is not read,
// beyond what tells what it is, and never rewritten. Opening it never waits, for a pipe say.
class TIniFile {
public:
    static constexpr qint64 MaxSize = 1024 * 1024;

    explicit TIniFile(QString fileName);

    QString FileName() const { return fileName; }

    // Why the file is no settings file; nothing for one that is, or is missing.
    std::optional<EIniFileException> Refusal() const;
    // The bytes of the file; none for a missing one or one that is no settings file.
    QByteArray Contents() const;

    // Whether a write may be stored as far as permissions tell: the file may be written and its
    // folder takes a new file or is closed by its permissions only, or, with no file yet, the
    // folder takes one. A read-only file system or an immutable file or folder takes none.
    bool MayBeWritten() const;

    // A missing file or one that is no settings file, a missing section or key gives the
    // default.
    QString ReadString(const QString& section, const QString& ident,
                       const QString& defaultValue) const;
    bool ValueExists(const QString& section, const QString& ident) const;
    // Text that is not a decimal int gives the default as well.
    int ReadInteger(const QString& section, const QString& ident, int defaultValue) const;

    // Creates the file and the section as needed; the file is replaced as a whole, so a
    // failed write (EIniFileException) leaves the old one intact. Where the folder takes no
    // new file but the file may be written, the file is rewritten in place instead. A file that
    // is no settings file raises its Refusal; a write that would make it too large is refused.
    // A value the key already reads as leaves the file as it is.
    void WriteString(const QString& section, const QString& ident, const QString& value);
    void WriteInteger(const QString& section, const QString& ident, int value);

private:
    struct Reading {
        QByteArray bytes;
        std::optional<EIniFileException> refusal;
    };
    Reading Read() const;
    IniDocument Load() const;
    void Store(const IniDocument& document) const;

    QString fileName;
};
