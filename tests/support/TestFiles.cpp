/*
 * Writes and reads whole files for tests, failing the test when one cannot be opened, and makes
 * repeatable noise.
 */
#include "tests/support/TestFiles.h"

#include <QFile>
#include <gtest/gtest.h>

namespace testfiles {

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray Read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

QByteArray NoiseBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    // A fixed seed gives the same bytes on every run; the unsigned arithmetic wraps by definition.
    unsigned seed = 20130101;
    for (char& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        // Bits 16 to 23 are used, as the lowest bits of such a generator repeat quickly.
        byte = static_cast<char>(seed >> 16);
    }
    return bytes;
}

} // namespace testfiles
