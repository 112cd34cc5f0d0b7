/*
 * Sets one awkward entry in an in-memory settings document and checks that it either reads back
 * from the resulting bytes or is refused. Every table row starts from the same small document,
 * whose two existing entries must survive an accepted write.
 */
#include "platform/inifile/IniDocument.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

const QByteArray before = "[]\nLeft=1\n[Base]\nLogin=u\n";

struct RoundTrip {
    const char* name;
    QString section;
    QString key;
    QString value;
    // Blanks around a value are lost on reading, so this can differ from what was written: "\fx\f"
    // reads back as "x".
    std::optional<QString> readBack; // nothing: the write is refused
};

// Table cases are named, and reported in failures, by their name.
void PrintTo(const RoundTrip& c, std::ostream* out) {
    *out << c.name;
}

class RoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

// Names and values that a line-by-line reader could read back otherwise than written.
TEST_P(RoundTripTest, WhatIsWrittenReadsBackOrIsRefused) {
    const RoundTrip& c = GetParam();
    IniDocument document(before);
    ASSERT_EQ(document.SetValue(c.section, c.key, c.value), c.readBack.has_value());
    if (!c.readBack) {
        EXPECT_EQ(document.Bytes(), before);
        return;
    }
    // Parsing the bytes into a second document tests the text itself, not what the first document
    // holds in memory.
    EXPECT_EQ(IniDocument(document.Bytes()).Value(c.section, c.key), c.readBack);
    EXPECT_EQ(document.Value("", "Left"), "1");
    EXPECT_EQ(document.Value("Base", "Login"), "u");
}

// A byte order mark is refused only where it leads a key; inside a key, or leading a value or a
// section, it is kept. The NUL row gives its length, 3, because a NUL would otherwise end the
// literal.
INSTANTIATE_TEST_SUITE_P(
    IniDocument, RoundTripTest,
    ::testing::Values(
        RoundTrip{"ByteOrderMarkLeadingTheKey", "Base", u"\uFEFFFile"_qs, "x", std::nullopt},
        RoundTrip{"ByteOrderMarkAfterBlanksLeadingTheKey", "", u"\f \uFEFFTop"_qs, "2",
                  std::nullopt},
        RoundTrip{"ByteOrderMarkInsideTheKey", "Base", u"Fi\uFEFFle"_qs, "x", "x"},
        RoundTrip{"ByteOrderMarkLeadingTheValue", "Base", "File", u"\uFEFFx"_qs, u"\uFEFFx"_qs},
        RoundTrip{"ByteOrderMarkLeadingTheSection", u"\uFEFFBase"_qs, "File", "x", "x"},
        RoundTrip{"FormFeedsAroundEveryName", "\fBase\f", "\fFile\f", "\fx\f", "x"},
        RoundTrip{"UnicodeBlanksAroundTheValue", "Base", "File", u"\u3000x y\u2028"_qs, "x y"},
        RoundTrip{"NulInTheValue", "Base", "File", QStringView(u"a\0b", 3).toString(),
                  QStringView(u"a\0b", 3).toString()}),
    ::testing::PrintToStringParamName());

} // namespace
