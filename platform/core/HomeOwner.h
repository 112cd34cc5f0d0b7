#pragma once

#include <QString>

// Whose the folders of a user's own are (configuration, data, state). Root run with another
// user's environment (sudo -E) finds that user's there, and files it left in them would be
// root's: the user could neither change nor remove them, nor use the folders it made.
class HomeOwner {
public:
    // The user other than this one, and other than root, whom `folder`, or the nearest folder
    // above it that exists, belongs to, by name (or number); empty where it is this user's or
    // the system's.
    static QString OtherUser(const QString& folder);
    // This user's name and home folder as the system knows them, whatever HOME says.
    static QString ThisUser();
    static QString OwnHome();
};
