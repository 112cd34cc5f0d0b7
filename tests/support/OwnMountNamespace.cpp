/*
 * Replaces the current process with unshare running the same executable, and marks the new run
 * through an environment variable.
 */
#include "tests/support/OwnMountNamespace.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace ownmountnamespace {

namespace {
const char enteredVariable[] = "RPO_TEST_OWN_MOUNT_NAMESPACE";
} // namespace

bool Entered() {
    return std::getenv(enteredVariable) != nullptr;
}

int StartAgain(int argc, char** argv, std::initializer_list<const char*> options) {
    char self[4096] = {};
    // One byte is kept back because readlink writes no terminating zero; the zeroed buffer
    // supplies it.
    if (readlink("/proc/self/exe", self, sizeof self - 1) < 0) {
        std::perror("/proc/self/exe");
        return 1;
    }
    // Inherited through exec, so Entered is true in the new run and it does not start itself
    // again.
    setenv(enteredVariable, "1", 1);
    std::vector<const char*> command{"unshare", "--mount"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back("--");
    command.push_back(self);
    command.insert(command.end(), argv + 1, argv + argc);
    command.push_back(nullptr);
    // Returns only on failure.
    execvp(command[0], const_cast<char* const*>(command.data()));
    std::perror("unshare");
    return 1;
}

} // namespace ownmountnamespace
