// Scratch directories and whole-file reads and writes for the tests.
#pragma once
#include <stdlib.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace scratch {

// A fresh directory under /tmp, removed with everything in it at the end of scope.
struct TempDir {
  std::filesystem::path path;
  explicit TempDir(const std::string& prefix = "travo-test") {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    path = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // The directory with a trailing "/", as the program's directory settings hold it.
  std::string str() const { return path.string() + "/"; }
};

inline void WriteWholeFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

inline std::string ReadWholeFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary a writer of this process is filling for target
// ("TARGET.<pid>.<n>.tmp"); a path that does not exist when there is none.
inline std::filesystem::path TemporaryOf(const std::filesystem::path& target) {
  const std::string prefix = target.filename().string() + "." + std::to_string(::getpid()) + ".";
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(target.parent_path(), ec)) {
    const std::string n = e.path().filename().string();
    if (n.rfind(prefix, 0) == 0 && n.size() > 4 && n.compare(n.size() - 4, 4, ".tmp") == 0) return e.path();
  }
  return target.string() + ".no-temporary";
}

}  // namespace scratch
