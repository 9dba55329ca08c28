// Scratch directories and whole-file reads for the tests of the Delta-T
// coefficient file and its dialog.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>

#include "scratch_files.h"

namespace delta_t_files {

// An empty directory under the temporary directory, named after the case and the process.
inline std::filesystem::path TempDir(const std::string& name) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("travo_deltat_" + name + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline std::string ReadAll(const std::filesystem::path& p) { return scratch::ReadWholeFile(p); }

}  // namespace delta_t_files
