#pragma once

#include <QByteArray>
#include <QString>

// Text as Windows stores it, made without the program's own code: glibc's iconv and Qt's
// UTF-16 encoder. A character the code page lacks fails the calling test.
namespace foreigntext {
QByteArray Windows1251(const QString& text);
// With the byte-order mark in front, as a whole file starts.
QByteArray Utf16LeFile(const QString& text);
} // namespace foreigntext
