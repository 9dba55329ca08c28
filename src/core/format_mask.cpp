// Fixed-mask number formatting; see format_mask.h for the mask language.
#include "core/format_mask.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <vector>

namespace travo {
namespace {

bool IsFieldStart(std::string_view m, size_t i) {
  const char c = m[i];
  if (c == '#' || c == '0') return true;
  if (c == '*' && i + 1 < m.size()) return true;
  if (c == '.' && i + 1 < m.size() && (m[i + 1] == '#' || m[i + 1] == '0')) return true;
  return false;
}

// Literal text with "\x" escapes resolved.
std::string Literal(std::string_view m) {
  std::string out;
  for (size_t i = 0; i < m.size(); ++i) {
    if (m[i] == '\\' && i + 1 < m.size()) ++i;
    out += m[i];
  }
  return out;
}

struct Field {
  // One entry per integer position, left to right: '#', '0', or the fill
  // character of a "*x" pair (stored as 'F' + fill).
  std::vector<char> kind, fill;
  int decimals = 0;
  bool hasPoint = false;
  bool exponent = false;
};

std::string Overflow(double value, int decimals, bool exponent) {
  char buf[512];
  if (exponent)
    std::snprintf(buf, sizeof buf, "%.*E", decimals, value);
  else
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return std::string("%") + buf;
}

// Integer digits (no sign) and decimals of |v| rounded to the field.
void Digits(double a, int decimals, std::string& whole, std::string& frac) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, a);
  std::string s = buf;
  const size_t point = s.find('.');
  whole = point == std::string::npos ? s : s.substr(0, point);
  frac = point == std::string::npos ? "" : s.substr(point + 1);
}

std::string Place(const Field& f, const std::string& wholeIn, bool negative, bool& overflow) {
  const int positions = static_cast<int>(f.kind.size());
  std::string whole = wholeIn;
  if (whole == "0" && positions == 0) whole.clear();
  // Digits forced by "0" positions: from the first "0" to the field's end.
  int forced = 0;
  for (int i = 0; i < positions; ++i)
    if (f.kind[i] == '0') {
      forced = positions - i;
      break;
    }
  // A sign takes the place of a leading forced zero ("00" shows -5 as "-5").
  if (negative && forced > positions - 1) forced = positions - 1;
  while (static_cast<int>(whole.size()) < forced) whole.insert(whole.begin(), '0');
  const int needed = static_cast<int>(whole.size()) + (negative ? 1 : 0);
  overflow = needed > positions;
  if (overflow) return "";
  std::string out(positions, ' ');
  for (int i = 0; i < positions - needed; ++i) out[i] = f.kind[i] == 'F' ? f.fill[i] : ' ';
  if (negative) out[positions - needed] = '-';
  for (size_t k = 0; k < whole.size(); ++k) out[positions - whole.size() + k] = whole[k];
  return out;
}

}  // namespace

std::string FormatMask(std::string_view mask, double value) {
  size_t start = 0;
  while (start < mask.size() && !IsFieldStart(mask, start)) {
    if (mask[start] == '\\' && start + 1 < mask.size()) ++start;
    ++start;
  }
  const std::string prefix = Literal(mask.substr(0, start));
  if (start == mask.size()) return prefix;

  Field f;
  size_t i = start;
  while (i < mask.size()) {
    const char c = mask[i];
    if (c == '#' || c == '0') {
      f.kind.push_back(c);
      f.fill.push_back(' ');
      ++i;
    } else if (c == '*' && i + 1 < mask.size()) {
      for (int k = 0; k < 2; ++k) {
        f.kind.push_back('F');
        f.fill.push_back(mask[i + 1]);
      }
      i += 2;
    } else {
      break;
    }
  }
  if (i < mask.size() && mask[i] == '.') {
    f.hasPoint = true;
    ++i;
    while (i < mask.size() && (mask[i] == '#' || mask[i] == '0')) {
      ++f.decimals;
      ++i;
    }
  }
  if (mask.substr(i, 4) == "^^^^") {
    f.exponent = true;
    i += 4;
  }
  const std::string suffix = Literal(mask.substr(i));

  if (!std::isfinite(value)) return prefix + Overflow(value, f.decimals, f.exponent) + suffix;

  std::string whole, frac;
  int exp10 = 0;
  double a = std::fabs(value);
  if (f.exponent) {
    // Mantissa digits before the point: the integer positions less one kept
    // for the sign; none gives a mantissa in [0.1, 1). printf rounds the
    // significant digits once, correctly; the point is then placed by hand.
    const int left = static_cast<int>(f.kind.size()) > 0 ? static_cast<int>(f.kind.size()) - 1 : 0;
    const int significant = std::max(left + f.decimals, 1);
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*E", significant - 1, a);
    const std::string s = buf;
    const size_t e = s.find('E');
    std::string digits;
    for (size_t k = 0; k < e; ++k)
      if (s[k] != '.') digits += s[k];
    const int power = std::atoi(s.c_str() + e + 1);
    if (left == 0) {
      whole = "0";
      frac = digits.substr(0, static_cast<size_t>(f.decimals));
      exp10 = a == 0 ? 0 : power + 1;
    } else {
      whole = digits.substr(0, static_cast<size_t>(left));
      frac = digits.substr(static_cast<size_t>(left));
      exp10 = a == 0 ? 0 : power - (left - 1);
      if (a == 0) whole = std::string(1, '0');
    }
    while (static_cast<int>(frac.size()) < f.decimals) frac += '0';
  } else {
    Digits(a, f.decimals, whole, frac);
  }
  bool zero = true;
  for (char c : whole + frac)
    if (c != '0') zero = false;
  const bool negative = value < 0 && !zero;

  bool overflow = false;
  Field placed = f;
  std::string intText;
  if (f.exponent && f.kind.size() <= 1) {
    // No room for a mantissa digit: ".dddd" with the sign in the one position.
    intText = f.kind.empty() ? "" : std::string(negative ? "-" : " ");
    overflow = f.kind.empty() && negative;
  } else {
    intText = Place(placed, whole, negative, overflow);
  }
  if (overflow) return prefix + Overflow(value, f.decimals, f.exponent) + suffix;

  std::string out = intText;
  if (f.hasPoint) out += "." + frac;
  if (f.exponent) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "E%c%02d", exp10 < 0 ? '-' : '+', std::abs(exp10));
    out += buf;
  }
  return prefix + out + suffix;
}

}  // namespace travo
