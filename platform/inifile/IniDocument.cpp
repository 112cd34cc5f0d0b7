#include "platform/inifile/IniDocument.h"

namespace {
const QByteArray utf8Bom("\xEF\xBB\xBF");

bool SameName(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

bool BreaksLine(const QString& text) {
    return text.contains(u'\n') || text.contains(u'\r');
}

QByteArray KeyLine(const QString& key, const QString& value) {
    return (key.trimmed() + u'=' + value).toUtf8();
}
} // namespace

IniDocument::IniDocument(QByteArray bytes) : bytes(std::move(bytes)) {
    Parse();
}

std::optional<QString> IniDocument::Value(const QString& section, const QString& key) const {
    const auto sectionLine = FindSection(section);
    if (!sectionLine) {
        return std::nullopt;
    }
    const auto keyLine = FindKey(*sectionLine, key);
    if (!keyLine) {
        return std::nullopt;
    }
    return lines[*keyLine].value;
}

void IniDocument::SetValue(const QString& section, const QString& key, const QString& value) {
    const auto sectionLine = FindSection(section);
    if (!sectionLine) {
        AppendSection(section, key, value);
    } else if (const auto keyLine = FindKey(*sectionLine, key)) {
        const Line& line = lines[*keyLine];
        bytes.replace(line.begin, line.end - line.begin, KeyLine(line.name, value));
    } else {
        InsertAfter(LastKeyOrHeader(*sectionLine), key, value);
    }
    Parse();
}

bool IniDocument::CanHold(const QString& section, const QString& key, const QString& value) {
    const QString name = key.trimmed();
    // A byte-order mark that starts a line is dropped when the line is read.
    return !BreaksLine(section) && !BreaksLine(key) && !BreaksLine(value) &&
           !section.contains(u']') && !name.isEmpty() && !name.contains(u'=') &&
           !name.startsWith(u';') && !name.startsWith(u'[') &&
           !name.startsWith(QChar::ByteOrderMark);
}

void IniDocument::Parse() {
    lines.clear();
    qsizetype begin = bytes.startsWith(utf8Bom) ? utf8Bom.size() : 0;
    while (begin < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', begin);
        qsizetype end = newline < 0 ? bytes.size() : newline;
        // A CR before the LF belongs to the line end, not to the text.
        if (newline >= 0 && end > begin && bytes.at(end - 1) == '\r')
            --end;
        Line line = ParseLine(QString::fromUtf8(bytes.constData() + begin, end - begin));
        line.begin = begin;
        line.end = end;
        line.next = newline < 0 ? bytes.size() : newline + 1;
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
        if (close > 0) {
            line.kind = Kind::Section;
            line.name = trimmed.mid(1, close - 1).trimmed();
        }
        return line;
    }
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

QByteArray IniDocument::LineEnd() const {
    const qsizetype newline = bytes.indexOf('\n');
    return newline > 0 && bytes[newline - 1] == '\r' ? QByteArrayLiteral("\r\n")
                                                     : QByteArrayLiteral("\n");
}

void IniDocument::AppendSection(const QString& section, const QString& key, const QString& value) {
    const QByteArray lineEnd = LineEnd();
    QByteArray text;
    if (!lines.empty() && lines.back().next == lines.back().end) {
        text += lineEnd;
    }
    text += (u'[' + section.trimmed() + u']').toUtf8() + lineEnd + KeyLine(key, value) + lineEnd;
    bytes.append(text);
}

void IniDocument::InsertAfter(size_t line, const QString& key, const QString& value) {
    const Line& after = lines[line];
    const QByteArray lineEnd = LineEnd();
    if (after.next > after.end) {
        bytes.insert(after.next, KeyLine(key, value) + lineEnd);
    } else {
        bytes.insert(after.end, lineEnd + KeyLine(key, value));
    }
}
