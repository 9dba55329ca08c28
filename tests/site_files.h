// The observatory-code files (OBSCODES.DIS and OBSCODES.NAM) written to a
// scratch directory for the site tests.
#pragma once
#include <string>

#include "scratch_files.h"

namespace site_files {

// Three observatories in the order of the file: code, rho sin phi', rho cos phi', east longitude.
inline void WriteObservatories(const scratch::TempDir& d, bool pastLimit = false) {
  std::string dis = "000  0.77873  0.62411    0.0000\n"
                    "568  0.33725  0.94171  204.5278\n"
                    "500  0.00000  0.00000    0.0000\n"
                    "248  0.00000  0.00000    0.0000\n"
                    "E10 -0.52006  0.85162  149.0700\n";
  if (pastLimit) {
    for (int k = 0; k < 2000; ++k) dis += "ZZZ  0.5  0.5  10\n";
    dis += "XYZ  0.5  0.5  10\n";
  }
  scratch::WriteWholeFile(d.path / "OBSCODES.DIS", dis);
  scratch::WriteWholeFile(d.path / "OBSCODES.NAM", "000 Greenwich\n568 Mauna Kea\nE10 Siding Spring-Faulkes Telescope South\n");
}

}  // namespace site_files
