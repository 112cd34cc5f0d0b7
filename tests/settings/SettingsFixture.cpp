/*
 * Gives the settings tests a private environment, short ways to load and save through
 * SettingsFile, and the values they expect back. Loading flattens the callback's placement, the
 * record and the returned notices into one LoadedSettings, which can be compared whole; saving
 * splits it up again. The other helpers build the expected defaults and messages or capture what
 * lies on disk, so a test can show that a file or folder stayed as it was.
 */
#include "tests/settings/SettingsFixture.h"

#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <random>
#include <sys/stat.h>

// GoogleTest calls this when a comparison fails. File is cut to 80 characters with its full length
// beside it, so a huge value does not flood the output.
void PrintTo(const LoadedSettings& settings, std::ostream* out) {
    const QString text =
        QStringLiteral("{%1, %2, File %3 (%4 chars), Login %5, Pass %6, %7, %8, unreadable %9, "
                       "told %10, defaults %11}")
            .arg(settings.Left)
            .arg(settings.Top)
            .arg(settings.File.left(80))
            .arg(settings.File.size())
            .arg(settings.Login, settings.Pass, settings.Data1.toString(Qt::ISODate),
                 settings.Data2.toString(Qt::ISODate), settings.UnreadablePass,
                 settings.Notices.join(QStringLiteral(" | ")), settings.DefaultsNotice);
    *out << text.toStdString();
}

// A fixture that overrides this must call it first, since the folder check and both variables are
// set up here. The xdg and config folders are named but not made.
void SettingsFixture::SetUp() {
    ASSERT_TRUE(dir.isValid());
    savedDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("xdg"))));
    savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
}

void SettingsFixture::TearDown() {
    qputenv("XDG_DATA_HOME", savedDataHome);
    qputenv("XDG_CONFIG_HOME", savedConfigHome);
}

LoadedSettings SettingsFixture::Load(const QString& ini) {
    return Load(SettingsFile(ini));
}

LoadedSettings SettingsFixture::Load(const SettingsFile& file) {
    tsys record;
    LoadedSettings loaded;
    // Left and Top start at 0, so a load that never called back would differ from DefaultPlace,
    // which is 300 and 200.
    loaded.Notices = file.Load(record, DefaultPlace, [&loaded](SettingsFile::Placement at) {
        loaded.Left = at.Left;
        loaded.Top = at.Top;
    });
    loaded.File = record.File;
    loaded.Login = record.Login;
    loaded.Pass = record.Pass;
    loaded.Data1 = record.Data1.Date();
    loaded.Data2 = record.Data2.Date();
    loaded.UnreadablePass = record.UnreadablePass;
    loaded.DefaultsNotice = record.DefaultsNotice;
    return loaded;
}

void SettingsFixture::Save(const QString& ini, const LoadedSettings& settings) {
    // The record's dates stay empty because Save takes them as arguments. UnreadablePass goes
    // along so that closing with a password that did not open can leave the stored one in place.
    const tsys record{settings.File,          settings.Login, settings.Pass, {}, {},
                      settings.UnreadablePass};
    SettingsFile(ini).Save({settings.Left, settings.Top}, record, settings.Data1, settings.Data2);
}

// Gives an empty string both for a missing Pass line and for an empty value.
QString SettingsFixture::StoredPass() const {
    const QRegularExpression pass(QStringLiteral("^Pass=(.*)$"),
                                  QRegularExpression::MultilineOption);
    return pass.match(QString::fromUtf8(testfiles::Read(IniPath()))).captured(1);
}

QStringList Entries(const QString& folder) {
    // Hidden and System bring in dot files, pipes and the like, so leftovers of a save cannot go
    // unnoticed.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                  QDir::System);
}

LoadedSettings DefaultSettings(QStringList notices, QString defaultsNotice) {
    const QDate today = FixedClock::TestToday();
    // The values follow the member order of LoadedSettings, and both dates are the fixed clock's
    // day.
    return {DefaultPlace.Left,
            DefaultPlace.Top,
            SettingsFile::DefaultDatabaseFile(),
            QStringLiteral("sysdba"),
            QString(),
            today,
            today,
            QString(),
            std::move(notices),
            std::move(defaultsNotice)};
}

QString DefaultsNotice(const QString& why) {
    // The reason comes first and must end with a blank, as MissingFile and NoDatabaseIn do,
    // because nothing is put between the sentences.
    return why + QStringLiteral("Программа подключается к базе данных по умолчанию "
                                "localhost:/opt/zhtl/db/ZHTL.IB как пользователь sysdba. Укажите "
                                "свою базу данных в настройках.");
}

QString MissingFile(const QString& path) {
    return QStringLiteral("Файла настроек %1 нет. ").arg(path);
}

QString NoDatabaseIn(const QString& path) {
    return QStringLiteral("В файле настроек %1 не указана база данных. ").arg(path);
}

LoadedSettings DefaultSettingsWithout(const QString& path) {
    return DefaultSettings({}, DefaultsNotice(MissingFile(path)));
}

QByteArray Snapshot(const QString& path) {
    struct stat status {};
    // lstat looks at the link itself; stat would follow it and report its target.
    if (lstat(QFile::encodeName(path).constData(), &status) != 0) {
        return "nothing";
    }
    if (S_ISLNK(status.st_mode)) {
        return "link to " + QFile::encodeName(QFileInfo(path).symLinkTarget());
    }
    // Must come before the read below, since opening a pipe that has no writer would block the
    // test.
    if (S_ISFIFO(status.st_mode)) {
        return "pipe";
    }
    if (!S_ISDIR(status.st_mode)) {
        return testfiles::Read(path);
    }
    QByteArray snapshot = "folder:";
    // Goes one level deep: a file a holding "x" beside a subfolder b gives "folder:a=x;b=folder;".
    for (const QString& name : Entries(path)) {
        const QString entry = path + '/' + name;
        snapshot += name.toUtf8() + '=' +
                    (QFileInfo(entry).isDir() ? "folder" : testfiles::Read(entry)) + ';';
    }
    return snapshot;
}

QByteArray Garbage() {
    // The fixed seed and the standard's exact definition of mt19937 give the same bytes each run;
    // the cast keeps the low 8 bits of each number.
    std::mt19937 random(20130101);
    QByteArray bytes(64 * 1024, Qt::Uninitialized);
    std::generate(bytes.begin(), bytes.end(), [&random] { return static_cast<char>(random()); });
    return bytes;
}
