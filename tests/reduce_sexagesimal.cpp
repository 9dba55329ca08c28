// Sexagesimal texts: fields, precisions and the carries of rounding.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <random>
#include <string>

#include "core/format_mask.h"
#include "core/math_helpers.h"
#include "reduce/sexagesimal.h"

namespace {

using travo::Real;
using travo::reduce::AngleForm;
using travo::reduce::FormatAngle;
using travo::reduce::FormatRightAscension;

// The sign goes in front of the whole call, as in -Degrees(44, 59, 59.996L), because a minus on d
// alone would leave the minutes and seconds pulling the other way.
Real Degrees(Real d, Real m, Real s) { return (d + m / 60 + s / 3600) * travo::kPi / 180; }
// Twelve hours make half a turn, so Hours(6, 0, 0) is pi / 2.
Real Hours(Real h, Real m, Real s) { return (h + m / 60 + s / 3600) * travo::kPi / 12; }

// The precision is the number of steps in one second, not a count of decimals: 100 rounds to
// hundredths, 1 to whole seconds.
struct AngleCase {
  Real radians;
  AngleForm form;
  int precision;
  const char* expected;
};

class AngleTable : public ::testing::TestWithParam<AngleCase> {};

TEST_P(AngleTable, Formats) {
  const AngleCase& c = GetParam();
  EXPECT_EQ(FormatAngle(c.radians, c.form, c.precision), c.expected);
}

// A text keeps its length when decimals drop out: at precision 1 the seconds "57" are followed by
// three blanks. The -0 30 row shows that the sign survives when the whole degrees are zero.
INSTANTIATE_TEST_SUITE_P(
    Angles, AngleTable,
    ::testing::Values(
        AngleCase{Degrees(23, 26, 21.448L), AngleForm::kLatitude, 100, "+23 26 21.45"},
        AngleCase{-Degrees(0, 30, 0), AngleForm::kLatitude, 100, "- 0 30  0.00"},
        // 59.99995" rounds to 60.00" and carries into the minutes...
        AngleCase{Degrees(10, 20, 59.99995L), AngleForm::kLatitude, 100, "+10 21  0.00"},
        // ... and 59' 59.996" into the degrees.
        AngleCase{-Degrees(44, 59, 59.996L), AngleForm::kLatitude, 100, "-45  0  0.00"},
        AngleCase{Degrees(359, 59, 59.999L), AngleForm::kLongitude, 100, "360  0  0.00"},
        AngleCase{Degrees(12, 34, 56.6L), AngleForm::kLatitude, 1, "+12 34 57   "},
        AngleCase{Degrees(12, 34, 56.64L), AngleForm::kLatitude, 10, "+12 34 56.6 "},
        // Latitudes are brought into (-90, 90] by 180 degrees, longitudes into [0, 360].
        AngleCase{Degrees(91, 0, 0), AngleForm::kLatitude, 100, "-89  0  0.00"},
        AngleCase{-Degrees(10, 0, 0), AngleForm::kLongitude, 100, "350  0  0.00"},
        AngleCase{Degrees(5, 6, 7.08L), AngleForm::kLongitude, 100, "  5  6  7.08"}));

struct RaCase {
  Real radians;
  int precision;
  const char* expected;
};

class RaTable : public ::testing::TestWithParam<RaCase> {};

TEST_P(RaTable, Formats) {
  const RaCase& c = GetParam();
  EXPECT_EQ(FormatRightAscension(c.radians, c.precision), c.expected);
}

// With 59.96 s at precision 10, the fraction 9.6 rounds to 10 tenths, which fills the second and
// then the minute, giving 12 1 0.0.
INSTANTIATE_TEST_SUITE_P(
    RightAscensions, RaTable,
    ::testing::Values(
        RaCase{Hours(6, 45, 8.917L), 1000, " 6 45  8.917"},
        // 23h 59m 59.99995s rounds up to 24h exactly and is shown as 24.
        RaCase{Hours(23, 59, 59.99995L), 1000, "24  0  0.000"},
        RaCase{Hours(12, 0, 59.96L), 10, "12  1  0.0  "},
        RaCase{Hours(1, 2, 3.456L), 100, " 1  2  3.46 "},
        RaCase{-Hours(1, 0, 0), 1000, "23  0  0.000"}, RaCase{0, 10, " 0  0  0.0  "}));

// At precision 1000 the .9996 becomes 1000 steps, so fraction, seconds and minutes each overflow
// in turn. The whole part has no upper limit here and simply goes from 59 to 60.
TEST(Sexagesimal, SplitCarriesThroughEveryField) {
  const auto s = travo::reduce::SplitSexagesimal(59 + 59.0L / 60 + 59.9996L / 3600, 1000);
  EXPECT_EQ(s.whole, 60);
  EXPECT_EQ(s.minutes, 0);
  EXPECT_EQ(s.seconds, 0);
  EXPECT_EQ(s.fraction, 0);
}

// The split and the texts written the plain way, with the library's floor
// and string functions: the reference the tables' texts must agree with to
// the character.
travo::reduce::Sexagesimal ReferenceSplit(Real v, int p) {
  travo::reduce::Sexagesimal s;
  // The split works on the magnitude only; ReferenceAngle writes the sign itself.
  const Real a = fabsl(v);
  s.whole = static_cast<long long>(truncl(a));
  const Real m = 60 * (a - s.whole);
  s.minutes = static_cast<int>(floorl(m));
  const Real sec = 60 * (m - s.minutes);
  s.seconds = static_cast<int>(floorl(sec));
  // Only this last field is rounded, the ones above are cut. The result may equal p: .996 s at p =
  // 100 gives floor(99.6 + 0.5) = 100, which the carries below resolve.
  s.fraction = static_cast<int>(floorl(p * (sec - s.seconds) + 0.5L));
  // The carries must run from the smallest field up, since each one can fill the next.
  if (s.fraction >= p) s.seconds += 1, s.fraction = 0;
  if (s.seconds >= 60) s.seconds -= 60, s.minutes += 1;
  if (s.minutes >= 60) s.minutes -= 60, s.whole += 1;
  return s;
}

std::string ReferenceSeconds(const travo::reduce::Sexagesimal& s, int p, int decimals, int width) {
  std::string text = travo::FormatMask("##", s.seconds);
  if (decimals > 0) {
    std::string frac = std::to_string(s.fraction);
    int digits = 0;
    // Counts the decimal places that p stands for, 1000 giving 3. The zeros put in front matter: 8
    // hundredths must read "08", not "8".
    for (int q = p; q > 1; q /= 10) ++digits;
    while (static_cast<int>(frac.size()) < digits) frac.insert(frac.begin(), '0');
    // Surplus digits are cut without rounding, as the split has already rounded.
    frac = frac.substr(0, static_cast<size_t>(decimals));
    while (static_cast<int>(frac.size()) < decimals) frac += '0';
    text += '.' + frac;
  }
  while (static_cast<int>(text.size()) < width) text += ' ';
  return text;
}

std::string ReferenceAngle(Real x, AngleForm form, int p) {
  Real d = x * 180 / travo::kPi;
  std::string text;
  if (form == AngleForm::kLatitude) {
    while (d < -90) d += 180;
    while (d > 90) d -= 180;
    // The sign is taken after the reduction, so 91 degrees shows as -89, and before the rounding,
    // so a tiny negative angle shows a minus before zeros.
    text += d < 0 ? '-' : '+';
  } else {
    while (d < 0) d += 360;
    while (d > 360) d -= 360;
  }
  const auto s = ReferenceSplit(d, p);
  text += travo::FormatMask(form == AngleForm::kLatitude ? "## " : "### ", static_cast<double>(s.whole));
  text += travo::FormatMask("## ", s.minutes);
  return text + ReferenceSeconds(s, p, p >= 100 ? 2 : (p >= 5 ? 1 : 0), 5);
}

std::string ReferenceRa(Real alpha, int p) {
  // Exactly 24 hours is left alone by the strict comparison below, as 360 degrees is for
  // longitudes.
  Real h = 12 * alpha / travo::kPi;
  while (h < 0) h += 24;
  while (h > 24) h -= 24;
  const auto s = ReferenceSplit(h, p);
  std::string text = travo::FormatMask("## ", static_cast<double>(s.whole));
  text += travo::FormatMask("## ", s.minutes);
  // Two fields of three characters and a seconds field padded to 6 make 12 characters at every
  // precision.
  return text + ReferenceSeconds(s, p, p >= 1000 ? 3 : (p >= 50 ? 2 : 1), 6);
}

// Random angles, and angles whose seconds lie at or next to a rounding step
// of every precision (where a floor that rounds instead would show).
std::vector<Real> TrialAngles() {
  // The fixed seed repeats the same sequence, so a failure can be reproduced.
  std::mt19937_64 rng(20261224);
  // The range passes one full turn (about 6.28) on both sides, so the reductions are exercised
  // too.
  std::uniform_real_distribution<double> any(-7.0, 7.0);
  std::uniform_int_distribution<int> deg(0, 359), min(0, 59), sec(0, 59), step(0, 1000);
  std::vector<Real> out;
  for (int k = 0; k < 20000; ++k) out.push_back(any(rng));
  for (int k = 0; k < 20000; ++k) {
    // The seconds sit on a thousandth, shifted by -1, 0 or +1 times an offset: half a thousandth
    // for odd k, which is a tie at precision 1000, and 5e-13 for even k, just beside the step.
    const Real s = sec(rng) + step(rng) / 1000.0L + (k % 3 - 1) * 5e-4L * (k % 2 ? 1 : 1e-9L);
    const Real d = deg(rng) + min(rng) / 60.0L + s / 3600;
    out.push_back((k % 4 < 2 ? 1 : -1) * d * travo::kPi / 180);
    // Since 12 * 15 = 180 this is the same angle as above, but the different order of operations
    // may change its last bits.
    out.push_back((k % 4 < 2 ? 1 : -1) * d * travo::kPi / 12 / 15);
  }
  // These are the ends of the reduction ranges, such as 90 and 360 degrees, plus a value next to
  // zero.
  for (Real edge : {0.0L, travo::kPi, -travo::kPi, travo::kPi / 2, 2 * travo::kPi, 1e-30L})
    out.push_back(edge);
  return out;
}

TEST(Sexagesimal, TextsAgreeWithThePlainComputation) {
  const std::vector<Real> angles = TrialAngles();
  for (Real x : angles) {
    for (int p : {1, 10, 100}) {
      ASSERT_EQ(FormatAngle(x, AngleForm::kLatitude, p), ReferenceAngle(x, AngleForm::kLatitude, p)) << (double)x;
      ASSERT_EQ(FormatAngle(x, AngleForm::kLongitude, p), ReferenceAngle(x, AngleForm::kLongitude, p)) << (double)x;
    }
    for (int p : {10, 1000, 100})
      ASSERT_EQ(FormatRightAscension(x, p), ReferenceRa(x, p)) << (double)x;
  }
}

TEST(Sexagesimal, SplitIsAFloorInEveryRoundingMode) {
  // Built before the mode changes, so every mode starts from the same radians.
  const std::vector<Real> angles = TrialAngles();
  for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    for (Real x : angles) {
      // Computed once under the current mode and handed to both splits, so a difference can only
      // come from the splitting.
      const Real v = x * 180 / travo::kPi;
      const auto a = travo::reduce::SplitSexagesimal(v, 1000);
      const auto b = ReferenceSplit(v, 1000);
      ASSERT_TRUE(a.whole == b.whole && a.minutes == b.minutes && a.seconds == b.seconds &&
                  a.fraction == b.fraction)
          << "mode " << mode << " value " << static_cast<double>(v);
    }
  }
  // The mode outlives the test body; without this, later tests would run in FE_TOWARDZERO.
  std::fesetround(FE_TONEAREST);
}

TEST(Sexagesimal, HugeAnglesAreReducedIntoOneTurn) {
  // 1e20 rad: the stepwise reduction alone never ends at this size.
  const Real x = 1e20L;
  // Removes the whole turns in one step, so the loops in ReferenceAngle get a value they can
  // finish.
  const Real d = fmodl(x * 180 / travo::kPi, 360);
  EXPECT_EQ(FormatAngle(x, AngleForm::kLongitude, 100), ReferenceAngle(d * travo::kPi / 180, AngleForm::kLongitude, 100));
  EXPECT_EQ(FormatRightAscension(-x, 1000).size(), 12u);
  // This whole part is too large for a 32-bit int, so it checks that the split keeps it in a wider
  // type.
  const auto s = travo::reduce::SplitSexagesimal(1e16L, 100);
  EXPECT_EQ(s.whole, 10000000000000000LL);
  EXPECT_EQ(s.minutes, 0);
}

}  // namespace
