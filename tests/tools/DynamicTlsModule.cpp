// A library with thread-local data of its own, loaded with dlopen as the Firebird client and its
// engine are: its block is allocated on the first use in each thread.
#include <cstddef>

namespace {
thread_local char block[40];
} // namespace

extern "C" char* TouchThreadBlock() {
    block[0] = 1;
    return block;
}
