#pragma once

#include "settings/SettingsFile.h"
#include "tests/support/FixedClock.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

// What a load of data.ini hands the program: the window's place and the record.
inline constexpr SettingsFile::Placement DefaultPlace{300, 200};

struct LoadedSettings {
    int Left = 0;
    int Top = 0;
    QString File;
    QString Login;
    QString Pass;
    QDate Data1;
    QDate Data2;
    // A sealed password that did not open, and what the user is told.
    QString UnreadablePass{};
    QStringList Notices{};
    QString DefaultsNotice{};

    bool operator==(const LoadedSettings&) const = default;
};

void PrintTo(const LoadedSettings& settings, std::ostream* out);

// What a load gives where nothing can be read, on the fixture's clock, and what the user is
// told then.
LoadedSettings DefaultSettings(QStringList notices = {}, QString defaultsNotice = {});
// That the connection is the defaults, and why: the file is missing, or names no database, or,
// with `why` empty, was named as no settings file before.
QString DefaultsNotice(const QString& why = {});
QString MissingFile(const QString& path);
QString NoDatabaseIn(const QString& path);
// A load of a missing file.
LoadedSettings DefaultSettingsWithout(const QString& path);

// The names in a folder, hidden ones too.
QStringList Entries(const QString& folder);

// What lies at a path: a file by its bytes, a folder by its names and their bytes, a link by
// where it leads, a pipe as such, never opened.
QByteArray Snapshot(const QString& path);

// 64 KB of pseudo-random bytes, the same each run.
QByteArray Garbage();

// A data.ini in a fresh folder, and the user's key in another: XDG_DATA_HOME and
// XDG_CONFIG_HOME point into the test's folder while it runs, so no test touches a real key or
// settings file. The clock stands at FixedClock::TestNow().
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString IniPath() const { return dir.filePath(QStringLiteral("data.ini")); }
    QString KeyPath() const { return dir.filePath(QStringLiteral("xdg/rpo-purge/key")); }

    // What a program started now would read from `ini`, or from `file`.
    static LoadedSettings Load(const QString& ini);
    static LoadedSettings Load(const SettingsFile& file);
    LoadedSettings Load() const { return Load(IniPath()); }
    // What the program writes on closing with these settings.
    static void Save(const QString& ini, const LoadedSettings& settings);
    void Save(const LoadedSettings& settings) const { Save(IniPath(), settings); }

    // The Pass value as data.ini holds it.
    QString StoredPass() const;
    QTemporaryDir dir;
    FixedClock clock;

private:
    QByteArray savedDataHome;
    QByteArray savedConfigHome;
};
