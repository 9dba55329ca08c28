// Writing the data directories: every file goes through a temporary name and
// is renamed into place, so an interrupted build never leaves a half file, and
// each file written prints one progress line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "mkdata.h"

namespace mkdata {

// ctx.outDir + "/" + sub + "/" + name, creating the sub-directory.
std::string OutputPath(const Context& ctx, const std::string& sub, const std::string& name);

// Writes bytes to sub/name and prints "  sub/name  <note>  (<size>)".
void WriteOutputFile(const Context& ctx, const std::string& sub, const std::string& name,
                     const std::string& bytes, const std::string& note);

// Throws std::runtime_error naming the Debian package when path is missing.
void RequireSource(const std::string& path, const std::string& package);

// Little-endian appenders for binary layouts.
inline void PutInt16(std::string& out, int16_t v) {
  const uint16_t u = static_cast<uint16_t>(v);
  out.push_back(static_cast<char>(u & 0xff));
  out.push_back(static_cast<char>(u >> 8));
}
inline void PutUInt32(std::string& out, uint32_t u) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xff));
}
inline void PutInt32(std::string& out, int32_t v) { PutUInt32(out, static_cast<uint32_t>(v)); }

}  // namespace mkdata
