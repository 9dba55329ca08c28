// The comet library COMETS.BIN: loaded, searched by an entry (the input's
// second part) as the comet prompt searches it; the record found is turned
// into COMET.TMP and converted to a state file.
#include <cstdint>
#include <string>

#include "catalog/comets.h"
#include "core/session_state.h"
#include "files/saved_state.h"
#include "fuzz_input.h"

using namespace travo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = fuzz::SplitInput(data, size, 2);
  const auto& dir = fuzz::Scratch::Get();
  dir.Put(catalog::kCometLibraryFile, parts[0]);
  fuzz::Guard([&] {
    const catalog::CometLibrary lib = catalog::LoadCometLibrary(dir.Dir());
    const int found = catalog::FindComet(lib, parts[1]);
    for (int k = 1; k <= lib.recordCount && k <= 4; ++k) catalog::CometShortName(lib.Record(k));
    // The record the entry found goes on as the prompt sends it: COMET.TMP,
    // converted to a state file.
    if (found > 0) {
      const std::string tmp = dir.Put("COMET.TMP", catalog::CometTmpText(lib.Record(found)));
      SessionState s;
      s.bodyCapacity = 40;
      files::ConvertElementFile(s, false, tmp, dir.Path("DAT.TMP"));
    }
  });
  return 0;
}
