#pragma once

#include "platform/core/TDateTime.h"

#include <QString>

// What the program needs to reach the database, and the dates the pickers start with.
struct tsys {
    QString File; // a database file, or a server, a colon and the file's path on that server
    QString Login;
    QString Pass;
    TDateTime Data1;
    TDateTime Data2;
    // The sealed password as data.ini holds it, when it could not be opened: Pass is then
    // empty, and while it stays empty the stored text is written back as it was.
    QString UnreadablePass{};
    // Where data.ini names no database: why, and which one the defaults take; empty where it
    // names one. Told where the database is shown, not as a notice of its own.
    QString DefaultsNotice{};
    // The folder where each deletion leaves the archive of what it deleted; empty for none.
    // Read, never written: it is the administrator's, as the file has it.
    QString Archive{};
};
