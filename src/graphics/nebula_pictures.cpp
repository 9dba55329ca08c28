/*
 * Finds the picture file of a deep-sky object by trying two names in turn, one from the
 * designation and one from the catalogue number, and returns the first that exists on disk.
 */
#include "graphics/nebula_pictures.h"

#include <cctype>
#include <cstdlib>

#include "platform/system.h"

namespace travo::graphics {

namespace {

using platform::JoinPath;

// "NGC 5128      " -> "NGC5128"; "" when the designation holds anything but
// letters, digits and blanks.
std::string FileStem(const std::string& designation) {
  std::string stem;
  for (char c : designation) {
    // std::isalnum is undefined for negative values, which a plain char above 127 can have.
    const auto u = static_cast<unsigned char>(c);
    if (c == ' ') continue;
    if (!std::isalnum(u)) return "";
    stem += static_cast<char>(std::toupper(u));
  }
  return stem;
}

std::string NumberStem(int32_t number) {
  const long n = std::labs(static_cast<long>(number));
  if (n <= 0) return "";
  // The largest offset is tested first: -20042 gives M42 and 10418 gives IC418.
  if (n >= 20000) return "M" + std::to_string(n - 20000);
  if (n >= 10000) return "IC" + std::to_string(n - 10000);
  return "NGC" + std::to_string(n);
}

}  // namespace

std::string NebulaPictureFile(const std::string& imageDir, const std::string& designation,
                              int32_t catalogueNumber) {
  for (const std::string& stem : {FileStem(designation), NumberStem(catalogueNumber)}) {
    if (stem.empty()) continue;
    const std::string path = JoinPath(imageDir, stem + ".PNG");
    if (platform::FileExists(path)) return path;
  }
  return "";
}

}  // namespace travo::graphics
