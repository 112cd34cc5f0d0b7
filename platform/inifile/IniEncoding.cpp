/*
 * Picks one of three encodings from a file's bytes, then does the byte-level work in it: measuring
 * the mark, finding line ends, decoding and encoding. Line searches work on whole code units, two
 * bytes in UTF-16LE and one otherwise, with offsets counted from the start of the file, mark
 * included. The check for text makes the same choice of encoding first, then looks for content
 * that does not belong in text.
 */
#include "platform/inifile/IniEncoding.h"

#include "platform/inifile/Windows1251.h"

#include <QByteArrayView>
#include <QtEndian>
#include <algorithm>

namespace {
const QByteArray utf8Mark("\xEF\xBB\xBF");
const QByteArray utf16LeMark("\xFF\xFE");
const QByteArray utf16BeMark("\xFE\xFF");

QString DecodeUtf16Le(const char* data, qsizetype size) {
    // A stray last byte of a file cut short is no character.
    QString text(size / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        text[i] = QChar(qFromLittleEndian<char16_t>(data + 2 * i));
    }
    return text;
}

// A half of a surrogate pair has no UTF-8 form: it would come back as a replacement
// character.
bool HasLoneSurrogate(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // Steps over the low half, which would count as a lone one on the next turn.
            ++i;
        } else if (text[i].isSurrogate()) {
            return true;
        }
    }
    return false;
}

// Every NUL on bytes of one parity, and NULs a quarter of the bytes or more: the high bytes of
// Latin text in two-byte units.
bool LooksLikeUtf16WithoutMark(const QByteArray& bytes) {
    qsizetype even = 0;
    qsizetype odd = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\0')
            ++(i % 2 == 0 ? even : odd);
    }
    // "a=1" in UTF-16LE is 6 bytes with 3 NULs, all at odd offsets: 12 >= 6, so it matches. A
    // single NUL in 100 bytes gives 4 and does not, nor does a run of NULs, which falls on both
    // parities.
    return (even == 0) != (odd == 0) && 4 * (even + odd) >= bytes.size();
}

QByteArray EncodeUtf16Le(const QString& text) {
    QByteArray bytes(2 * text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        qToLittleEndian<char16_t>(text[i].unicode(), bytes.data() + 2 * i);
    }
    return bytes;
}
} // namespace

IniEncoding IniEncoding::Of(const QByteArray& bytes) {
    if (bytes.startsWith(utf16LeMark)) {
        return IniEncoding(Kind::Utf16Le);
    }
    // The mark alone decides, even if invalid UTF-8 follows it. Plain ASCII is valid UTF-8 and
    // lands here as well; "a=" followed by a lone byte E0 does not.
    if (bytes.startsWith(utf8Mark) || QByteArrayView(bytes).isValidUtf8()) {
        return IniEncoding(Kind::Utf8);
    }
    return IniEncoding(Kind::Windows1251);
}

bool IniEncoding::IsTextCharacter(QChar character) {
    // Tab, CR and LF lie below the blank and pass as spaces.
    return character.unicode() >= u' ' || character.isSpace() || character.unicode() == u'\0';
}

// Looked at unit by unit, without decoding the whole: a control character is the same byte in
// UTF-8 and Windows-1251, and a unit of its own in UTF-16LE.
bool IniEncoding::HoldsText(const QByteArray& bytes) {
    const IniEncoding encoding = Of(bytes);
    if (encoding.kind != Kind::Utf16Le)
        return !bytes.startsWith(utf16BeMark) && !LooksLikeUtf16WithoutMark(bytes) &&
               std::all_of(bytes.begin(), bytes.end(), [](char byte) {
                   return IsTextCharacter(QChar(static_cast<unsigned char>(byte)));
               });
    // Set while the previous unit was a high half, which the next must complete. D83D DE00 sets
    // and then clears it; text that ends with it set is refused. A stray last byte is not looked
    // at.
    bool pendingHigh = false;
    for (qsizetype at = encoding.MarkSize(bytes); at + 1 < bytes.size(); at += 2) {
        const QChar unit(qFromLittleEndian<char16_t>(bytes.constData() + at));
        if (!IsTextCharacter(unit) || (unit.isLowSurrogate() && !pendingHigh) ||
            (pendingHigh && !unit.isLowSurrogate()))
            return false;
        pendingHigh = unit.isHighSurrogate();
    }
    return !pendingHigh;
}

qsizetype IniEncoding::MarkSize(const QByteArray& bytes) const {
    switch (kind) {
    case Kind::Utf8:
        // The encoding may have been settled for other bytes than these, so the mark is checked
        // for rather than presumed.
        return bytes.startsWith(utf8Mark) ? utf8Mark.size() : 0;
    case Kind::Utf16Le:
        return bytes.startsWith(utf16LeMark) ? utf16LeMark.size() : 0;
    case Kind::Windows1251:
        break;
    }
    return 0;
}

// Outside UTF-16LE just the low byte is kept, so the character must be ASCII, as the line feed and
// carriage return passed here are.
QByteArray IniEncoding::Unit(char16_t character) const {
    return kind == Kind::Utf16Le ? EncodeUtf16Le(QString(QChar(character)))
                                 : QByteArray(1, static_cast<char>(character));
}

qsizetype IniEncoding::IndexOfLineFeed(const QByteArray& bytes, qsizetype from) const {
    const QByteArray lineFeed = Unit(u'\n');
    qsizetype at = bytes.indexOf(lineFeed, from);
    // In UTF-16LE the bytes 0A 00 can also straddle two characters: U+0A41 U+0100 is 41 0A 00 01,
    // with a match at an odd offset. Such a match is skipped. The two-byte mark leaves the units
    // on even offsets.
    while (at >= 0 && at % UnitSize() != 0) {
        at = bytes.indexOf(lineFeed, at + 1);
    }
    return at;
}

bool IniEncoding::EndsWithCarriageReturn(const QByteArray& bytes, qsizetype begin,
                                         qsizetype end) const {
    const QByteArray carriageReturn = Unit(u'\r');
    // The length is compared first, so an empty line neither reaches back into the line before it
    // nor slices out of range.
    return end - begin >= carriageReturn.size() &&
           QByteArrayView(bytes).sliced(end - carriageReturn.size(), carriageReturn.size()) ==
               carriageReturn;
}

QString IniEncoding::Decode(const char* data, qsizetype size) const {
    switch (kind) {
    case Kind::Utf16Le:
        return DecodeUtf16Le(data, size);
    case Kind::Windows1251:
        return Windows1251::Decode(QByteArrayView(data, size));
    case Kind::Utf8:
        break;
    }
    // Invalid sequences, which can follow a UTF-8 mark, come out as replacement characters.
    return QString::fromUtf8(data, size);
}

std::optional<QByteArray> IniEncoding::Encode(const QString& text) const {
    switch (kind) {
    case Kind::Utf16Le:
        return EncodeUtf16Le(text);
    case Kind::Windows1251:
        return Windows1251::Encode(text);
    case Kind::Utf8:
        break;
    }
    // UTF-16LE needs no such test, since it stores each code unit as it is.
    if (HasLoneSurrogate(text)) {
        return std::nullopt;
    }
    return text.toUtf8();
}
