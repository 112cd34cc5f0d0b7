#pragma once

#include <initializer_list>

// A test that mounts starts itself again under unshare, in a mount namespace of its own, so
// that nobody else sees its mounts and they go when it ends.
namespace ownmountnamespace {
// Whether this process is the test started again so.
bool Entered();
// Starts this program again, with its arguments, under unshare --mount and `options`; returns
// only when that cannot be done, with the exit code to end with.
int StartAgain(int argc, char** argv, std::initializer_list<const char*> options);
} // namespace ownmountnamespace
