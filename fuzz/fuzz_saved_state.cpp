// Saved-state files: a minor-body file (.SLX), a full N-body file (.SLF), a
// file reloaded after the set's own bodies, and the autosave FINSTAT.SLF with
// its binary companion FINSTAT.BIN (the input's second part).
#include <cstdint>
#include <vector>

#include "core/body_set.h"
#include "core/session_state.h"
#include "files/saved_state.h"
#include "fuzz_input.h"

using namespace travo;

namespace {

void ReadAs(const std::string& path, bool full, bool reload) {
  constexpr int kCapacity = 40;
  SessionState s;
  s.bodyCapacity = kCapacity;
  s.fullStateFile = full ? kOn : kOff;
  s.reloadFromTemp = reload ? kOn : kOff;
  s.majorCount = 11;
  BodySet b;
  b.Allocate(kCapacity);
  b.majorCount = 11;
  b.bodyCount = reload ? 14 : 11;
  std::vector<int> colours;
  // ReadFile traps its own faults: nothing may escape it.
  files::ReadFile(s, b, path, colours);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = fuzz::SplitInput(data, size, 2);
  const auto& dir = fuzz::Scratch::Get();
  const std::string slx = dir.Put("FUZZ.SLX", parts[0]);
  ReadAs(slx, false, false);
  ReadAs(slx, false, true);
  ReadAs(slx, true, false);
  dir.Put("FINSTAT.BIN", parts[1]);
  ReadAs(dir.Put("FINSTAT.SLF", parts[0]), true, false);
  return 0;
}
