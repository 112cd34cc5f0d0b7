// libFuzzer target of the settings file reader: any bytes parse, in UTF-8, Windows-1251 or
// UTF-16LE, every lookup answers, and a value written reads back with no other value and no
// other line of the file changed.
//
// The input is the file, optionally followed by two NULs and, separated by NULs, the section,
// key and value (UTF-8) to write and the section and key of one more lookup. Without them each
// of the program's own keys is written in turn, with a Latin and with a Cyrillic value.
#include "platform/inifile/IniDocument.h"

#include <QByteArrayView>
#include <QList>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Name {
    QString section;
    QString key;
};

const std::vector<Name> programKeys{{"", "Left"},    {"", "Top"},      {"", "Data1"},
                                    {"", "Data2"},   {"Base", "File"}, {"Base", "Login"},
                                    {"Base", "Pass"}};

void Require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "violated: %s\n", what);
        std::abort();
    }
}

bool SameName(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

bool Same(const Name& a, const Name& b) {
    return SameName(a.section, b.section) && SameName(a.key, b.key);
}

// What a change took out of the old bytes, as text: what lies between the longest prefix and
// suffix the old and new bytes share, widened to whole code units of the encoding.
QString Removed(const IniDocument& before, const QByteArray& after) {
    const QByteArray& old = before.Bytes();
    const qsizetype shorter = std::min(old.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < shorter && old[prefix] == after[prefix]) {
        ++prefix;
    }
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           old[old.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
        ++suffix;
    }
    const IniEncoding encoding = before.Encoding();
    const qsizetype unit = encoding.UnitSize();
    const qsizetype begin = prefix / unit * unit;
    const qsizetype end = std::min(old.size(), (old.size() - suffix + unit - 1) / unit * unit);
    return encoding.Decode(old.constData() + begin, end - begin);
}

void CheckWrite(const IniDocument& before, const Name& target, const QString& value,
                const std::vector<Name>& lookups) {
    IniDocument after = before;
    if (!after.SetValue(target.section, target.key, value)) {
        Require(after.Bytes() == before.Bytes(), "a refused write changes nothing");
        return;
    }
    Require(after.Value(target.section, target.key) == value.trimmed(), "the value reads back");
    Require(IniDocument(after.Bytes()).Value(target.section, target.key) == value.trimmed(),
            "the value reads back from the bytes written");
    for (const Name& other : lookups) {
        Require(Same(other, target) ||
                    after.Value(other.section, other.key) == before.Value(other.section, other.key),
                "other values stay as they were");
    }
    Require(!Removed(before, after.Bytes()).contains(u'\n'), "no line but the key's own changes");
    Require(IniDocument(after.Bytes()).Encoding() == before.Encoding() ||
                QByteArrayView(after.Bytes()).isValidUtf8(),
            "the file keeps its encoding");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype split = input.indexOf(QByteArray("\0\0", 2));
    const IniDocument document(split < 0 ? input : input.left(split));

    std::vector<Name> lookups = programKeys;
    if (split < 0) {
        for (const Name& key : programKeys) {
            CheckWrite(document, key, QStringLiteral("1"), lookups);
            CheckWrite(document, key, QStringLiteral("ЖТЛ"), lookups);
        }
        return 0;
    }
    QList<QString> parts;
    for (const QByteArray& part : input.mid(split + 2).split('\0')) {
        parts << QString::fromUtf8(part);
    }
    while (parts.size() < 5) {
        parts << QString();
    }
    const Name target{parts[0], parts[1]};
    lookups.push_back(target);
    lookups.push_back({parts[3], parts[4]});
    for (const Name& lookup : lookups) {
        document.Value(lookup.section, lookup.key);
    }
    CheckWrite(document, target, parts[2], lookups);
    return 0;
}
