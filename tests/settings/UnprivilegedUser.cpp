#include "tests/settings/UnprivilegedUser.h"

#include <cstdio>
#include <grp.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace unprivileged {

// The process stays dumpable, so that the leak checker of a sanitized build may still trace
// its threads.
void GiveUpRoot() {
    constexpr uid_t overflowUser = 65534;
    if (geteuid() != 0) {
        return;
    }
    if (setgroups(0, nullptr) != 0 || setresgid(overflowUser, overflowUser, overflowUser) != 0 ||
        setresuid(overflowUser, overflowUser, overflowUser) != 0) {
        std::perror("giving up root");
        return;
    }
    prctl(PR_SET_DUMPABLE, 1);
}

} // namespace unprivileged
