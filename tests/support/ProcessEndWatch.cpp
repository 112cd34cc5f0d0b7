/*
 * Watches the end of the process from a detached thread. The thread sleeps until Ending sets the
 * shared flag, then gives the process `bound` to disappear; if it is still there, the thread
 * prints the state of the threads and aborts.
 */
#include "tests/support/ProcessEndWatch.h"

#include "platform/ibx/LingeringWork.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace {

struct Watch {
    std::mutex mutex;
    std::condition_variable ending;
    bool ended = false;
};

// Never destroyed: the watching thread outlives every destructor that runs at exit.
Watch& Shared() {
    static auto* const watch = new Watch;
    return *watch;
}

// A file that cannot be read gives an empty string, so a thread that ends during the listing does
// no harm.
std::string FirstLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// What a debugger would be asked first: each thread's name, where in the kernel it waits and
// the system call it is in.
void TellThreads() {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return;
    while (const dirent* entry = readdir(tasks)) {
        const std::string id = entry->d_name;
        if (id == "." || id == "..")
            continue;
        const std::string folder = "/proc/self/task/" + id + "/";
        // The line begins with the call's number, followed by its arguments: "202 0x7f10 0x80" is
        // cut to "202". A single word such as "running" has no space and stays whole.
        const std::string call = FirstLine(folder + "syscall");
        std::fprintf(stderr, "  thread %s %s: waits in %s, system call %s\n", id.c_str(),
                     FirstLine(folder + "comm").c_str(), FirstLine(folder + "wchan").c_str(),
                     call.substr(0, call.find(' ')).c_str());
    }
    closedir(tasks);
}

} // namespace

ProcessEndWatch::ProcessEndWatch(std::chrono::seconds bound) : bound(bound) {
    std::thread([bound] {
        Watch& watch = Shared();
        std::unique_lock lock(watch.mutex);
        // The flag, not the notification alone, ends this wait, so an Ending that comes before the
        // thread gets here is not missed.
        watch.ending.wait(lock, [&watch] { return watch.ended; });
        // The predicate is always false, so a stray wake-up cannot shorten the wait. A process
        // that ends in time takes this thread with it, and the lines below never run.
        static_cast<void>(watch.ending.wait_for(lock, bound, [] { return false; }));
        std::fprintf(stderr,
                     "the test process has not ended %lld s after its tests; %d piece(s) "
                     "of the client library's work still under way\n",
                     static_cast<long long>(bound.count()), LingeringWork::Count());
        TellThreads();
        std::fflush(stderr);
        std::abort();
    }).detach();
}

void ProcessEndWatch::Ending() {
    {
        const std::scoped_lock lock(Shared().mutex);
        Shared().ended = true;
    }
    Shared().ending.notify_all();
    // Comes after the notification, so this wait already counts against the watch's time.
    LingeringWork::AwaitNone(bound);
}
