#pragma once

#include "console/ConsoleOutput.h"
#include "settings/tsys.h"

#include <QString>

// The settings a run of the command line works with: the window's file as the window reads it
// (the administrator's defaults without their sealed password), or the file named, read as the
// user's own. What the file tells the user, and that the settings are the defaults where they
// are, goes to `output`; nothing is saved. A named file
// that cannot be read raises EUsage.
tsys ReadConsoleSettings(const QString& named, ConsoleOutput& output);
