// The version a build tells, made by app/SourceVersion.cmake as the project's configuration
// runs it, for sources in each form they come in: a git checkout, a clone of it, a tarball made
// by git archive, a copy of the files alone. A later commit orders after an earlier one as
// Debian compares versions; tools/source-date gives the same commit's time.
#include "tests/support/TestConfig.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Handed to rpo_source_version and expected at the front of every version; alone, it is the
// version of sources that know no commit.
const QString FileVersion = QStringLiteral("1.0.0.1");
// The two commits' times, and the first as the version writes it.
const QString FirstCommitTime = QStringLiteral("2026-12-21 09:36:00 +0000");
// Less than a day after the first commit but past midnight in UTC, so the date part of the stamp
// changes as well.
const QString SecondCommitTime = QStringLiteral("2026-12-22 00:00:01 +0000");
const QString FirstCommitStamp = QStringLiteral("20261221093600");
// The first commit's time in seconds since 1970, which has to move together with the time and the
// stamp above.
constexpr qint64 FirstCommitEpoch = 1797845760;
// The time of the changelog's entry.
constexpr qint64 ChangelogEpoch = 1797784200;

QString Source(const QString& path) {
    return QDir(QString::fromUtf8(testconfig::SourceDir)).filePath(path);
}

// The default of -1 makes an empty ProcessRun count as a failure. The two streams stay apart
// because callers read git's answers from out and CMake's message from err.
struct ProcessRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Far from UTC, so that a time written in local time shows.
QProcessEnvironment Environment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Ten hours ahead of UTC: the first commit's 09:36 would be written as 19:36 in local time.
    environment.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Vladivostok"));
    // Leaves out the user's and the machine's git settings, such as signing of commits. The name
    // and e-mail they might have given are set below, since git refuses to commit without an
    // identity.
    environment.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
    environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    for (const char* who : {"AUTHOR", "COMMITTER"}) {
        environment.insert(QStringLiteral("GIT_%1_NAME").arg(QLatin1String(who)),
                           QStringLiteral("Tester"));
        environment.insert(QStringLiteral("GIT_%1_EMAIL").arg(QLatin1String(who)),
                           QStringLiteral("tester@rpo-purge.invalid"));
    }
    // A package build may set this for everything it runs, the tests included; the scripts under
    // test are not to inherit a time from there.
    environment.remove(QStringLiteral("SOURCE_DATE_EPOCH"));
    return environment;
}

// Runs a program to its end in the given folder. A program that can't be started or runs past two
// minutes comes back as the default ProcessRun, with -1 and no output.
ProcessRun Execute(const QString& program, const QStringList& arguments, const QString& folder,
                   const QProcessEnvironment& environment = Environment()) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(120'000)) {
        process.kill();
        // Waits for the killed process to be gone before its QProcess is destroyed.
        process.waitForFinished();
        return {};
    }
    // Trimming takes off the final newline, so that a printed hash or number can be used as it is.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(process.readAllStandardError()).trimmed()};
}

// Records a failure with the command's error text but still returns the output: gtest's ASSERT
// macros can't be used in a function that returns a value.
QString Succeeded(const ProcessRun& run, const QString& what) {
    EXPECT_EQ(run.exitCode, 0) << what.toStdString() << ": " << run.err.toStdString();
    return run.out;
}

void Git(const QString& folder, const QStringList& arguments,
         const QString& commitTime = QString()) {
    QProcessEnvironment environment = Environment();
    // Git keeps an author's and a committer's time; both are fixed so that the commit's time is
    // known beforehand. Without a commitTime git takes the clock, which is enough for commands
    // that make no commit.
    if (!commitTime.isEmpty()) {
        environment.insert(QStringLiteral("GIT_AUTHOR_DATE"), commitTime);
        environment.insert(QStringLiteral("GIT_COMMITTER_DATE"), commitTime);
    }
    Succeeded(Execute(QStringLiteral("git"), arguments, folder, environment),
              QStringLiteral("git ") + arguments.join(' '));
}

