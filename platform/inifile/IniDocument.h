#pragma once

#include "platform/inifile/IniEncoding.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// The bytes of a private-profile file and the lines found in them, in the encoding the file
// is in (IniEncoding). A change rewrites only the line it concerns (or adds one), in that same
// encoding, so every other byte of the file stays as it was.
class IniDocument {
public:
    explicit IniDocument(QByteArray bytes);

    // The value of the first matching key in the first matching section.
    std::optional<QString> Value(const QString& section, const QString& key) const;

    // Writes the value where the names and the value can be written in the file's encoding
    // without being read back differently, spilling into other lines, changing how the rest
    // reads or making it no text (a control character); otherwise false, and the document
    // stays as it was.
    bool SetValue(const QString& section, const QString& key, const QString& value);

    const QByteArray& Bytes() const { return bytes; }
    IniEncoding Encoding() const { return encoding; }

private:
    enum class Kind { Section, Key, Other };
    struct Line {
        qsizetype begin; // first byte of the text
        qsizetype end;   // one past the text, before the line end
        qsizetype next;  // first byte of the next line
        bool ended;      // by a line break; the last line may have none
        Kind kind;
        QString name;
        QString value;

        bool IsSection() const { return kind == Kind::Section; }
        bool IsKey() const { return kind == Kind::Key; }
        bool operator==(const Line&) const = default;
    };

    IniDocument(QByteArray bytes, IniEncoding encoding);

    static bool FitsOnItsLine(const QString& section, const QString& key, const QString& value);
    // The bytes with the value written, when the document can hold it.
    std::optional<QByteArray> Held(const QString& section, const QString& key,
                                   const QString& value) const;
    // The bytes with the value written, or nothing when the encoding cannot hold the text.
    std::optional<QByteArray> Written(const QString& section, const QString& key,
                                      const QString& value) const;
    bool ReadsAsMeant(const QByteArray& written) const;
    void Parse();
    static Line ParseLine(const QString& text);
    std::optional<size_t> FindSection(const QString& section) const;
    std::optional<size_t> FindKey(size_t sectionLine, const QString& key) const;
    size_t LastKeyOrHeader(size_t sectionLine) const;
    QString LineEnd() const;
    // The bytes with `text` put in at `at`, or nothing when the encoding cannot hold it.
    std::optional<QByteArray> Inserted(qsizetype at, const QString& text) const;
    std::optional<QByteArray> WithSection(const QString& section, const QString& key,
                                          const QString& value) const;
    std::optional<QByteArray> WithKeyAfter(size_t line, const QString& key,
                                           const QString& value) const;
    std::optional<QByteArray> WithValue(const Line& keyLine, const QString& value) const;

    QByteArray bytes;
    IniEncoding encoding;
    std::vector<Line> lines;
};
