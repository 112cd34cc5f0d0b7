#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// How the text of a private-profile file is stored. Windows reads and writes such a file in
// UTF-16LE when it starts with that byte-order mark, and otherwise in the ANSI code page
// (Windows-1251 on a Russian system); this program writes UTF-8. So a UTF-16LE mark means
// UTF-16LE, text that is valid UTF-8 (or starts with its mark) is UTF-8, and anything else is
// Windows-1251.
class IniEncoding {
public:
    enum class Kind { Utf8, Utf16Le, Windows1251 };

    explicit IniEncoding(Kind kind) : kind(kind) {}
    // The encoding a file with these bytes is in; an empty file is UTF-8.
    static IniEncoding Of(const QByteArray& bytes);
    // Whether the bytes are text in their encoding: only text characters, no half of a
    // surrogate pair, and not UTF-16 that Windows would not read as such (big-endian, or
    // without its mark), which in the other encodings reads as one NUL every other byte.
    static bool HoldsText(const QByteArray& bytes);
    // No control character but blanks and line breaks, and NULs, which a crash can leave in
    // place of what was written last.
    static bool IsTextCharacter(QChar character);

    // The byte-order mark the bytes start with, if any, in this encoding.
    qsizetype MarkSize(const QByteArray& bytes) const;
    // Bytes a character code unit takes: a line break is looked for only at such a boundary.
    qsizetype UnitSize() const { return kind == Kind::Utf16Le ? 2 : 1; }
    // Where the next line feed at or after `from` starts, or -1.
    qsizetype IndexOfLineFeed(const QByteArray& bytes, qsizetype from) const;
    // Whether the text in [begin, end) ends with a carriage return.
    bool EndsWithCarriageReturn(const QByteArray& bytes, qsizetype begin, qsizetype end) const;

    QString Decode(const char* data, qsizetype size) const;
    // Nothing when the encoding cannot hold the text as it is.
    std::optional<QByteArray> Encode(const QString& text) const;

    friend bool operator==(IniEncoding a, IniEncoding b) { return a.kind == b.kind; }

private:
    QByteArray Unit(char16_t character) const;

    Kind kind;
};
