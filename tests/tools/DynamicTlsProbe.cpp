// Loads the module given as its argument and uses its thread-local block in a second thread,
// trying to place the block where the sanitizer runtime misreads such blocks: 16 bytes past a
// page boundary, the place of a header that old C libraries put in front of them (it gets
// there when the allocator reuses freed memory at once). The run then ends while the thread
// lives, so that the leak check has to walk the block. With "leak" as the second argument it
// also loses a block of memory, which the check must report.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <thread>
#include <vector>

namespace {

constexpr std::uintptr_t PageSize = 4096;
constexpr std::uintptr_t MisreadOffset = 16;
constexpr std::size_t BlockSize = 40;

// Frees a few blocks at the misread place last, so that the next ones of their size (the
// thread's block table and its block) are taken from there.
void FreeMisreadPlacesLast() {
    std::vector<void*> others;
    std::vector<void*> misread;
    while (misread.size() < 4 && others.size() < 100000) {
        void* block = std::malloc(BlockSize);
        if (reinterpret_cast<std::uintptr_t>(block) % PageSize == MisreadOffset)
            misread.push_back(block);
        else
            others.push_back(block);
    }
    for (void* block : others)
        std::free(block);
    for (void* block : misread)
        std::free(block);
}

// The only place that ever holds the lost block's address, so that nothing points to it once
// it is cleared.
void* volatile lostBlock = nullptr;

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s MODULE [leak]\n", argv[0]);
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW);
    if (!module) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto touch = reinterpret_cast<char* (*)()>(dlsym(module, "TouchThreadBlock"));
    std::thread user([touch] {
        FreeMisreadPlacesLast();
        const auto place = reinterpret_cast<std::uintptr_t>(touch());
        std::fprintf(stderr, "thread block at page offset %lu\n",
                     static_cast<unsigned long>(place % PageSize));
        std::this_thread::sleep_for(std::chrono::seconds(30));
    });
    user.detach();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (argc > 2) {
        lostBlock = std::malloc(77);
        lostBlock = nullptr;
    }
    std::exit(0);
}
