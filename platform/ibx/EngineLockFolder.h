#pragma once

#include <QString>

// The folder where the embedded Firebird engine keeps its lock table and other shared files
// (FIREBIRD_LOCK, else /tmp/firebird). The machine's /tmp/firebird belongs to whoever made it
// first: Debian's server leaves it firebird:firebird 0770, and a user who opens a local file
// before it exists makes it his own, 0770; every user outside that group is then refused
// ("operating system directive access failed", "Permission denied /tmp/firebird/").
//
// Where the engine holds each database file for one process alone (EngineServerMode), the lock
// table guards nothing between processes, and each user gets a folder of his own. Where the
// engine shares the file, the lock table is what keeps two processes from overwriting each
// other's pages, so every process must use the same folder: the machine's is kept, and one
// that the user may not use is refused with advice (purge/ErrorAdvice).
class EngineLockFolder {
public:
    static constexpr const char* Variable = "FIREBIRD_LOCK";
    static constexpr const char* OfTheMachine = "/tmp/firebird";

    // Before the client library is loaded, while the process runs no other thread. A folder
    // already given in FIREBIRD_LOCK is kept. The user's own folder is the first of these that
    // can be had, each made 0700 where missing and taken only where it is the user's alone:
    // rpo-purge/firebird in $XDG_RUNTIME_DIR, where that is the user's alone;
    // rpo-purge/firebird-HOST in $XDG_CACHE_HOME (~/.cache), where that is the user's own and
    // closed to others' writes; rpo-purge-UID/firebird in /tmp. Where none can, the machine's
    // folder is kept.
    static void Choose();

    // The folder the engine of this process uses.
    static QString InUse();
};
