// The fixed-mask number formatter.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "core/format_mask.h"

namespace {

struct MaskCase {
  const char* mask;
  double value;
  const char* expected;
};

class FormatMaskTable : public ::testing::TestWithParam<MaskCase> {};

TEST_P(FormatMaskTable, Formats) {
  const MaskCase& c = GetParam();
  EXPECT_EQ(travo::FormatMask(c.mask, c.value), c.expected) << "mask \"" << c.mask << "\" value "
                                                             << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Masks, FormatMaskTable,
    ::testing::Values(
        // Digit positions, leading zero before the point, rounding.
        MaskCase{"##.##", 0.5, " 0.50"}, MaskCase{"##.##", 12.346, "12.35"},
        MaskCase{"##.##", -1.5, "-1.50"}, MaskCase{"##.##", 9.996, "10.00"},
        // The sign needs a position; too wide is shown whole after "%".
        MaskCase{"##.##", -12.5, "%-12.50"}, MaskCase{"##.##", 123.4, "%123.40"},
        MaskCase{"#", 10, "%10"},
        // A value rounding to zero has no sign.
        MaskCase{"##.##", -0.001, " 0.00"},
        // "0" positions always show a digit.
        MaskCase{"00", 5, "05"}, MaskCase{"00", 0, "00"}, MaskCase{"00", 59, "59"},
        MaskCase{"00.0", 5.26, "05.3"}, MaskCase{"000", -5, "-05"}, MaskCase{"00", -5, "-5"},
        // "*x" pairs: two positions filled with x.
        MaskCase{"* * * ", 42, "    42"}, MaskCase{"* * * ", -1984, " -1984"},
        MaskCase{"* * 0\\ ", 7, "    7 "}, MaskCase{"* * 0\\ ", 0, "    0 "},
        MaskCase{"* * .0", 0.26, "   0.3"}, MaskCase{"* 0.00", 2.5, "  2.50"},
        MaskCase{"****#", 42, "***42"},
        // No integer position: no leading zero; a sign has no room.
        MaskCase{".###", 0.5, ".500"}, MaskCase{".###", -0.5, "%-0.500"},
        // Literal text around the field.
        MaskCase{" ####.#########", 1.5, "    1.500000000"},
        MaskCase{"###.###  ", 12.3456, " 12.346  "},
        MaskCase{"########.# s", 69.184, "      69.2 s"},
        MaskCase{"Lat =###.###", 51.4779, "Lat = 51.478"},
        MaskCase{"#########.#######  ", 2451545.25, "  2451545.2500000  "},
        MaskCase{"#####", 1950.6, " 1951"},
        // Exponent fields keep one position for the sign.
        MaskCase{"##.####^^^^", 12345.678, " 1.2346E+04"},
        MaskCase{"##.####^^^^", -0.000123456, "-1.2346E-04"},
        MaskCase{"##.##^^^^", 9.999, " 1.00E+01"}, MaskCase{"##.##^^^^", 0, " 0.00E+00"},
        MaskCase{"##.################^^^^ ", 1.0 / 3, " 3.3333333333333331E-01 "}));

TEST(FormatMask, NotANumberIsFlaggedAsOverflow) {
  const std::string s = travo::FormatMask("##.##", std::numeric_limits<double>::quiet_NaN());
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s[0], '%');
}

TEST(FormatMask, MaskWithoutFieldIsLiteral) {
  EXPECT_EQ(travo::FormatMask("Step=", 3), "Step=");
}

}  // namespace

namespace {

// Plain "#" masks must agree with printf's correctly rounded "%W.Df" for
// every value that fits and does not round to zero, ties included (the
// formatter's integer shortcut may not change a single digit).
TEST(FormatMask, AgreesWithPrintfOnRandomValues) {
  std::mt19937_64 random(20261224);
  struct Shape {
    int integer, decimals;
  };
  const Shape shapes[] = {{4, 3}, {4, 7}, {3, 8}, {5, 6}, {9, 7}, {2, 0}, {6, 1}, {12, 2}};
  std::uniform_real_distribution<double> unit(-1, 1);
  int compared = 0;
  for (const Shape& shape : shapes) {
    const std::string mask =
        std::string(static_cast<size_t>(shape.integer), '#') +
        (shape.decimals > 0 ? "." + std::string(static_cast<size_t>(shape.decimals), '#') : "");
    const double scale = std::pow(10.0, shape.integer - 1);
    for (int k = 0; k < 20000; ++k) {
      double v = unit(random) * scale * std::pow(10.0, -static_cast<int>(random() % 6));
      // Every eighth value an exact binary tie at the last decimal (x.5 units).
      if (k % 8 == 0) v = (std::floor(v * 2 * std::pow(10.0, shape.decimals)) + 1) /
                          (2 * std::pow(10.0, shape.decimals));
      char buf[64];
      std::snprintf(buf, sizeof buf, "%*.*f", shape.integer + (shape.decimals > 0 ? 1 : 0) +
                                                  shape.decimals, shape.decimals, v);
      const std::string expected = buf;
      if (expected.size() != mask.size() || expected.find("-0.") != std::string::npos ||
          expected.find_first_of("123456789") == std::string::npos)
        continue;  // too wide, or a signed zero (shown without its sign)
      std::string want = expected;
      // printf shows " .5" as "0.5" only with a leading position; the mask too.
      ASSERT_EQ(travo::FormatMask(mask, v), want) << "mask " << mask << " value " << v;
      ++compared;
    }
  }
  EXPECT_GT(compared, 100000);
}

}  // namespace
