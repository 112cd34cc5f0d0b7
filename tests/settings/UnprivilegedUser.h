#pragma once

// Permissions bind an ordinary user only: a test of them that runs as root takes the overflow
// user's identity (65534, no groups) for good, before anything else, in a main of its own.
namespace unprivileged {
// Does nothing when the test does not run as root.
void GiveUpRoot();
} // namespace unprivileged
