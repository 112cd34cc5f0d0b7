// The sample database and its data.ini that tools/run-sample makes, made by an ordinary user of
// a machine whose /tmp/firebird is Debian's server's, and of one that has none yet: the user's
// tools work, and the machine's folder stays as it was. The user is a numeric identity of its
// own (setpriv); the test starts itself again in a mount namespace of its own with a /tmp of
// its own, so that the /tmp/firebird it lays out is seen by nobody else.
#include "tests/support/FirebirdFixture.h"
#include "tests/support/OwnMountNamespace.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestConfig.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The checkout's tools, read before /tmp is replaced: the checkout may lie in the real one.
struct ToolFile {
    QString path;
    QByteArray bytes;
    QFile::Permissions permissions;
};
std::vector<ToolFile> tools;

void ReadTools() {
    const QString folder = QDir(QString::fromUtf8(testconfig::SourceDir)).filePath("tools");
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            tools.push_back(
                {QDir(folder).relativeFilePath(path), file.readAll(), file.permissions()});
    }
}

// A number that names no account: setpriv takes it as it is.
constexpr uid_t OrdinaryUser = 2001;
const QString machineFolder = QStringLiteral("/tmp/firebird");

void Own(const QString& path, uid_t user, gid_t group, mode_t mode) {
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(chown(name.constData(), user, group), 0) << path << ": " << std::strerror(errno);
    ASSERT_EQ(chmod(name.constData(), mode), 0) << path << ": " << std::strerror(errno);
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                  QDir::System);
}

struct ToolRun {
    int exitCode = -1;
    QString output;
};

std::ostream& operator<<(std::ostream& out, const ToolRun& run) {
    return out << "exit " << run.exitCode << ": " << run.output.toStdString();
}

struct MachineCase {
    const char* name;
    // /tmp/firebird as Debian's server leaves it, firebird:firebird 0770; else none yet.
    bool serversFolder;
};

void PrintTo(const MachineCase& c, std::ostream* out) {
    *out << c.name;
}

class SampleForAUserTest : public testing::TestWithParam<MachineCase> {
protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "takes another user and a mount namespace, which only root may";
        const passwd* server = getpwnam("firebird");
        const group* serversGroup = getgrnam("firebird");
        if (server == nullptr || serversGroup == nullptr)
            GTEST_SKIP() << "no firebird user and group: the Firebird server is not installed";
        ASSERT_FALSE(tools.empty()) << testconfig::SourceDir;
        ASSERT_TRUE(scratch.isValid());
        ASSERT_NO_FATAL_FAILURE(Own(scratch.path(), 0, 0, 0755));
        ASSERT_NO_FATAL_FAILURE(StageTools());
        ASSERT_TRUE(QDir().mkpath(Home()));
        ASSERT_NO_FATAL_FAILURE(Own(Home(), OrdinaryUser, OrdinaryUser, 0700));
        // The test's own engine, which reads what the user made, keeps out of /tmp/firebird.
        qputenv("FIREBIRD_LOCK", QFile::encodeName(scratch.filePath("root-lock")));
        if (GetParam().serversFolder) {
            ASSERT_TRUE(QDir().mkpath(machineFolder));
            ASSERT_NO_FATAL_FAILURE(Own(machineFolder, server->pw_uid, serversGroup->gr_gid, 0770));
        }
    }

    void TearDown() override { QDir(machineFolder).removeRecursively(); }

    // Where the user may run them: the checkout may lie in a folder closed to him.
    void StageTools() {
        for (const ToolFile& tool : tools) {
            const QString path = scratch.filePath("tools/" + tool.path);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            testfiles::Write(path, tool.bytes);
            ASSERT_TRUE(QFile::setPermissions(path, tool.permissions)) << path;
        }
    }

    QString Home() const { return scratch.filePath(QStringLiteral("home")); }

    ToolRun Run(const char* tool, const QStringList& arguments) const {
        QProcess process;
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        environment.insert(QStringLiteral("HOME"), Home());
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(Home());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--reuid=%1").arg(OrdinaryUser),
                                  QStringLiteral("--regid=%1").arg(OrdinaryUser),
                                  QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                  scratch.filePath(QStringLiteral("tools/") + tool)} +
                          arguments);
        if (!process.waitForFinished(120'000))
            return {-1, QStringLiteral("still running: ") + QString::fromUtf8(process.readAll())};
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAll())};
    }

    QTemporaryDir scratch;
};

TEST_P(SampleForAUserTest, IsMadeWithoutTheMachinesLockFolder) {
    const QStringList tmpBefore = Entries(QStringLiteral("/tmp"));
    const QString database = Home() + QStringLiteral("/sample.fdb");
    const QString ini = Home() + QStringLiteral("/data.ini");

    const ToolRun made =
        Run("make-sample-db", {database, "--items", "600", "--transfers", "180", "--paysums",
                               "1200", "--from", "2013-01-01", "--months", "3"});
    const ToolRun pointed = Run("sample-ini", {database, ini});

    ASSERT_EQ(made.exitCode, 0) << made;
    EXPECT_EQ(firebird::QueryInteger(database, QStringLiteral("select count(*) from RPO")), 600);
    ASSERT_EQ(pointed.exitCode, 0) << pointed;
    const QByteArray settings = testfiles::Read(ini);
    EXPECT_TRUE(settings.contains("\nFile=" + QFile::encodeName(database) + "\n"))
        << settings.toStdString();
    EXPECT_TRUE(settings.contains("\nData1=01.02.2013\n")) << settings.toStdString();
    if (GetParam().serversFolder) {
        struct stat status {};
        ASSERT_EQ(stat(QFile::encodeName(machineFolder).constData(), &status), 0);
        EXPECT_EQ(status.st_uid, getpwnam("firebird")->pw_uid);
        EXPECT_EQ(Entries(machineFolder), QStringList());
    } else {
        EXPECT_FALSE(QFileInfo::exists(machineFolder));
    }
    // The engine's lock folder of each run went with it.
    EXPECT_EQ(Entries(QStringLiteral("/tmp")), tmpBefore);
}

INSTANTIATE_TEST_SUITE_P(RunSample, SampleForAUserTest,
                         testing::Values(MachineCase{"BesideTheServersLockFolder", true},
                                         MachineCase{"WithoutALockFolderYet", false}),
                         testing::PrintToStringParamName());

} // namespace

int main(int argc, char** argv) {
    if (geteuid() == 0) {
        if (!ownmountnamespace::Entered())
            return ownmountnamespace::StartAgain(argc, argv, {"--propagation", "private"});
        ReadTools();
        if (mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) {
            std::perror("a /tmp of the test's own");
            return 1;
        }
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
