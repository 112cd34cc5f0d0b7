#pragma once

#include <QString>

// File systems of a test's own, for one run in its own mount namespace
// (ownmountnamespace::StartAgain); a failure fails the calling test.
namespace testmounts {
// A disk of `size` (tmpfs's option, "64k" say) over `folder`, made where it is missing.
void MountSmallDisk(const QString& folder, const char* size);
// Takes every free block of the disk that holds the folder.
void FillDisk(const QString& folder);
void MountReadOnly(const QString& folder);
} // namespace testmounts
