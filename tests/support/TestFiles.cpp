/*
 * Writes and reads whole files, reporting trouble to GoogleTest rather than to the caller.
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
        // ASSERT macros return no value, so a function with a result needs ADD_FAILURE.
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

} // namespace testfiles
