// Reading the server's version from its answer to isc_info_firebird_version: the answers real
// servers give, and answers that are cut short or are not a version, which give none.
#include "platform/ibx/FirebirdVersion.h"

#include <QByteArrayList>
#include <gtest/gtest.h>
#include <ibase.h>

namespace {

// An answer as the library returns it: the item, its value's length, the value, the end mark.
QByteArray Answer(char item, const QByteArray& value) {
    QByteArray answer;
    answer.append(item);
    answer.append(static_cast<char>(value.size() & 0xFF));
    answer.append(static_cast<char>(value.size() >> 8));
    return answer + value + static_cast<char>(isc_info_end);
}

// The value of a version answer: the number of texts, then each text with its length.
QByteArray Texts(const QByteArrayList& texts) {
    QByteArray value(1, static_cast<char>(texts.size()));
    for (const QByteArray& text : texts)
        value += static_cast<char>(text.size()) + text;
    return value;
}

QByteArray VersionAnswer(const QByteArrayList& texts) {
    return Answer(isc_info_firebird_version, Texts(texts));
}

struct AnswerCase {
    const char* name;
    QByteArray answer;
    std::optional<FirebirdVersion> expected;
};

void PrintTo(const AnswerCase& answer, std::ostream* out) {
    *out << answer.name;
}

class FirebirdVersionTest : public testing::TestWithParam<AnswerCase> {};

TEST_P(FirebirdVersionTest, ReadsTheEnginesVersionOrNone) {
    const std::optional<FirebirdVersion> version = FirebirdVersion::FromInfo(GetParam().answer);
    ASSERT_EQ(version.has_value(), GetParam().expected.has_value());
    if (version) {
        EXPECT_EQ(version->Major, GetParam().expected->Major);
        EXPECT_EQ(version->Minor, GetParam().expected->Minor);
    }
}

const QByteArray Embedded30 = "LI-V3.0.11.33703 Firebird 3.0";

INSTANTIATE_TEST_SUITE_P(
    Answers, FirebirdVersionTest,
    testing::Values(
        AnswerCase{"Embedded3_0", VersionAnswer({Embedded30}), FirebirdVersion{3, 0}},
        // Through the network the engine's text comes first, then those of the two ends.
        AnswerCase{"Remote3_0",
                   VersionAnswer({Embedded30, "LI-V3.0.11.33703 Firebird 3.0/tcp (host)/P15:C",
                                  "LI-V3.0.11.33703 Firebird 3.0/tcp (client)/P15:C"}),
                   FirebirdVersion{3, 0}},
        // A Firebird 4 server reached through a Firebird 3 client, as Debian 13's answers.
        AnswerCase{"Remote4_0ThroughAFirebird3Client",
                   VersionAnswer({"LI-V4.0.5.3140 Firebird 4.0",
                                  "LI-V4.0.5.3140 Firebird 4.0/tcp (host)/P15:C",
                                  "LI-V3.0.11.33637 Firebird 3.0/tcp (client)/P15:C"}),
                   FirebirdVersion{4, 0}},
        AnswerCase{"Embedded5_0", VersionAnswer({"LI-V5.0.1.1469 Firebird 5.0"}),
                   FirebirdVersion{5, 0}},
        AnswerCase{"Windows2_5", VersionAnswer({"WI-V2.5.9.27139 Firebird 2.5"}),
                   FirebirdVersion{2, 5}},
        AnswerCase{"TestBuild4_0",
                   VersionAnswer({"LI-T4.0.0.1963 Firebird 4.0 Release Candidate 1"}),
                   FirebirdVersion{4, 0}},
        // InterBase does not know the item: it names the item it could not answer.
        AnswerCase{
            "InterBaseError",
            Answer(isc_info_error, QByteArray(1, static_cast<char>(isc_info_firebird_version))),
            std::nullopt},
        AnswerCase{"Truncated", QByteArray(1, static_cast<char>(isc_info_truncated)), std::nullopt},
        AnswerCase{"Empty", QByteArray(), std::nullopt},
        AnswerCase{"LengthBeyondTheAnswer",
                   VersionAnswer({Embedded30}).replace(1, 1, QByteArray(1, '\x7F')), std::nullopt},
        AnswerCase{"NoTexts", VersionAnswer({}), std::nullopt},
        AnswerCase{"TextLongerThanTheValue",
                   Answer(isc_info_firebird_version, QByteArray("\x01\x40LI-V3.0.", 10)),
                   std::nullopt},
        AnswerCase{"NotAVersionText", VersionAnswer({"Firebird"}), std::nullopt},
        AnswerCase{"MajorOnly", VersionAnswer({"LI-V3 Firebird 3"}), std::nullopt}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

} // namespace
