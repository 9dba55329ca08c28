/*
 * Picks the two trailing numbers out of a free-form line, leaving the outputs untouched when it
 * fails.
 */
#include "core/text.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace travo {

bool LastTwoNumbers(const std::string& line, double& a, double& b) {
  std::vector<double> numbers;
  std::istringstream words(line);
  std::string w;
  while (words >> w) {
    char* end = nullptr;
    const double v = std::strtod(w.c_str(), &end);
    // The whole word must parse: "12m" is skipped, and "nan" too.
    if (end != w.c_str() && *end == '\0' && std::isfinite(v)) numbers.push_back(v);
  }
  if (numbers.size() < 2) return false;
  a = numbers[numbers.size() - 2];
  b = numbers.back();
  return true;
}

}  // namespace travo