void CopyInto(const QString& folder, const QString& path) {
    const QString target = QDir(folder).filePath(path);
    // QFile::copy makes no folders. It does carry over the permissions, which tools/source-date
    // needs as it is run directly.
    QDir().mkpath(QFileInfo(target).path());
    ASSERT_TRUE(QFile::copy(Source(path), target)) << path.toStdString();
}

// The sources' files that the version and the sources' time are made from.
const QStringList VersionFiles{
    QStringLiteral(".gitattributes"), QStringLiteral("app/source-revision"),
    QStringLiteral("app/SourceVersion.cmake"), QStringLiteral("app/changelog.in"),
    QStringLiteral("tools/source-date")};

// The tests share one checkout with a single commit, made before the first of them. They have to
// leave its history alone, as firstHash is compared with its HEAD; a test that needs another
// commit makes it in a clone. What they add to scratch has a name of its own in each test.
class SourceVersion : public testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch = std::make_unique<QTemporaryDir>();
        checkout = scratch->filePath(QStringLiteral("checkout"));
        QDir().mkpath(checkout);
        Git(checkout, {QStringLiteral("init"), QStringLiteral("-q")});
        for (const QString& path : VersionFiles)
            CopyInto(checkout, path);
        Git(checkout, {QStringLiteral("add"), QStringLiteral(".")});
        Git(checkout, {QStringLiteral("commit"), QStringLiteral("-qm"), QStringLiteral("first")},
            FirstCommitTime);
        // The hash depends on the contents of the copied files, so it is read back and not written
        // down as a constant.
        firstHash =
            Succeeded(Execute(QStringLiteral("git"),
                              {QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, checkout),
                      QStringLiteral("git rev-parse"));
    }
    static void TearDownTestSuite() { scratch.reset(); }

    // The version of the sources in `folder`, as configuring them makes it.
    static QString VersionOf(const QString& folder) {
        // A fresh project for each call, so no CMake cache carries a version from one call to the
        // next. NONE spares the search for compilers.
        QTemporaryDir probe;
        QFile lists(probe.filePath(QStringLiteral("CMakeLists.txt")));
        EXPECT_TRUE(lists.open(QIODevice::WriteOnly));
        lists.write(QStringLiteral("cmake_minimum_required(VERSION 3.25)\n"
                                   "project(probe NONE)\n"
                                   "include(\"%1/app/SourceVersion.cmake\")\n"
                                   "rpo_source_version(\"%1\" %2 version)\n"
                                   "message(NOTICE \"version=${version}\")\n")
                        .arg(folder, FileVersion)
                        .toUtf8());
        lists.close();
        const ProcessRun run = Execute(QStringLiteral("cmake"),
                                       {QStringLiteral("-S"), probe.path(), QStringLiteral("-B"),
                                        probe.filePath(QStringLiteral("build"))},
                                       probe.path());
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // CMake writes a NOTICE to standard error. The version is what follows the 8 characters of
        // "version=" up to the end of that line; without such a line the result is an empty
        // string, which equals no expected version.
        const qsizetype at = run.err.indexOf(QStringLiteral("version="));
        return at < 0 ? QString() : run.err.mid(at + 8).section(QLatin1Char('\n'), 0, 0);
    }

    // Runs the folder's own copy of the script, from within that folder.
    static QString SourceDateOf(const QString& folder) {
        return Succeeded(
            Execute(QDir(folder).filePath(QStringLiteral("tools/source-date")), {}, folder),
            QStringLiteral("tools/source-date"));
    }

    // dpkg answers by its exit code alone: 0 when the relation holds.
    static bool OrdersBefore(const QString& earlier, const QString& later) {
        return Execute(QStringLiteral("dpkg"),
                       {QStringLiteral("--compare-versions"), earlier, QStringLiteral("lt"), later},
                       scratch->path())
                   .exitCode == 0;
    }

    // The checkout's files alone, in `folder`.
    static void CopyFiles(const QString& folder) {
        // Taken from the checkout and without its .git, so the copies hold what was committed but
        // not the commit.
        for (const QString& path : VersionFiles) {
            const QString target = QDir(folder).filePath(path);
            QDir().mkpath(QFileInfo(target).path());
            ASSERT_TRUE(QFile::copy(QDir(checkout).filePath(path), target));
        }
    }

    static QString FirstVersion() {
        return FileVersion + QStringLiteral("+git") + FirstCommitStamp + QLatin1Char('.') +
               firstHash.left(12);
    }

    static std::unique_ptr<QTemporaryDir> scratch;
    static QString checkout;
    static QString firstHash;
};

