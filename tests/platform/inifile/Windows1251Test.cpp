/*
 * Checks the Windows-1251 conversion in both directions: against a few known bytes, then for all
 * 256 byte values with glibc as a second opinion, and last for text that must be refused.
 */
#include "platform/inifile/Windows1251.h"

#include "tests/support/ForeignText.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(Windows1251, KnownLettersHaveTheirBytes) {
    const struct {
        QString character;
        unsigned char byte;
    } cases[] = {{u"Ж"_qs, 0xC6},      {u"ё"_qs, 0xB8}, {u"№"_qs, 0xB9}, {u"Ё"_qs, 0xA8},
                 {u"А"_qs, 0xC0},      {u"я"_qs, 0xFF}, {u"€"_qs, 0x88}, {u"Ђ"_qs, 0x80},
                 {u"\u00A0"_qs, 0xA0}, {u"\\"_qs, 0x5C}};
    for (const auto& c : cases) {
        const QByteArray byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(Windows1251::Encode(c.character), byte) << c.character;
        // The byte is printed as a number, since as a character it could be unreadable in a
        // failure message.
        EXPECT_EQ(Windows1251::Decode(byte), c.character) << int(c.byte);
    }
}

// glibc's converter knows the code page independently of the program's table.
TEST(Windows1251, EveryByteReadsAsGlibcReadsItAndWritesBackAsItself) {
    for (int byte = 0; byte < 256; ++byte) {
        const QByteArray bytes(1, static_cast<char>(byte));
        const QString character = Windows1251::Decode(bytes);
        // One byte must give one UTF-16 unit, 0x98 included, or the way back could not yield a
        // single byte.
        ASSERT_EQ(character.size(), 1) << byte;
        EXPECT_EQ(Windows1251::Encode(character), bytes) << byte;
        // 0x98 is the code page's one unassigned byte.
        if (byte != 0x98) {
            EXPECT_EQ(foreigntext::Windows1251(character), bytes) << byte;
        }
    }
}

// One character outside the code page refuses the whole text, even after letters that fit, as in
// "база 数据"; no substitute such as "?" is put in. The last check shows that a longer text which
// fits is encoded in full.
TEST(Windows1251, TextWithACharacterOutsideTheCodePageHasNoBytes) {
    for (const QString& text : {u"база 数据"_qs, u"Grüße"_qs, u"\U0001F600"_qs, u"\uFFFD"_qs}) {
        EXPECT_EQ(Windows1251::Encode(text), std::nullopt) << text;
    }
    EXPECT_EQ(Windows1251::Encode(u"C:\\Программы\\ЖТЛ"_qs),
              foreigntext::Windows1251(u"C:\\Программы\\ЖТЛ"_qs));
}

} // namespace
