#include "tests/settings/UnprivilegedUser.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <grp.h>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace unprivileged {

namespace {

constexpr uid_t overflowUser = 65534;
const char stagedVariable[] = "RPO_TEST_STAGED_FOLDER";

// The overflow user's folder in /tmp with a copy of this executable, which is started instead.
[[noreturn]] void StartFromStagedCopy(char** argv) {
    namespace fs = std::filesystem;
    std::string folder = (fs::temp_directory_path() / "rpo-purge-unprivileged-XXXXXX").string();
    const fs::path self = fs::read_symlink("/proc/self/exe");
    if (mkdtemp(folder.data()) == nullptr) {
        std::perror("a folder for the unprivileged test");
        std::exit(1);
    }
    const fs::path copy = fs::path(folder) / self.filename();
    fs::copy_file(self, copy);
    if (chown(folder.c_str(), overflowUser, overflowUser) != 0 ||
        chown(copy.c_str(), overflowUser, overflowUser) != 0) {
        std::perror("handing the copy to the overflow user");
        std::exit(1);
    }
    setenv(stagedVariable, folder.c_str(), 1);
    execv(copy.c_str(), argv);
    std::perror("starting the staged copy");
    std::exit(1);
}

void RemoveStagedCopy() {
    std::error_code ignored;
    std::filesystem::remove_all(std::getenv(stagedVariable), ignored);
}

} // namespace

// The process stays dumpable, so that the leak checker of a sanitized build may still trace
// its threads.
void GiveUpRoot(int /*argc*/, char** argv) {
    if (geteuid() != 0) {
        return;
    }
    if (std::getenv(stagedVariable) == nullptr) {
        StartFromStagedCopy(argv);
    }
    if (setgroups(0, nullptr) != 0 || setresgid(overflowUser, overflowUser, overflowUser) != 0 ||
        setresuid(overflowUser, overflowUser, overflowUser) != 0) {
        std::perror("giving up root");
        return;
    }
    prctl(PR_SET_DUMPABLE, 1);
    std::atexit(RemoveStagedCopy);
}

} // namespace unprivileged
