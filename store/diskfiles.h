// Files and drives by their DOS names, as the listing and the panels ask
// about them: whether a file is there, removing one, the bytes a pattern
// finds, and the space of the drives.
#pragma once

#include <cstdint>
#include <string>

namespace store {

// True when the path names an existing file (directories never match).
bool fileExists(const std::string& path);

// Deletes the file when it exists; the DOS error code (0 on success).
int deleteFile(const std::string& path);

// Total size of the files that a DOS search pattern finds ("C:\FILES\*.*").
int64_t directoryBytes(const std::string& pattern);

// formatSize of the free (total) bytes of drives C: onward.
std::string totalDiskFree();
std::string totalDiskSize();

}  // namespace store
