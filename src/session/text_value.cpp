/*
 * Scans typed text by hand into a cleaned copy that the C library converts, and keeps range
 * checking as a separate step, so a caller chooses whether an oversized number is an error.
 */
#include "session/text_value.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "core/errors.h"

namespace travo::session {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Real TextValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  // Only accepted characters get in here, so strtold never sees forms such as "inf", "nan" or
  // "0x10"; the last reads as 0.
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  bool digits = false;
  while (i < text.size() && IsDigit(text[i])) {
    number += text[i++];
    digits = true;
  }
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && IsDigit(text[i])) {
      number += text[i++];
      digits = true;
    }
  }
  // Digits on either side of the point will do: ".5" and "5." pass, while "-" and "." end here.
  if (!digits) return 0;
  // An exponent counts only when digits follow it ("1E" is 1).
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    // Looks ahead with its own index and buffer, so a bare "E+" leaves the number untouched;
    // "2.5D+3" becomes "2.5e+3", 2500.
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    bool expDigits = false;
    while (j < text.size() && IsDigit(text[j])) {
      exponent += text[j++];
      expDigits = true;
    }
    if (expDigits) number += exponent;
  }
  return std::strtold(number.c_str(), nullptr);
}

double ToDouble(Real value, int line) {
  // Tested while still a Real, because narrowing an out-of-range value is undefined; NaN is
  // refused too.
  if (!std::isfinite(value) || fabsl(value) > DBL_MAX)
    throw RunError(kErrOverflow, "The number is too large", line);
  return static_cast<double>(value);
}

std::string TrimBlanks(std::string_view text) {
  size_t a = 0, b = text.size();
  while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
  while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
  return std::string(text.substr(a, b - a));
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

}  // namespace travo::session