std::unique_ptr<QTemporaryDir> SourceVersion::scratch;
QString SourceVersion::checkout;
QString SourceVersion::firstHash;

TEST_F(SourceVersion, ACheckoutAndItsCloneTellTheCommitsTimeInUtcAndItsHash) {
    EXPECT_EQ(VersionOf(checkout), FirstVersion());
    // Asked a second time, as configuring must not change what the checkout tells.
    EXPECT_EQ(VersionOf(checkout), FirstVersion());
    const QString clone = scratch->filePath(QStringLiteral("clone"));
    Git(scratch->path(), {QStringLiteral("clone"), QStringLiteral("-q"), checkout, clone});
    EXPECT_EQ(VersionOf(clone), FirstVersion());
    EXPECT_EQ(SourceDateOf(clone).toLongLong(), FirstCommitEpoch);
}

TEST_F(SourceVersion, ATarballMadeByGitArchiveTellsTheSame) {
    const QString tarball = scratch->filePath(QStringLiteral("tarball.tar"));
    Git(checkout,
        {QStringLiteral("archive"), QStringLiteral("-o"), tarball, QStringLiteral("HEAD")});
    const QString unpacked = scratch->filePath(QStringLiteral("unpacked"));
    QDir().mkpath(unpacked);
    Succeeded(Execute(QStringLiteral("tar"), {QStringLiteral("-xf"), tarball}, unpacked),
              QStringLiteral("tar"));
    // The unpacked folder has no .git and lies outside the checkout, so time and hash have to come
    // from what git archive wrote into the files.
    EXPECT_EQ(VersionOf(unpacked), FirstVersion());
    EXPECT_EQ(SourceDateOf(unpacked).toLongLong(), FirstCommitEpoch);
}

// Without git and with the revision file as the checkout has it, unfilled; also where the copy
// lies in another checkout, whose commits it is not of.
TEST_F(SourceVersion, ACopyOfTheFilesAloneTellsTheFileVersionOrderedBeforeAnyCommit) {
    // In the second place git, searching upwards from the copy, would find the checkout's .git and
    // answer with its commit.
    for (const QString& copy : {scratch->filePath(QStringLiteral("copy")),
                                QDir(checkout).filePath(QStringLiteral("copy"))}) {
        CopyFiles(copy);
        EXPECT_EQ(VersionOf(copy), FileVersion) << copy.toStdString();
        EXPECT_EQ(SourceDateOf(copy).toLongLong(), ChangelogEpoch) << copy.toStdString();
    }
    EXPECT_TRUE(OrdersBefore(FileVersion, FirstVersion()));
}

TEST_F(SourceVersion, ALaterCommitOrdersAfter) {
    const QString later = scratch->filePath(QStringLiteral("later"));
    Git(scratch->path(), {QStringLiteral("clone"), QStringLiteral("-q"), checkout, later});
    QFile changed(QDir(later).filePath(QStringLiteral("app/changelog.in")));
    ASSERT_TRUE(changed.open(QIODevice::Append));
    // One more newline is change enough for commit -a to have something to commit.
    changed.write("\n");
    changed.close();
    Git(later, {QStringLiteral("commit"), QStringLiteral("-qam"), QStringLiteral("second")},
        SecondCommitTime);
    const QString second = VersionOf(later);
    EXPECT_TRUE(second.startsWith(FileVersion + QStringLiteral("+git20261222000001.")))
        << second.toStdString();
    // The stamps decide, compared as numbers: 20261221093600 is less than 20261222000001. The
    // hashes after them have no order of their own and are not reached.
    EXPECT_TRUE(OrdersBefore(FirstVersion(), second)) << second.toStdString();
    EXPECT_FALSE(OrdersBefore(second, FirstVersion())) << second.toStdString();
}

} // namespace
