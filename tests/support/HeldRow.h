#pragma once

#include <QString>

class QProcess;

// An isql session of the test user that runs `statement` on the served `database` and keeps
// its transaction open, holding what it changed until the session ends; returns once it
// holds it. For a client of another process than the test's.
void HoldRow(QProcess& isql, const QString& database, const QString& statement);
