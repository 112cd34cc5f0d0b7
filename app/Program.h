#pragma once

// The program on the application object that already exists: creates the two forms, runs
// the message loop until the main window closes, shows whatever escapes, and returns 0.
int RunProgram();
