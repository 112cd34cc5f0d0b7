/*
 * Encodes test text into the bytes of a Windows-1251 or UTF-16 file.
 */
#include "tests/support/ForeignText.h"

#include <QStringEncoder>
#include <gtest/gtest.h>
#include <iconv.h>

namespace foreigntext {

QByteArray Windows1251(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    // A CP1251 character takes one byte and its UTF-8 form at least one, so this size is always
    // enough: two Cyrillic letters reserve four bytes and use two.
    QByteArray out(utf8.size(), Qt::Uninitialized);
    const iconv_t converter = iconv_open("CP1251", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "glibc has no CP1251 converter";
        return {};
    }
    char* in = utf8.data();
    size_t inLeft = static_cast<size_t>(utf8.size());
    char* next = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    const size_t converted = iconv(converter, &in, &inLeft, &next, &outLeft);
    iconv_close(converter);
    if (converted == static_cast<size_t>(-1)) {
        ADD_FAILURE() << "not in Windows-1251: " << text.toStdString();
        return {};
    }
    // iconv has moved `next` past the last byte written; the unused rest is cut off.
    out.truncate(next - out.data());
    return out;
}

QByteArray Utf16LeFile(const QString& text) {
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

} // namespace foreigntext
