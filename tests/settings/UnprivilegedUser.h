#pragma once

// Permissions bind an ordinary user only: a test of them that runs as root takes the overflow
// user's identity (65534, no groups) for good, before anything else, in a main of its own.
namespace unprivileged {
// Run as root, starts the test again from a copy of its executable in a folder of the overflow
// user's own, which he may reach wherever the build lies (a checkout under /root, a 0700
// folder), and gives up root there; the copy goes again as the test ends. Returns in that
// process, or at once when the test does not run as root.
void GiveUpRoot(int argc, char** argv);
} // namespace unprivileged
