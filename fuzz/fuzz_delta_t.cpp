// DELTAT.COF, the custom Delta-T coefficients, read and then used.
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "timescale/delta_t.h"

using namespace travo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& dir = fuzz::Scratch::Get();
  // Building the string with an explicit size keeps embedded zero bytes, and Put truncates, so
  // nothing of a longer earlier input remains.
  const std::string path =
      dir.Put("DELTAT.COF", std::string(reinterpret_cast<const char*>(data), size));
  fuzz::Guard([&] {
    timescale::DeltaTSettings settings;
    settings.mode = timescale::DeltaTMode::kFixed;
    timescale::ReadDeltaTCoefficients(path, settings);
    // Results are dropped; these calls matter only for faults they trigger.
    for (double epoch : {-1e6, -36525.0, 0.0, 9000.0, 1e6}) {
      timescale::DeltaT(epoch, settings);
      timescale::ShownTime(epoch, settings);
    }
    // Skipped when reading or evaluating throws RunError, which Guard swallows.
    timescale::WriteDeltaTCoefficients(dir.Path("DELTAT.OUT"), settings);
  });
  return 0;
}
