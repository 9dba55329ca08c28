// The start-up tables: TITLE.110, COLORS.DAT and PRECDAT.BIN (three parts).
#include <cstdint>
#include <string>
#include <vector>

#include "frame/precession_table.h"
#include "fuzz_input.h"
#include "session/fixed_tables.h"

using namespace travo;

// Splits one input into three parts, puts each in the scratch directory under the name of its
// table, and hands it to that table's reader in a separate fuzz::Guard call. What the readers
// return is dropped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = fuzz::SplitInput(data, size, 3);
  const auto& dir = fuzz::Scratch::Get();
  fuzz::Guard([&] { session::ReadBannerLines(dir.Put("TITLE.110", parts[0])); });
  fuzz::Guard([&] {
    std::vector<int> colours;
    session::ReadBodyColours(dir.Put("COLORS.DAT", parts[1]), colours);
  });
  fuzz::Guard([&] { frame::LoadPrecessionTable(dir.Put("PRECDAT.BIN", parts[2])); });
  return 0;
}
