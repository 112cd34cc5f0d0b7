/*
 * Writes data.ini on construction, replacing one already there, and removes it on destruction, so
 * the settings last as long as the object.
 */
#include "bench/SettingsForRun.h"

#include "purge/PurgeStatements.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <stdexcept>

SettingsForRun::SettingsForRun(const QString& database, const bench::Range& range,
                               const DatabaseUser& user, const QString& archiveFolder)
    : path(QCoreApplication::applicationDirPath() + QStringLiteral("/data.ini")) {
    QFile ini(path);
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    // Declared after ini, so it is destroyed first and flushes its buffer while the file is still
    // open.
    QTextStream stream(&ini);
    stream << "[]\nData1=" << DateText(range.first) << "\nData2=" << DateText(range.last)
           << "\n[Base]\nFile=" << database << "\nLogin=" << user.Name << "\nPass=" << user.Password
           << "\n";
    // Written last, so that the key falls under [Base].
    if (!archiveFolder.isEmpty())
        stream << "Archive=" << archiveFolder << "\n";
}

SettingsForRun::~SettingsForRun() {
    QFile::remove(path);
}
