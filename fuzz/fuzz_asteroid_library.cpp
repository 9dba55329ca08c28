// The asteroid library ASTEREL2.BIN with its uncertainty file MIBODIF2.BIN
// (second part): loaded, then a few asteroids taken as the selection dialog
// takes them (filter, clones, AST.TMP) and converted to a state file.
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/asteroids.h"
#include "core/session_state.h"
#include "files/saved_state.h"
#include "fuzz_input.h"

using namespace travo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = fuzz::SplitInput(data, size, 2);
  const auto& dir = fuzz::Scratch::Get();
  dir.Put(catalog::kAsteroidLibraryFile, parts[0]);
  dir.Put(catalog::kUncertaintyFile, parts[1], !parts[1].empty());
  fuzz::Guard([&] {
    const catalog::AsteroidLibrary lib = catalog::LoadAsteroidLibrary(dir.Dir());
    const catalog::AsteroidFilter filter = catalog::DefaultAsteroidFilter();
    catalog::LibraryRandom random(12345);
    std::vector<catalog::SelectedAsteroid> list;
    for (int number = 1; number <= lib.recordCount && number <= 8; ++number) {
      if (!lib.Present(number)) continue;
      const catalog::AsteroidRecord r = lib.Record(number);
      catalog::PassesFilter(filter, number, r);
      catalog::UncertaintyRecord u;
      lib.Uncertainty(number, u);
      for (auto& a : catalog::MakeClones(lib, number, number % 2 ? 0 : 3, 1, random))
        list.push_back(a);
    }
    if (!list.empty()) {
      catalog::FoundListText(list);
      const std::string ast = dir.Put("AST.TMP", catalog::AstTmpText(lib, list));
      SessionState s;
      s.bodyCapacity = 40;
      files::ConvertElementFile(s, false, ast, dir.Path("DAT.TMP"));
    }
  });
  return 0;
}
