#include "reduce/sexagesimal.h"

#include <cmath>

#include "core/format_mask.h"
#include "core/math_helpers.h"

namespace travo::reduce {

Sexagesimal SplitSexagesimal(Real v, int p) {
  Sexagesimal s;
  Real a = fabsl(v);
  s.whole = static_cast<long long>(truncl(a));
  Real frac = a - s.whole;
  const Real m = 60 * frac;
  s.minutes = static_cast<int>(floorl(m));
  const Real sec = 60 * (m - s.minutes);
  s.seconds = static_cast<int>(floorl(sec));
  const Real rest = sec - s.seconds;
  s.fraction = static_cast<int>(floorl(p * rest + 0.5L));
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
  return s;
}

namespace {

// The seconds with their fraction, built from integers so the carry made in
// SplitSexagesimal is never undone by a second rounding.
std::string SecondsText(const Sexagesimal& s, int p, int decimals, int width) {
  std::string text = FormatMask("##", s.seconds);
  if (decimals > 0) {
    std::string frac = std::to_string(s.fraction);
    int digits = 0;
    for (int q = p; q > 1; q /= 10) ++digits;
    while (static_cast<int>(frac.size()) < digits) frac.insert(frac.begin(), '0');
    // Show the leading `decimals` digits of the 1/p fraction.
    frac = frac.substr(0, static_cast<size_t>(decimals));
    while (static_cast<int>(frac.size()) < decimals) frac += '0';
    text += '.';
    text += frac;
  }
  while (static_cast<int>(text.size()) < width) text += ' ';
  return text;
}

}  // namespace

std::string FormatAngle(Real x, AngleForm form, int p) {
  Real d = x * 180 / kPi;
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
  if (sign) text.push_back(sign);
  text += FormatMask(form == AngleForm::kLatitude ? "## " : "### ", static_cast<double>(s.whole));
  text += FormatMask("## ", s.minutes);
  if (p >= 100)
    text += SecondsText(s, p, 2, 5);
  else if (p >= 5)
    text += SecondsText(s, p, 1, 5);
  else
    text += SecondsText(s, p, 0, 5);
  return text;
}

std::string FormatRightAscension(Real alpha, int p) {
  Real h = 12 * alpha / kPi;
  while (h < 0) h += 24;
  while (h > 24) h -= 24;
  const Sexagesimal s = SplitSexagesimal(h, p);
  std::string text = FormatMask("## ", static_cast<double>(s.whole));
  text += FormatMask("## ", s.minutes);
  if (p >= 1000)
    text += SecondsText(s, p, 3, 6);
  else if (p >= 50)
    text += SecondsText(s, p, 2, 6);
  else
    text += SecondsText(s, p, 1, 6);
  return text;
}

}  // namespace travo::reduce
