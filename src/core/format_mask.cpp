// Fixed-mask number formatting; see format_mask.h for the mask language.
//
// Tables and output files format millions of numbers through a few dozen
// masks, so a mask is parsed once per thread and kept, and the digits of a
// fixed-point field come from an integer conversion whenever that gives
// exactly what a correctly rounded printf would (everything but values within
// a rounding error of a tie, which still go through printf).
#include "core/format_mask.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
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
  std::string prefix, suffix;
  bool hasField = false;
  // One entry per integer position, left to right: '#', '0', or 'F' for a
  // position of a "*x" pair, whose fill character is in fill.
  std::string kind, fill;
  int forced = 0;  // digits forced by "0" positions: from the first "0" to the end
  int decimals = 0;
  bool hasPoint = false;
  bool exponent = false;
};

Field Parse(std::string_view mask) {
  Field f;
  size_t start = 0;
  while (start < mask.size() && !IsFieldStart(mask, start)) {
    if (mask[start] == '\\' && start + 1 < mask.size()) ++start;
    ++start;
  }
  f.prefix = Literal(mask.substr(0, start));
  if (start == mask.size()) return f;
  f.hasField = true;
  size_t i = start;
  while (i < mask.size()) {
    const char c = mask[i];
    if (c == '#' || c == '0') {
      f.kind += c;
      f.fill += ' ';
      ++i;
    } else if (c == '*' && i + 1 < mask.size()) {
      f.kind += "FF";
      f.fill.append(2, mask[i + 1]);
      i += 2;
    } else {
      break;
    }
  }
  const int positions = static_cast<int>(f.kind.size());
  for (int k = 0; k < positions; ++k)
    if (f.kind[static_cast<size_t>(k)] == '0') {
      f.forced = positions - k;
      break;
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
  f.suffix = Literal(mask.substr(i));
  return f;
}

struct ViewHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The parsed masks of this thread (masks are few and mostly literals; the
// table is emptied should a caller ever build masks without end).
const Field& ParsedMask(std::string_view mask) {
  thread_local std::unordered_map<std::string, Field, ViewHash, std::equal_to<>> cache;
  // Most masks are literals: a small memo by address (checked by content, as
  // a built mask may reuse an address) spares the hashing.
  struct Memo {
    const char* data = nullptr;
    std::string text;
    const Field* field = nullptr;
  };
  thread_local Memo memo[16];
  Memo& m = memo[(reinterpret_cast<uintptr_t>(mask.data()) >> 3) & 15];
  if (m.data == mask.data() && m.field != nullptr && std::string_view(m.text) == mask) return *m.field;
  auto it = cache.find(mask);
  if (it == cache.end()) {
    if (cache.size() > 4096) {
      cache.clear();
      for (Memo& e : memo) e = Memo{};
    }
    it = cache.emplace(std::string(mask), Parse(mask)).first;
  }
  m.data = mask.data();
  m.text.assign(mask);
  m.field = &it->second;
  return it->second;
}

std::string Overflow(double value, int decimals, bool exponent) {
  char buf[512];
  if (exponent)
    std::snprintf(buf, sizeof buf, "%.*E", decimals, value);
  else
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return std::string("%") + buf;
}

constexpr uint64_t kPowers10[] = {1ull,
                                  10ull,
                                  100ull,
                                  1000ull,
                                  10000ull,
                                  100000ull,
                                  1000000ull,
                                  10000000ull,
                                  100000000ull,
                                  1000000000ull,
                                  10000000000ull,
                                  100000000000ull,
                                  1000000000000ull,
                                  10000000000000ull,
                                  100000000000000ull,
                                  1000000000000000ull,
                                  10000000000000000ull,
                                  100000000000000000ull,
                                  1000000000000000000ull};

// |v| rounded to `decimals` places as an integer count of 10^-decimals, when
// that count is certain: the 80-bit product a 10^d is within 2^-64 of the
// exact one (10^d itself is exact), so its fraction decides the rounding
// unless it lies within that error of one half. False: use printf.
bool FastScaled(double a, int decimals, uint64_t& scaled) {
  if (decimals > 18 || !(a < 4e15)) return false;
  const long double p = static_cast<long double>(a) * static_cast<long double>(kPowers10[decimals]);
  if (!(p < 4e15L)) return false;
  const long double n = std::floor(p);
  const long double frac = p - n;  // exact
  const long double margin = p * 1e-18L + 1e-30L;
  if (std::fabs(frac - 0.5L) <= margin) return false;
  scaled = static_cast<uint64_t>(n) + (frac > 0.5L ? 1 : 0);
  return true;
}

void AppendUnsigned(std::string& out, uint64_t v) {
  char buf[24];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) out += buf[--n];
}

// Integer digits (no sign) and decimals of |v| rounded to the field, exactly
// as printf's "%.*f" gives them.
void Digits(double a, int decimals, std::string& whole, std::string& frac) {
  uint64_t scaled = 0;
  if (FastScaled(a, decimals, scaled)) {
    const uint64_t unit = kPowers10[decimals];
    whole.clear();
    AppendUnsigned(whole, scaled / unit);
    uint64_t rest = scaled % unit;
    frac.assign(static_cast<size_t>(decimals), '0');
    for (int k = decimals - 1; k >= 0; --k) {
      frac[static_cast<size_t>(k)] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    }
    return;
  }
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, a);
  const std::string s = buf;
  const size_t point = s.find('.');
  whole = point == std::string::npos ? s : s.substr(0, point);
  frac = point == std::string::npos ? "" : s.substr(point + 1);
}

