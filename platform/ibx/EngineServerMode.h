#pragma once

#include <optional>

// How the Firebird engine of this machine shares a database file with other processes, by the
// ServerMode of its configuration (firebird.conf).
//
// Super (the default) opens each file for one process alone: it holds an exclusive flock on
// the file while the database is open, and another process, whatever its lock folder, is
// refused at once ("Database already opened with engine instance, incompatible with
// current"). SuperClassic and Classic take a shared flock, so that several processes open one
// file together; what keeps them from overwriting each other's pages is the lock table they
// share in the engine's lock folder. Two of them with two lock folders both open the file and
// both write it.
enum class EngineSharing { Exclusive, Shared };

class EngineServerMode {
public:
    // As the client library reads its configuration ($FIREBIRD, the installation's
    // firebird.conf and what it includes), asked of a child process that loads the library and
    // ends: the library takes its lock folder once, as it starts, so this process must not load
    // it before that folder is chosen. None when the library could not tell. Call it while this
    // process runs no other thread.
    // A ServerMode that is not one of the engine's names tells nothing either.
    static std::optional<EngineSharing> Read();
};
