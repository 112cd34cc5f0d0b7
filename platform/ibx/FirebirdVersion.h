#pragma once

#include <QByteArray>
#include <compare>
#include <optional>

// The version of the Firebird server behind a connection, as its answer to the information
// item isc_info_firebird_version gives it: "LI-V3.0.11.33703 Firebird 3.0" is 3.0.
struct FirebirdVersion {
    int Major = 0;
    int Minor = 0;

    // The information items to ask the server for.
    static QByteArray InfoItems();
    // The version in the server's answer to InfoItems(); none when the server does not know
    // the item (InterBase answers isc_info_error) or the answer does not read as a version.
    static std::optional<FirebirdVersion> FromInfo(const QByteArray& answer);

    auto operator<=>(const FirebirdVersion&) const = default;
};
