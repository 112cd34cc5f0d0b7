#pragma once

#include <QString>

// Text from outside (a path in data.ini, an engine's message naming it) as a label or a
// terminal shows it. A control character would cut a one-line label, send a terminal's cursor
// back over what was written or start an escape sequence there, so each is written as an
// escape instead: \r, \n, \t, and \xHH or \uHHHH for the others (line and paragraph separators
// too). The text itself is never changed: only what is shown.

// Every line break escaped too: for one line.
QString VisibleText(const QString& text);
// Line breaks kept, LF or CR LF, as LF.
QString VisibleLines(const QString& text);
