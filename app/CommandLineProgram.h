#pragma once

#include <QStringList>

// The purge run from the command line, on the purge's options `purge`, which needs no display.
// Its application object is a Qt Core one, never a GUI one, so no display is looked for and no
// GUI plugin is loaded. Returns the exit code.
int RunCommandLine(int argc, char** argv, const QStringList& purge);
