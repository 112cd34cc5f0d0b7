#pragma once

// How many items and transfers of a range are free to delete.
struct RangeCounts {
    int Items = 0;
    int Transfers = 0;

    bool operator==(const RangeCounts&) const = default;
};
