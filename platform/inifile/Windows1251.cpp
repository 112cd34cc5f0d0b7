/*
 * Converts between Windows-1251 bytes and UTF-16 text, one byte to one code unit. Values below
 * 0x80 pass unchanged; above that, Decode indexes upperHalf and Encode searches a map built from
 * the same table, so the two directions agree. The table's entries all differ, which is what lets
 * decoded bytes encode back to themselves.
 */
#include "platform/inifile/Windows1251.h"

#include <array>
#include <unordered_map>

namespace {

// The characters of the bytes 0x80 to 0xFF, after the code page's published chart. Its one
// unassigned byte, 0x98, stands for the control character of the same number, U+0098, so
// that every byte reads as a character and writes back as itself.
constexpr std::array<char16_t, 128> upperHalf{
    // 0x80
    u'\u0402', u'\u0403', u'\u201A', u'\u0453', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u20AC', u'\u2030', u'\u0409', u'\u2039', u'\u040A', u'\u040C', u'\u040B', u'\u040F',
    // 0x90
    u'\u0452', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u0098', u'\u2122', u'\u0459', u'\u203A', u'\u045A', u'\u045C', u'\u045B', u'\u045F',
    // 0xA0
    u'\u00A0', u'\u040E', u'\u045E', u'\u0408', u'\u00A4', u'\u0490', u'\u00A6', u'\u00A7',
    u'\u0401', u'\u00A9', u'\u0404', u'\u00AB', u'\u00AC', u'\u00AD', u'\u00AE', u'\u0407',
    // 0xB0
    u'\u00B0', u'\u00B1', u'\u0406', u'\u0456', u'\u0491', u'\u00B5', u'\u00B6', u'\u00B7',
    u'\u0451', u'\u2116', u'\u0454', u'\u00BB', u'\u0458', u'\u0405', u'\u0455', u'\u0457',
    // 0xC0: А to Я, 0xE0: а to я
    u'\u0410', u'\u0411', u'\u0412', u'\u0413', u'\u0414', u'\u0415', u'\u0416', u'\u0417',
    u'\u0418', u'\u0419', u'\u041A', u'\u041B', u'\u041C', u'\u041D', u'\u041E', u'\u041F',
    u'\u0420', u'\u0421', u'\u0422', u'\u0423', u'\u0424', u'\u0425', u'\u0426', u'\u0427',
    u'\u0428', u'\u0429', u'\u042A', u'\u042B', u'\u042C', u'\u042D', u'\u042E', u'\u042F',
    u'\u0430', u'\u0431', u'\u0432', u'\u0433', u'\u0434', u'\u0435', u'\u0436', u'\u0437',
    u'\u0438', u'\u0439', u'\u043A', u'\u043B', u'\u043C', u'\u043D', u'\u043E', u'\u043F',
    u'\u0440', u'\u0441', u'\u0442', u'\u0443', u'\u0444', u'\u0445', u'\u0446', u'\u0447',
    u'\u0448', u'\u0449', u'\u044A', u'\u044B', u'\u044C', u'\u044D', u'\u044E', u'\u044F'};

// The byte that upperHalf[0] stands for: byte 0xC0 is entry 0xC0 - 0x80 = 64, U+0410.
constexpr char16_t firstUpper = 0x80;

const std::unordered_map<char16_t, char>& UpperHalfBytes() {
    // Built on the first call, which the language makes safe between threads, and only read
    // afterwards.
    static const auto bytes = [] {
        std::unordered_map<char16_t, char> map;
        for (size_t i = 0; i < upperHalf.size(); ++i) {
            map.emplace(upperHalf[i], static_cast<char>(firstUpper + i));
        }
        return map;
    }();
    return bytes;
}

} // namespace

QString Windows1251::Decode(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Where char is signed, 0xC0 would be negative and pass for ASCII without this cast.
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text[i] = byte < firstUpper ? QChar(byte) : QChar(upperHalf[byte - firstUpper]);
    }
    return text;
}

std::optional<QByteArray> Windows1251::Encode(QStringView text) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t character = text[i].unicode();
        // Only ASCII passes straight through: U+00A9 has a byte by way of the table, while U+00C0
        // has none and is refused.
        if (character < firstUpper) {
            bytes[i] = static_cast<char>(character);
            continue;
        }
        const auto found = UpperHalfBytes().find(character);
        // One such character refuses the whole text, with no substitute written. A character
        // beyond U+FFFF ends here too, as neither of its surrogates is in the table.
        if (found == UpperHalfBytes().end()) {
            return std::nullopt;
        }
        bytes[i] = found->second;
    }
    return bytes;
}