// The integer positions of the field; false when the digits do not fit.
bool Place(const Field& f, std::string_view wholeIn, bool negative, std::string& out) {
  const int positions = static_cast<int>(f.kind.size());
  if (wholeIn == "0" && positions == 0) wholeIn = {};
  int forced = f.forced;
  // A sign takes the place of a leading forced zero ("00" shows -5 as "-5").
  if (negative && forced > positions - 1) forced = positions - 1;
  const int digits = std::max(static_cast<int>(wholeIn.size()), forced);
  const int needed = digits + (negative ? 1 : 0);
  if (needed > positions) return false;
  out.assign(static_cast<size_t>(positions), ' ');
  for (int i = 0; i < positions - needed; ++i)
    if (f.kind[static_cast<size_t>(i)] == 'F') out[static_cast<size_t>(i)] = f.fill[static_cast<size_t>(i)];
  if (negative) out[static_cast<size_t>(positions - needed)] = '-';
  const int zeros = digits - static_cast<int>(wholeIn.size());
  for (int k = 0; k < zeros; ++k) out[static_cast<size_t>(positions - digits + k)] = '0';
  for (size_t k = 0; k < wholeIn.size(); ++k)
    out[static_cast<size_t>(positions) - wholeIn.size() + k] = wholeIn[k];
  return true;
}

// The common case without building intermediate strings: a fixed-point
// field whose digits the integer shortcut gives. False: take the general way.
bool FormatFixedFast(const Field& f, double value, std::string& out) {
  if (f.exponent || f.kind.size() > 40) return false;
  const double a = std::fabs(value);
  uint64_t scaled = 0;
  if (!FastScaled(a, f.decimals, scaled)) return false;
  const uint64_t unit = kPowers10[f.decimals];
  uint64_t whole = scaled / unit;
  uint64_t rest = scaled % unit;
  char digits[24];
  int nd = 0;
  const int positions = static_cast<int>(f.kind.size());
  if (whole != 0 || positions > 0) {
    do {
      digits[nd++] = static_cast<char>('0' + whole % 10);
      whole /= 10;
    } while (whole != 0);
  }
  if (positions == 0 && nd == 1 && digits[0] == '0') nd = 0;
  const bool negative = value < 0 && scaled != 0;
  int forced = f.forced;
  if (negative && forced > positions - 1) forced = positions - 1;
  const int shown = std::max(nd, forced);
  const int needed = shown + (negative ? 1 : 0);
  if (needed > positions) return false;  // overflow: the general way writes it
  char buf[96];
  int n = 0;
  for (int i = 0; i < positions - needed; ++i)
    buf[n++] = f.kind[static_cast<size_t>(i)] == 'F' ? f.fill[static_cast<size_t>(i)] : ' ';
  if (negative) buf[n++] = '-';
  for (int k = nd; k < shown; ++k) buf[n++] = '0';
  while (nd > 0) buf[n++] = digits[--nd];
  if (f.hasPoint) {
    buf[n++] = '.';
    for (int k = f.decimals - 1; k >= 0; --k) {
      buf[n + k] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    }
    n += f.decimals;
  }
  out.reserve(f.prefix.size() + static_cast<size_t>(n) + f.suffix.size());
  out += f.prefix;
  out.append(buf, static_cast<size_t>(n));
  out += f.suffix;
  return true;
}

}  // namespace

std::string FormatMask(std::string_view mask, double value) {
  const Field& f = ParsedMask(mask);
  if (!f.hasField) return f.prefix;
  if (!std::isfinite(value)) return f.prefix + Overflow(value, f.decimals, f.exponent) + f.suffix;
  {
    std::string fast;
    if (FormatFixedFast(f, value, fast)) return fast;
  }

  std::string whole, frac;
  int exp10 = 0;
  const double a = std::fabs(value);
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
  for (char c : whole)
    if (c != '0') zero = false;
  for (char c : frac)
    if (c != '0') zero = false;
  const bool negative = value < 0 && !zero;

  std::string out;
  out.reserve(f.prefix.size() + f.kind.size() + 1 + frac.size() + 4 + f.suffix.size());
  out += f.prefix;
  std::string intText;
  if (f.exponent && f.kind.size() <= 1) {
    // No room for a mantissa digit: ".dddd" with the sign in the one position.
    if (f.kind.empty() && negative) return f.prefix + Overflow(value, f.decimals, f.exponent) + f.suffix;
    if (!f.kind.empty()) out += negative ? '-' : ' ';
  } else {
    if (!Place(f, whole, negative, intText))
      return f.prefix + Overflow(value, f.decimals, f.exponent) + f.suffix;
    out += intText;
  }
  if (f.hasPoint) {
    out += '.';
    out += frac;
  }
  if (f.exponent) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "E%c%02d", exp10 < 0 ? '-' : '+', std::abs(exp10));
    out += buf;
  }
  out += f.suffix;
  return out;
}

}  // namespace travo
