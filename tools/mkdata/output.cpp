/*
 * Takes each finished file as one byte string in memory, creates its directory on demand and
 * reports its size; failures are thrown rather than returned.
 */
#include "output.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace mkdata {

namespace fs = std::filesystem;

std::string OutputPath(const Context& ctx, const std::string& sub, const std::string& name) {
  fs::path dir = fs::path(ctx.outDir) / sub;
  // Creates missing parents too, ctx.outDir included, and accepts a directory that already exists.
  fs::create_directories(dir);
  return (dir / name).string();
}

// Units are decimal: 999 gives "999 bytes", 2500 gives "2.5 kB".
static std::string SizeText(size_t bytes) {
  char buf[32];
  if (bytes >= 1000000)
    std::snprintf(buf, sizeof buf, "%.1f MB", bytes / 1e6);
  else if (bytes >= 1000)
    std::snprintf(buf, sizeof buf, "%.1f kB", bytes / 1e3);
  else
    std::snprintf(buf, sizeof buf, "%zu bytes", bytes);
  return buf;
}

void WriteOutputFile(const Context& ctx, const std::string& sub, const std::string& name,
                     const std::string& bytes, const std::string& note) {
  const std::string path = OutputPath(ctx, sub, name);
  // Staying in the target's directory keeps the rename within one file system.
  const std::string temp = path + ".tmp";
  {
    // The enclosing block closes the stream, flushing its buffer, before the rename; trunc
    // discards a leftover temporary file.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + temp);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("write failed: " + temp);
  }
  fs::rename(temp, path);
  std::printf("  %-22s %s (%s)\n", (sub + "/" + name).c_str(), note.c_str(),
              SizeText(bytes.size()).c_str());
  // Shows progress at once even when stdout is a pipe.
  std::fflush(stdout);
}

void RequireSource(const std::string& path, const std::string& package) {
  if (!fs::exists(path))
    throw std::runtime_error(path + " is missing: install the Debian package " + package +
                             " (scripts/bootstrap installs it)");
}

}  // namespace mkdata
