// Plain questions to the file system, for every layer: whether a file is
// there, its size, the files of a directory that match a pattern.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace travo {

bool FileExists(const std::string& path);
// Size in bytes; -1 when the file does not exist or is not a regular file.
int64_t FileSize(const std::string& path);
// Names (not paths) of the regular files in dir whose names match the pattern
// ("*" and "?" wildcards, case-insensitive: "*.SLX" finds "final.slx"),
// sorted by name. A missing directory gives an empty list.
std::vector<std::string> ListFiles(const std::string& dir, const std::string& pattern);

}  // namespace travo
