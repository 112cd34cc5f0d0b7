#pragma once

#include <QString>

// Where the database is and who opens it: the connection string, the user name and the
// password, as the settings hold them.
struct DatabaseLogin {
    QString File;
    QString Login;
    QString Password;
};
