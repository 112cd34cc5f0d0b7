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
};
