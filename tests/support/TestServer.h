#pragma once

#include <QString>
#include <gtest/gtest.h>

// The private Firebird server of the tests (tools/fbserver start), as its state folder
// describes it: the loopback port it listens on and the login it was made with. Each throws
// std::runtime_error, saying how to start the server, when it has not been started.
namespace testserver {

QString User();
QString Password();
int Port();

// How the program and isql reach `path` through the server: "localhost/PORT:path".
QString ConnectionString(const QString& path);

// A loopback port that refuses every connection while this process runs: bound by it, never
// listened on, so no server of the machine's can be behind it.
int ClosedPort();

// Whether the server answers on its port; the failure says how to start it. Tests that need
// the server assert this, so that a missing server fails them.
::testing::AssertionResult Answers();

} // namespace testserver
