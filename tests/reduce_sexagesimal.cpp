// Sexagesimal texts: fields, precisions and the carries of rounding.
#include <gtest/gtest.h>

#include "core/math_helpers.h"
#include "reduce/sexagesimal.h"

namespace {

using travo::Real;
using travo::reduce::AngleForm;
using travo::reduce::FormatAngle;
using travo::reduce::FormatRightAscension;

Real Degrees(Real d, Real m, Real s) { return (d + m / 60 + s / 3600) * travo::kPi / 180; }
Real Hours(Real h, Real m, Real s) { return (h + m / 60 + s / 3600) * travo::kPi / 12; }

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

INSTANTIATE_TEST_SUITE_P(
    RightAscensions, RaTable,
    ::testing::Values(
        RaCase{Hours(6, 45, 8.917L), 1000, " 6 45  8.917"},
        // 23h 59m 59.99995s rounds up to 24h exactly and is shown as 24.
        RaCase{Hours(23, 59, 59.99995L), 1000, "24  0  0.000"},
        RaCase{Hours(12, 0, 59.96L), 10, "12  1  0.0  "},
        RaCase{Hours(1, 2, 3.456L), 100, " 1  2  3.46 "},
        RaCase{-Hours(1, 0, 0), 1000, "23  0  0.000"}, RaCase{0, 10, " 0  0  0.0  "}));

TEST(Sexagesimal, SplitCarriesThroughEveryField) {
  const auto s = travo::reduce::SplitSexagesimal(59 + 59.0L / 60 + 59.9996L / 3600, 1000);
  EXPECT_EQ(s.whole, 60);
  EXPECT_EQ(s.minutes, 0);
  EXPECT_EQ(s.seconds, 0);
  EXPECT_EQ(s.fraction, 0);
}

}  // namespace
