#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

// Windows-1251, the ANSI code page of a Russian Windows: one byte a character, ASCII below
// 0x80, Cyrillic and punctuation above.
class Windows1251 {
public:
    static QString Decode(QByteArrayView bytes);
    // Nothing when a character has no byte in the code page.
    static std::optional<QByteArray> Encode(QStringView text);
};
