#include "reduce/sexagesimal.h"

#include <cmath>

#include "core/format_mask.h"
#include "core/math_helpers.h"

namespace travo::reduce {

namespace {

// floor(x) for 0 <= x < 2^62 without touching the x87 control word: the
// truncating conversions and floorl each switch the rounding mode twice,
// and those switches stall the pipeline (they were most of the cost of a
// table row). Rounding in the current mode and stepping down when that went
// up is floor in every rounding mode, and exact.
inline long long FloorNonNegative(Real x) {
  long long n;
#if defined(__x86_64__) || defined(__i386__)
  __asm__("fistpll %0" : "=m"(n) : "t"(x) : "st");
#else
  n = llrintl(x);
#endif
  if (static_cast<Real>(n) > x) --n;
  return n;
}

// Rounding carries 60 seconds into the minutes and 60 minutes into the degrees.
void Carry(Sexagesimal& s, int p) {
  if (s.fraction >= p) {
    s.seconds += 1;
    s.fraction = 0;
  }
  if (s.seconds >= 60) {
    s.seconds -= 60;
    s.minutes += 1;
  }
  if (s.minutes >= 60) {
    s.minutes -= 60;
    s.whole += 1;
  }
}

// Degrees (or hours), minutes, seconds and the rounded 1/p fraction of |v|,
// each integer part taken by floorOf (applied to non-negative values only).
template <class Floor>
Sexagesimal Split(Real v, int p, Floor floorOf) {
  Sexagesimal s;
  const Real a = fabsl(v);
  s.whole = static_cast<long long>(floorOf(a));
  const Real m = 60 * (a - s.whole);
  s.minutes = static_cast<int>(floorOf(m));
  const Real sec = 60 * (m - s.minutes);
  s.seconds = static_cast<int>(floorOf(sec));
  s.fraction = static_cast<int>(floorOf(p * (sec - s.seconds) + 0.5L));
  Carry(s, p);
  return s;
}

// A value of the mask "##" or "###" (width digit positions, literal tail
// after them), right-aligned; values the field cannot hold take FormatMask's
// way (its overflow text).
void AppendField(std::string& out, long long v, int width, const char* mask) {
  if (v < 0 || v >= (width == 2 ? 100 : 1000)) {
    out += FormatMask(mask, static_cast<double>(v));
    return;
  }
  char buf[3];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (int k = n; k < width; ++k) out += ' ';
  while (n > 0) out += buf[--n];
  for (const char* c = mask + width; *c != '\0'; ++c) out += *c;
}

// The seconds with their fraction, built from integers so the carry made in
// SplitSexagesimal is never undone by a second rounding: "##", then the
// leading `decimals` digits of the fraction written with as many digits as
// 1/p has, padded with blanks to width.
void AppendSeconds(std::string& out, const Sexagesimal& s, int p, int decimals, int width) {
  const size_t start = out.size();
  AppendField(out, s.seconds, 2, "##");
  if (decimals > 0) {
    int digits = 0;
    for (int q = p; q > 1; q /= 10) ++digits;
    const std::string number = std::to_string(s.fraction);
    const int pad = digits > static_cast<int>(number.size()) ? digits - static_cast<int>(number.size()) : 0;
    out += '.';
    for (int k = 0; k < decimals; ++k) {
      // Character k of the zero-padded number, '0' past its end.
      const int at = k - pad;
      out += k < pad ? '0' : (at < static_cast<int>(number.size()) ? number[static_cast<size_t>(at)] : '0');
    }
  }
  while (out.size() - start < static_cast<size_t>(width)) out += ' ';
}

// Within this range the fast floor is exact and the fields are integers.
bool FastRange(Real value) { return value >= 0 && value < 1e15L; }

// Values far outside a turn (or infinite) would keep the stepwise reductions
// below looping for ever: those are brought into one turn first. Ordinary
// values take the steps alone, as they always did.
Real ReduceHuge(Real v, Real turn) {
  return fabsl(v) < 1e9L ? v : fmodl(v, turn);
}

}  // namespace

Sexagesimal SplitSexagesimal(Real v, int p) {
  if (FastRange(fabsl(v))) return Split(v, p, [](Real x) { return FloorNonNegative(x); });
  // Infinite, NaN or huge: the library's conversions, whatever they give.
  return Split(v, p, [](Real x) { return floorl(x); });
}

std::string FormatAngle(Real x, AngleForm form, int p) {
  Real d = ReduceHuge(x * 180 / kPi, 360);
  char sign = 0;
  if (form == AngleForm::kLatitude) {
    while (d < -90) d += 180;
    while (d > 90) d -= 180;
    sign = d < 0 ? '-' : '+';
  } else {
    while (d < 0) d += 360;
    while (d > 360) d -= 360;
  }
  const Sexagesimal s = SplitSexagesimal(d, p);
  std::string text;
  text.reserve(15);
  if (sign) text.push_back(sign);
  if (form == AngleForm::kLatitude)
    AppendField(text, s.whole, 2, "## ");
  else
    AppendField(text, s.whole, 3, "### ");
  AppendField(text, s.minutes, 2, "## ");
  AppendSeconds(text, s, p, p >= 100 ? 2 : (p >= 5 ? 1 : 0), 5);
  return text;
}

std::string FormatRightAscension(Real alpha, int p) {
  Real h = ReduceHuge(12 * alpha / kPi, 24);
  while (h < 0) h += 24;
  while (h > 24) h -= 24;
  const Sexagesimal s = SplitSexagesimal(h, p);
  std::string text;
  text.reserve(15);
  AppendField(text, s.whole, 2, "## ");
  AppendField(text, s.minutes, 2, "## ");
  AppendSeconds(text, s, p, p >= 1000 ? 3 : (p >= 50 ? 2 : 1), 6);
  return text;
}

}  // namespace travo::reduce
