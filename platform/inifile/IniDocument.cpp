/*
 * Splits the bytes of a settings file into lines with byte offsets, answers lookups from those
 * lines, and makes a change by splicing encoded text into a copy of the bytes. A write passes a
 * check of the names and the value, then replaces a key line, adds one or appends a section, and
 * the result is parsed afresh before it is accepted. Accepted bytes take the place of the old ones
 * and are parsed again, since the offsets in the lines hold for one state of the bytes. The
 * encoding is settled at construction and kept across writes.
 */
#include "platform/inifile/IniDocument.h"

#include <algorithm>

namespace {
// Names in the lines are trimmed already; the trim here matters for the caller's, so " Key " finds
// "key".
bool SameName(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

bool BreaksLine(const QString& text) {
    return text.contains(u'\n') || text.contains(u'\r');
}

// Such a file would no longer be read as text.
bool HoldsControlCharacter(const QString& text) {
    return !std::all_of(text.begin(), text.end(), &IniEncoding::IsTextCharacter);
}

QString KeyLine(const QString& key, const QString& value) {
    return key.trimmed() + u'=' + value;
}
} // namespace

// The bytes are copied, not moved: the two arguments may be evaluated in either order, and a move
// could empty the bytes before their encoding is looked for.
IniDocument::IniDocument(QByteArray bytes) : IniDocument(bytes, IniEncoding::Of(bytes)) {}

IniDocument::IniDocument(QByteArray bytes, IniEncoding encoding)
    : bytes(std::move(bytes)), encoding(encoding) {
    Parse();
}

std::optional<QString> IniDocument::Value(const QString& section, const QString& key) const {
    const auto sectionLine = FindSection(section);
    if (!sectionLine) {
        return std::nullopt;
    }
    // Repeated sections are not merged: with "[a]", "x=1", "[A]", "y=2", asking for y in a finds
    // nothing.
    const auto keyLine = FindKey(*sectionLine, key);
    if (!keyLine) {
        return std::nullopt;
    }
    return lines[*keyLine].value;
}

bool IniDocument::SetValue(const QString& section, const QString& key, const QString& value) {
    // The candidate is built apart from the document, so a refusal at any stage leaves bytes and
    // lines untouched.
    auto held = Held(section, key, value);
    if (!held) {
        return false;
    }
    bytes = std::move(*held);
    Parse();
    return true;
}

bool IniDocument::FitsOnItsLine(const QString& section, const QString& key, const QString& value) {
    // Trimmed first, as KeyLine does, so that " ;x" is caught as the comment it would become.
    // Likewise a key "a=b" would be read as key "a", and a section "a]b" as "a".
    const QString name = key.trimmed();
    // A byte-order mark that starts a line is dropped when the line is read.
    return !BreaksLine(section) && !BreaksLine(key) && !BreaksLine(value) &&
           !HoldsControlCharacter(section + key + value) && !section.contains(u']') &&
           !name.isEmpty() && !name.contains(u'=') && !name.startsWith(u';') &&
           !name.startsWith(u'[') && !name.startsWith(QChar::ByteOrderMark);
}

std::optional<QByteArray> IniDocument::Held(const QString& section, const QString& key,
                                            const QString& value) const {
    if (!FitsOnItsLine(section, key, value)) {
        return std::nullopt;
    }
    auto written = Written(section, key, value);
    if (!written || !ReadsAsMeant(*written)) {
        return std::nullopt;
    }
    return written;
}

std::optional<QByteArray> IniDocument::Written(const QString& section, const QString& key,
                                               const QString& value) const {
    const auto sectionLine = FindSection(section);
    if (!sectionLine) {
        return WithSection(section, key, value);
    }
    if (const auto keyLine = FindKey(*sectionLine, key)) {
        return WithValue(lines[*keyLine], value);
    }
    // The section is there but lacks the key, so the line goes inside it; a second header of that
    // name would never be reached by FindSection.
    return WithKeyAfter(LastKeyOrHeader(*sectionLine), key, value);
}

// Text of one encoding can be valid in another too: a Windows-1251 file whose only bytes
// that are not UTF-8 are rewritten could read as UTF-8 the next time.
bool IniDocument::ReadsAsMeant(const QByteArray& written) const {
    // A different detected encoding is still fine when both readings give equal lines, offsets
    // included. If the last Cyrillic value of a Windows-1251 file becomes ASCII, the file is then
    // detected as UTF-8 but reads the same.
    return IniEncoding::Of(written) == encoding ||
           IniDocument(written).lines == IniDocument(written, encoding).lines;
}

// Offsets count from the start of the bytes, mark included. For "a=1\r\nb=2" in a one-byte
// encoding the first line has begin 0, end 3, next 5, and the second begin 5, end 8, next 8 and no
// line break. An empty file has no lines, and a final line break adds no empty one.
void IniDocument::Parse() {
    lines.clear();
    const qsizetype unit = encoding.UnitSize();
    qsizetype begin = encoding.MarkSize(bytes);
    while (begin < bytes.size()) {
        const qsizetype newline = encoding.IndexOfLineFeed(bytes, begin);
        // A stray byte that ends a file of two-byte units stays out of the text, so that
        // what is put in after the text keeps to the units.
        qsizetype end = newline < 0 ? begin + (bytes.size() - begin) / unit * unit : newline;
        // A CR before the LF belongs to the line end, not to the text.
        if (newline >= 0 && encoding.EndsWithCarriageReturn(bytes, begin, end))
            end -= unit;
        Line line = ParseLine(encoding.Decode(bytes.constData() + begin, end - begin));
        line.begin = begin;
        line.end = end;
        line.ended = newline >= 0;
        // Without a line feed this jumps past a stray last byte too, which ends the loop; stopping
        // at `end` would repeat forever on that byte.
        line.next = newline < 0 ? bytes.size() : newline + unit;
        begin = line.next;
        lines.push_back(std::move(line));
    }
}

IniDocument::Line IniDocument::ParseLine(const QString& text) {
    Line line{};
    line.kind = Kind::Other;
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(u'[')) {
        const qsizetype close = trimmed.indexOf(u']');
        // A '[' without its ']' leaves the line as Other, even if it holds a '='. "[]" has its
        // bracket at 1 and gives the empty name.
        if (close > 0) {
            line.kind = Kind::Section;
            line.name = trimmed.mid(1, close - 1).trimmed();
        }
        return line;
    }
    // The first '=' divides, so "a=b=c" is key "a" with value "b=c".
    const qsizetype equals = trimmed.indexOf(u'=');
    if (trimmed.startsWith(u';') || equals < 0) {
        return line;
    }
    line.kind = Kind::Key;
    line.name = trimmed.left(equals).trimmed();
    line.value = trimmed.mid(equals + 1).trimmed();
    return line;
}

