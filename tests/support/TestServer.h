#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

// The private Firebird servers of the tests, as their state folders describe them: the loopback
// port each listens on and the login it was made with. Firebird 3 is the machine's own engine
// (tools/fbserver start), Firebird 4 the one from Debian 13's packages (tools/fbserver --engine 4
// start); the tests reach both through the machine's client library. Each function throws
// std::runtime_error, saying how to start the server, when it has not been started.
namespace testserver {

enum class Engine { Firebird3, Firebird4 };
inline constexpr std::array Engines{Engine::Firebird3, Engine::Firebird4};
// "Firebird3", "Firebird4": as the names of test cases carry it.
std::string EngineName(Engine engine);
inline void PrintTo(Engine engine, std::ostream* out) {
    *out << EngineName(engine);
}

// The server the functions below describe, and isql-fb reaches for the fixtures: Firebird 3's
// until a test picks another, in its set-up, before it asks anything of the server.
void Use(Engine engine);
Engine InUse();

QString User();
QString Password();
int Port();

// How the program and isql reach `path` through the server: "localhost/PORT:path".
QString ConnectionString(const QString& path);

// The state folder of the server in use, as tools/fbserver takes it (FBSERVER_STATE_DIR), and the
// arguments that name its engine to that tool.
QString StateDir();
QStringList EngineArguments();

// A loopback port that refuses every connection while this process runs: bound by it, never
// listened on, so no server of the machine's can be behind it.
int ClosedPort();

// Whether the server answers on its port; the failure says how to start it. Tests that need
// the server assert this, so that a missing server fails them.
::testing::AssertionResult Answers();

} // namespace testserver

// How a test reaches its database: by path with the embedded engine, or through one of the test
// servers. Tests that go through a server run through each of them.
enum class Reach { Embedded, Firebird3Server, Firebird4Server };
inline constexpr std::array ServerReaches{Reach::Firebird3Server, Reach::Firebird4Server};
inline constexpr std::array EveryReach{Reach::Embedded, Reach::Firebird3Server,
                                       Reach::Firebird4Server};
// "Embedded", "Firebird3Server", "Firebird4Server".
std::string ReachName(Reach reach);
inline void PrintTo(Reach reach, std::ostream* out) {
    *out << ReachName(reach);
}
// How a case of a suite over reaches is named.
inline std::string ReachCaseName(const ::testing::TestParamInfo<Reach>& info) {
    return ReachName(info.param);
}
inline bool ThroughServer(Reach reach) {
    return reach != Reach::Embedded;
}
inline testserver::Engine EngineOf(Reach reach) {
    return reach == Reach::Firebird4Server ? testserver::Engine::Firebird4
                                           : testserver::Engine::Firebird3;
}
// For a reach through a server: uses that server and tells whether it answers. Embedded: success.
::testing::AssertionResult UseServerOf(Reach reach);

// A table of cases, each with a `name` (std::string) and a `reach`: each case through a server,
// whichever it names, once for every test server, its name followed by the server's.
template <class Case> std::vector<Case> OnEveryServer(std::initializer_list<Case> cases) {
    std::vector<Case> all;
    for (const Case& given : cases) {
        if (!ThroughServer(given.reach)) {
            all.push_back(given);
            continue;
        }
        for (const Reach reach : ServerReaches) {
            Case& added = all.emplace_back(given);
            added.reach = reach;
            added.name += "_" + ReachName(reach);
        }
    }
    return all;
}
