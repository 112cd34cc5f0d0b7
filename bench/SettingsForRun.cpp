/*
 * Ties the settings file to an object's lifetime: the constructor replaces it whole, and the
 * destructor removes it by the same stored path.
 */
#include "bench/SettingsForRun.h"

#include "purge/PurgeStatements.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <stdexcept>

SettingsForRun::SettingsForRun(const QString& database, const bench::Range& range,
                               const DatabaseUser& user)
    : path(QCoreApplication::applicationDirPath() + QStringLiteral("/data.ini")) {
    QFile ini(path);
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    // The temporary stream flushes when this statement ends, while the file is still open; the
    // file then closes on return, before the program reads it.
    QTextStream(&ini) << "[]\nData1=" << DateText(range.first) << "\nData2=" << DateText(range.last)
                      << "\n[Base]\nFile=" << database << "\nLogin=" << user.Name
                      << "\nPass=" << user.Password << "\n";
}

SettingsForRun::~SettingsForRun() {
    QFile::remove(path);
}