std::optional<size_t> IniDocument::FindSection(const QString& section) const {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].IsSection() && SameName(lines[i].name, section)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<size_t> IniDocument::FindKey(size_t sectionLine, const QString& key) const {
    for (size_t i = sectionLine + 1; i < lines.size() && !lines[i].IsSection(); ++i) {
        if (lines[i].IsKey() && SameName(lines[i].name, key)) {
            return i;
        }
    }
    return std::nullopt;
}

size_t IniDocument::LastKeyOrHeader(size_t sectionLine) const {
    size_t last = sectionLine;
    for (size_t i = sectionLine + 1; i < lines.size() && !lines[i].IsSection(); ++i) {
        if (lines[i].IsKey()) {
            last = i;
        }
    }
    return last;
}

// New lines end as the file's first line does.
QString IniDocument::LineEnd() const {
    const auto first =
        std::find_if(lines.begin(), lines.end(), [](const Line& line) { return line.ended; });
    // The line end is measured in bytes: LF takes one unit and CRLF two, so 2 > 1 or, in UTF-16LE,
    // 4 > 2 means CRLF. A file with no line break gets LF.
    return first != lines.end() && first->next - first->end > encoding.UnitSize()
               ? QStringLiteral("\r\n")
               : QStringLiteral("\n");
}

std::optional<QByteArray> IniDocument::Inserted(qsizetype at, const QString& text) const {
    const auto encoded = encoding.Encode(text);
    if (!encoded) {
        return std::nullopt;
    }
    QByteArray written = bytes;
    written.insert(at, *encoded);
    return written;
}

std::optional<QByteArray> IniDocument::WithSection(const QString& section, const QString& key,
                                                   const QString& value) const {
    const QString lineEnd = LineEnd();
    const QString text = u'[' + section.trimmed() + u']' + lineEnd + KeyLine(key, value) + lineEnd;
    // The open last line needs a break first, or the header would join its text. Inserting at its
    // end, not at the end of the bytes, keeps two-byte units aligned before a stray byte.
    if (!lines.empty() && !lines.back().ended) {
        return Inserted(lines.back().end, lineEnd + text);
    }
    return Inserted(bytes.size(), text);
}

std::optional<QByteArray> IniDocument::WithKeyAfter(size_t line, const QString& key,
                                                    const QString& value) const {
    const Line& after = lines[line];
    const QString lineEnd = LineEnd();
    if (after.ended) {
        return Inserted(after.next, KeyLine(key, value) + lineEnd);
    }
    // The break goes in front and none follows, so a file that ended without one still does:
    // "[s]\na=1" becomes "[s]\na=1\nb=2".
    return Inserted(after.end, lineEnd + KeyLine(key, value));
}

std::optional<QByteArray> IniDocument::WithValue(const Line& keyLine, const QString& value) const {
    // The key keeps the file's spelling, not the caller's, but blanks around it go. The line end
    // lies outside the replaced range, so "  Key = 1\r\n" set to 2 becomes "Key=2\r\n".
    const auto encoded = encoding.Encode(KeyLine(keyLine.name, value));
    if (!encoded) {
        return std::nullopt;
    }
    QByteArray written = bytes;
    written.replace(keyLine.begin, keyLine.end - keyLine.begin, *encoded);
    return written;
}
