#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// The bytes of a private-profile file and the lines found in them. A change rewrites only
// the line it concerns (or adds one), so every other byte of the file stays as it was.
class IniDocument {
public:
    explicit IniDocument(QByteArray bytes);

    // The value of the first matching key in the first matching section.
    std::optional<QString> Value(const QString& section, const QString& key) const;
    void SetValue(const QString& section, const QString& key, const QString& value);

    // Whether the names and the value can be written without being read back differently
    // or spilling into other lines.
    static bool CanHold(const QString& section, const QString& key, const QString& value);

    const QByteArray& Bytes() const { return bytes; }

private:
    enum class Kind { Section, Key, Other };
    struct Line {
        qsizetype begin; // first byte of the text
        qsizetype end;   // one past the text, before the line end
        qsizetype next;  // first byte of the next line
        Kind kind;
        QString name;
        QString value;

        bool IsSection() const { return kind == Kind::Section; }
        bool IsKey() const { return kind == Kind::Key; }
    };

    void Parse();
    static Line ParseLine(const QString& text);
    std::optional<size_t> FindSection(const QString& section) const;
    std::optional<size_t> FindKey(size_t sectionLine, const QString& key) const;
    size_t LastKeyOrHeader(size_t sectionLine) const;
    QByteArray LineEnd() const;
    void AppendSection(const QString& section, const QString& key, const QString& value);
    void InsertAfter(size_t line, const QString& key, const QString& value);

    QByteArray bytes;
    std::vector<Line> lines;
};
