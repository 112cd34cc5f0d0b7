#pragma once

#include <QString>

// One deletion at a time from a database, among this user's runs on this machine, the window's
// and the command line's alike: a lock file per database, held with flock(2) while the object
// lives. The system lets it go when the process ends, however it ends. The files live in the
// user's state folder ($XDG_STATE_HOME/rpo-purge, normally ~/.local/state/rpo-purge), which,
// unlike the runtime folder of a session, every run of the user has, a timer's without a
// session too; a run whose state folder belongs to another user (root with that user's
// environment, sudo -E) keeps them in its own user's home instead. Within one process the lock
// is taken once and shared: the command line holds it from before its counts, and the
// deletion it runs takes it again.
class PurgeLock {
public:
    // Takes the lock of the database named by the connection string `database`, a local path
    // standing for the file it names. Throws Exception when another run holds it, saying so,
    // or when the lock file cannot be had.
    explicit PurgeLock(const QString& database);
    ~PurgeLock();
    PurgeLock(const PurgeLock&) = delete;
    PurgeLock& operator=(const PurgeLock&) = delete;

    static QString DefaultFolder();

private:
    QString file;
};
