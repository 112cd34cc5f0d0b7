// A process that ends as its argument says, under a watch of a second: "lingering" leaves work
// of the client library under way for half a second, "hanging" never gets through its exit
// handlers.
#include "platform/ibx/LingeringWork.h"
#include "tests/support/ProcessEndWatch.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

void HangForever() {
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

} // namespace

int main(int argc, char** argv) {
    ProcessEndWatch end(std::chrono::seconds(1));
    const char* way = argc > 1 ? argv[1] : "";
    if (std::strcmp(way, "lingering") == 0) {
        std::thread([work = std::make_shared<LingeringWork::Token>()] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            std::puts("work ended");
            std::fflush(stdout);
        }).detach();
    }
    if (std::strcmp(way, "hanging") == 0)
        std::atexit(HangForever);
    end.Ending();
    std::puts("main returns");
    return 0;
}
