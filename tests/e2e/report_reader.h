// Reading the program's report lines back: the whitespace-separated tokens
// of a line and the clock times it shows. Nothing here runs the program, so
// the benchmarks that read the same reports can share it.
#pragma once
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

inline std::vector<std::string> Tokens(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> t;
  std::string w;
  while (in >> w) t.push_back(w);
  return t;
}

// Seconds of the day of "hh:mm:ss".
inline double Clock(const std::string& hms) {
  return std::atoi(hms.substr(0, 2).c_str()) * 3600.0 + std::atoi(hms.substr(3, 2).c_str()) * 60 +
         std::atoi(hms.substr(6, 2).c_str());
}

// The difference of a shown clock time from a JD's, folded into +-12 h.
inline double ClockDifference(const std::string& hms, double jd) {
  const double day = (jd + 0.5 - std::floor(jd + 0.5)) * 86400;
  double d = Clock(hms) - day;
  while (d > 43200) d -= 86400;
  while (d < -43200) d += 86400;
  return d;
}

}  // namespace e2e
