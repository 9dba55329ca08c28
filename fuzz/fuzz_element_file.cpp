// Element files (.SLE, .ELE, AST.TMP, COMET.TMP) turned into state files, as
// a minor-body file, as a full N-body file and added to a full state.
#include <cstdint>

#include "core/session_state.h"
#include "files/saved_state.h"
#include "fuzz_input.h"

using namespace travo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& dir = fuzz::Scratch::Get();
  const std::string in(reinterpret_cast<const char*>(data), size);
  const std::string path = dir.Put("FUZZ.SLE", in);
  const std::string out = dir.Path("DAT.TMP");
  for (int mode = 0; mode < 3; ++mode) {
    SessionState s;
    s.bodyCapacity = 40;
    s.fullStateFile = mode == 2 ? kOn : kOff;
    // ConvertElementFile traps its own faults.
    files::ConvertElementFile(s, mode == 1, path, out);
  }
  return 0;
}
