#pragma once

#include <gtest/gtest.h>

// Whether the loopback Firebird server of the tests answers on its port; the failure says how
// to start it. Tests that need the server assert this, so that a missing server fails them.
::testing::AssertionResult LoopbackServerAnswers();
