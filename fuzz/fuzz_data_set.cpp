// Planetary data sets: the binary state file, its parameter file and its
// colour file (three parts of the input), scanned and loaded as every kind.
#include <cstdint>
#include <vector>

#include "core/body_set.h"
#include "core/session_state.h"
#include "files/data_set.h"
#include "fuzz_input.h"

using namespace travo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = fuzz::SplitInput(data, size, 3);
  const auto& dir = fuzz::Scratch::Get();
  constexpr int kCapacity = 40;
  for (int kind = 1; kind <= files::kDataSetKinds; ++kind) {
    const files::DataSetFiles names = files::DataSetFileNames(kind);
    dir.Put(names.stateFile, parts[0]);
    dir.Put(names.parameterFile, parts[1]);
    dir.Put(names.colourFile, parts[2]);
    SessionState s;
    s.binDir = s.ascDir = dir.Dir();
    s.bodyCapacity = kCapacity;
    BodySet b;
    b.Allocate(kCapacity);
    std::vector<int> colours;
    fuzz::Guard([&] {
      files::DataSetScan scan = files::ScanDataSet(s, kind);
      double epoch = scan.epochs.empty() ? 0.0 : scan.epochs.back() + 0.5;
      bool startAtRecord = kind % 2 != 0;
      if (kind == 4) s.lunarTidalDeviation = 1;
      files::LoadDataSet(s, kind, epoch, scan.epochs, b, colours, startAtRecord);
    });
  }
  return 0;
}
