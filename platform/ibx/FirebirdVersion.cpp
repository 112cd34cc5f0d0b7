#include "platform/ibx/FirebirdVersion.h"

#include <QRegularExpression>
#include <ibase.h>

namespace {

int Byte(const QByteArray& bytes, qsizetype at) {
    return static_cast<unsigned char>(bytes[at]);
}

// The answer is the item's code, the value's length in two bytes (low byte first) and the
// value: the number of texts, then each text as its length in one byte and its characters.
// The first text is the engine's own; a remote server adds those of the network layers.
// Every length is checked against the bytes there are, as the answer comes from outside.
std::optional<QByteArray> FirstText(const QByteArray& answer) {
    if (answer.size() < 3 || Byte(answer, 0) != isc_info_firebird_version)
        return std::nullopt;
    const int length = Byte(answer, 1) | Byte(answer, 2) << 8;
    const QByteArray value = answer.mid(3, length);
    if (value.size() != length || value.size() < 2 || Byte(value, 0) == 0)
        return std::nullopt;
    const int textLength = Byte(value, 1);
    if (2 + textLength > value.size())
        return std::nullopt;
    return value.mid(2, textLength);
}

} // namespace

QByteArray FirebirdVersion::InfoItems() {
    return {1, static_cast<char>(isc_info_firebird_version)};
}

std::optional<FirebirdVersion> FirebirdVersion::FromInfo(const QByteArray& answer) {
    const std::optional<QByteArray> text = FirstText(answer);
    if (!text)
        return std::nullopt;
    // Platform, a hyphen, the kind of build (V for a release, T for a test build, ...), then
    // the version's numbers separated by points.
    static const QRegularExpression versionText(
        QStringLiteral("^[A-Z0-9]+-[A-Z](\\d{1,4})\\.(\\d{1,4})\\."));
    const QRegularExpressionMatch match = versionText.match(QString::fromLatin1(*text));
    if (!match.hasMatch())
        return std::nullopt;
    return FirebirdVersion{match.captured(1).toInt(), match.captured(2).toInt()};
}
