#pragma once

#include <QString>

class IniDocument;

// A private-profile file: sections in square brackets ("[]" is the unnamed one), then
// "key=value" lines; lines starting with ';' are comments. Names match without regard to
// case, blanks around names and values do not count, the first of repeated sections or keys
// is the one used. Every call reads or rewrites the file itself; nothing is cached.
class TIniFile {
public:
    explicit TIniFile(QString fileName);

    QString FileName() const { return fileName; }

    // Whether a write may be stored as far as permissions tell: the file may be written and its
    // folder takes a new file or is closed by its permissions only, or, with no file yet, the
    // folder takes one. A read-only file system or an immutable file or folder takes none.
    bool MayBeWritten() const;

    // A missing or unreadable file, section or key gives the default.
    QString ReadString(const QString& section, const QString& ident,
                       const QString& defaultValue) const;
    // Text that is not a decimal int gives the default as well.
    int ReadInteger(const QString& section, const QString& ident, int defaultValue) const;

    // Creates the file and the section as needed; the file is replaced as a whole, so a
    // failed write (EIniFileException) leaves the old one intact. Where the folder takes no
    // new file but the file may be written, the file is rewritten in place instead.
    void WriteString(const QString& section, const QString& ident, const QString& value);
    void WriteInteger(const QString& section, const QString& ident, int value);

private:
    IniDocument Load() const;
    void Store(const IniDocument& document) const;

    QString fileName;
};
