// Helpers of the fuzz targets: the input split into several files, and a
// private scratch directory the readers can be pointed at.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"

namespace fuzz {

// Inputs that feed several files hold them one after the other, separated by
// this line. Mutations rarely create or destroy it, so the seeds' structure
// survives while the contents are mutated.
inline constexpr std::string_view kSeparator = "\n--8<--\n";

inline std::vector<std::string> SplitInput(const uint8_t* data, size_t size, size_t parts) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> out;
  while (out.size() + 1 < parts) {
    const size_t at = all.find(kSeparator);
    if (at == std::string_view::npos) break;
    out.emplace_back(all.substr(0, at));
    all.remove_prefix(at + kSeparator.size());
  }
  out.emplace_back(all);
  out.resize(parts);
  return out;
}

// One scratch directory per process, removed at exit.
class Scratch {
 public:
  static Scratch& Get() {
    static Scratch s;
    return s;
  }
  // The directory with a trailing "/".
  const std::string& Dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + name; }
  // Writes (or, with `present` false, removes) a file of the scratch directory.
  std::string Put(const std::string& name, const std::string& bytes, bool present = true) const {
    const std::string p = Path(name);
    if (!present) {
      std::remove(p.c_str());
      return p;
    }
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    return p;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

 private:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "travo-fuzz-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    dir_ = root_ + "/";
  }
  std::string root_, dir_;
};

}  // namespace fuzz

namespace fuzz {

// Runs one call of a reader. Faults the readers report as run-time errors
// are their documented answer to bad input; anything else (a crash, a
// sanitizer report, another exception escaping) is a finding.
template <typename F>
void Guard(F&& call) {
  try {
    call();
  } catch (const ::travo::RunError&) {
  }
}

}  // namespace fuzz
