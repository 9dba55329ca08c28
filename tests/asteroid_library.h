// A small asteroid library and its uncertainty file written to a scratch
// directory for the library and dialog tests.
#pragma once
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "scratch_files.h"
#include "catalog/asteroids.h"

namespace asteroid_library {

using namespace travo::catalog;

inline AsteroidSource Source(int number, const char* name, AsteroidElements el) {
  AsteroidSource s;
  s.number = number;
  s.name = name;
  s.H = 7.5;
  s.diameterKm = 120.5;
  s.albedo = 0.2;
  s.elements = el;
  return s;
}

// A library of `count` records in dir/BIN: numbers listed in `present` get
// records, uncertainties for the numbers in `sigmas` (all six = value).
inline void WriteLibrary(const scratch::TempDir& d, int count, const std::vector<int>& present,
                         const std::vector<int>& sigmaNumbers, int covered, int16_t value = 1000) {
  std::filesystem::create_directories(d.path / "BIN");
  std::vector<AsteroidRecord> records(count);
  for (auto& r : records) r.name = std::string(9, ' ');
  for (int n : present) {
    AsteroidElements el{0.1 + n * 0.001, 5.0 + n, 100.0 + n, 200.0 + n, 2.5 + n * 0.01, 300.0 + n};
    records[n - 1] = MakeAsteroidRecord(Source(n, ("Rock" + std::to_string(n)).c_str(), el));
  }
  scratch::WriteWholeFile(d.path / "BIN" / kAsteroidLibraryFile, EncodeAsteroidLibrary(-2459800.5, records, covered));
  int highest = 0;
  for (int n : sigmaNumbers) highest = std::max(highest, n);
  std::vector<UncertaintyRecord> u(highest + 1);
  for (int n : sigmaNumbers) {
    u[n].flag = 1;
    u[n].sigma.fill(value);
  }
  scratch::WriteWholeFile(d.path / "BIN" / kUncertaintyFile, EncodeUncertaintyFile(u));
}

}  // namespace asteroid_library
