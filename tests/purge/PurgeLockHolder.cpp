// Takes the purge lock of the database its argument names and holds it until its standard input
// ends. Says "held" on its standard output once it holds it, else the refusal.
#include "platform/core/Exception.h"
#include "purge/PurgeLock.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    try {
        const PurgeLock lock(QString::fromLocal8Bit(argv[1]));
        std::fputs("held\n", stdout);
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
    } catch (const Exception& error) {
        std::fputs(error.what(), stdout);
        return 1;
    }
    return 0;
}
