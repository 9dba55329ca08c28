// The ground-path files (*.OCC) the path viewer reads, parsed from memory
// and from a file.
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "paths/path_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  travo::paths::PathFile file;
  std::string error;
  fuzz::Guard([&] { travo::paths::ParsePathText(text, file, error); });
  const std::string path = fuzz::Scratch::Get().Put("FUZZ.OCC", text);
  travo::paths::PathFile again;
  fuzz::Guard([&] { travo::paths::ReadPathFile(path, again, error); });
  return 0;
}
