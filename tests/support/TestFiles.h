#pragma once

#include <QByteArray>
#include <QString>

// Whole-file reads and writes for test fixtures; a failure fails the calling test.
namespace testfiles {
void Write(const QString& path, const QByteArray& bytes);
QByteArray Read(const QString& path);
// Bytes that are no text in any encoding, the same on every run.
QByteArray NoiseBytes(qsizetype size);
} // namespace testfiles
