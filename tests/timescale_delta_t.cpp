// Delta-T: the built-in model against published values and its segment rules,
// the fixed and custom modes and DELTAT.COF.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "core/errors.h"
#include "delta_t_files.h"
#include "timescale/delta_t.h"

using travo::timescale::DeltaTMode;

using namespace travo::timescale;
namespace fs = std::filesystem;

namespace {

// Days from J2000 for a decimal year, counted in Julian years of 365.25 days: 1900 gives -36525.
// It is not a calendar conversion, so a whole year need not fall on January 1 at 0h.
double EpochOfYear(double y) { return (y - 2000) * 365.25; }

// Goes through DeltaT in automatic mode, so the choice of mode and the conversion from days are
// tested along with the polynomials. No observed table is loaded in these tests, so automatic mode
// gives the built-in model.
double ModelSecondsAt(double y) {
  DeltaTSettings s;
  s.mode = DeltaTMode::kAuto;
  return DeltaT(EpochOfYear(y), s) * 86400;
}

TEST(DeltaTModel, MatchesPublishedValues) {
  // Delta-T from the historical record (Morrison & Stephenson 2004 as tabulated
  // with the polynomial expressions, rounded there) and IERS values of TT - UT1
  // at the start of the modern years. The tolerance is the table's rounding
  // plus the fit of the polynomials (about 2 s, or 1 % for ancient dates).
  struct Case {
    double year, seconds;
  } cases[] = {
      {-500, 17190}, {-400, 15530}, {-300, 14080}, {-200, 12790}, {-100, 11640},
      {0, 10580},    {100, 9600},   {200, 8640},   {300, 7680},   {400, 6700},
      {500, 5710},   {600, 4740},   {700, 3810},   {800, 2960},   {900, 2200},
      {1000, 1570},  {1100, 1090},  {1200, 740},   {1300, 490},   {1400, 320},
      {1500, 200},   {1600, 120},   {1700, 9},     {1750, 13},    {1800, 14},
      {1850, 7},     {1900, -3},    {1950, 29.1},  {1955, 31.1},  {1960, 33.2},
      {1965, 35.7},  {1970, 40.2},  {1975, 45.5},  {1980, 50.54}, {1985, 54.3},
      {1990, 56.86}, {1995, 60.8},  {2000, 63.83}, {2005, 64.69}, {2010, 66.07},
  };
  for (const auto& c : cases) {
    // The 1 % takes over from the 2 s floor above 200 s: -500 is allowed 171.9 s, 1900 only 2 s.
    const double tol = std::max(2.0, 0.01 * std::fabs(c.seconds));
    EXPECT_NEAR(ModelSecondsAt(c.year), c.seconds, tol) << c.year;
  }
}

TEST(DeltaTModel, J2000AndSinglePrecisionConstant) {
  DeltaTSettings s;
  s.mode = DeltaTMode::kAuto;
  // At t = 0 only the constant of the modern polynomial is left. DeltaT returns days, hence the
  // division.
  EXPECT_DOUBLE_EQ(DeltaT(0, s), 63.8303 / 86400);
  // The 1860 segment starts from the single-precision 7.62.
  EXPECT_DOUBLE_EQ(DeltaTModelSeconds(1860), 7.619999885559082);
  // The screen's -1 ("on") is the automatic model too.
  s.mode = DeltaTMode::kOn;
  EXPECT_DOUBLE_EQ(DeltaT(0, s), 63.8303 / 86400);
}

// Off means TT is shown: Delta-T is zero at every epoch, whatever the
// coefficients a fixed or custom choice left behind.
TEST(DeltaTModes, OffIsZeroWhereverAsked) {
  // The coefficients are nonzero on purpose, so a zero result can only come from the mode.
  const DeltaTSettings off{DeltaTMode::kOff, 65.5, 0.3, 0.01};
  for (double e : {-1.5e6, -36525.0, 0.0, 9000.25, 3.6e5}) EXPECT_EQ(DeltaT(e, off), 0) << e;
  DeltaTSettings fixed = off;
  fixed.mode = DeltaTMode::kFixed;
  EXPECT_DOUBLE_EQ(DeltaT(0, fixed), 65.5 / 86400);
  EXPECT_FALSE(DeltaTOn(off));
  // The coefficients are all zero here: being on depends on the mode, not on the size of Delta-T.
  for (DeltaTMode m : {DeltaTMode::kOn, DeltaTMode::kAuto, DeltaTMode::kFixed, DeltaTMode::kCustom})
    EXPECT_TRUE(DeltaTOn(DeltaTSettings{m, 0, 0, 0})) << static_cast<int>(m);
}

// The formulas from here to SegAncient restate the model's segments, so that a test can name the
// segment it expects instead of relying on the model's own choice. This one has its minimum, -20
// s, at 1820.
double Parabola(double y) {
  const double u = (y - 1820) / 100;
  return -20 + 32 * u * u;
}
double Modern(double y) {
  const double t = y - 2000;
  return 63.8303 + 0.329225 * t - 0.0522713 * t * t + 0.0027282 * t * t * t +
         0.000432392 * std::pow(t, 4) - 0.00001419196 * std::pow(t, 5) -
         0.00000144749 * std::pow(t, 6);
}
// The polynomial is centred on 1950, not on the segment's first year: 1960.5 gives t = 10.5.
double Seg1941(double y) {
  const double t = y - 1950;
  return 29.07 + 0.407 * t - 0.00429185 * t * t + t * t * t / 2547;
}
double Seg1961(double y) {
  const double t = y - 1975;
  return 45.45 + 1.067 * t - 0.0038462 * t * t - t * t * t / 718;
}
double Seg1920(double y) {
  const double t = y - 1920;
  return 21.2 + 0.84493 * t - 0.0761 * t * t + 0.0020936 * t * t * t;
}
double Seg2014(double y) {
  const double t = y - 2000;
  return 62.92 + 0.32217 * t + 0.005589 * t * t;
}
double Seg2011(double y) { return 63.994 + 0.2308 * (y - 2000); }
// Here u is in centuries from year 0, not from 1820 as in Parabola: -500.5 gives u = -5.005.
double SegAncient(double y) {
  const double u = y / 100;
  return 10583.6 - 1014.41 * u + 33.78311 * u * u - 5.952053 * std::pow(u, 3) -
         0.1798452 * std::pow(u, 4) + 0.022174192 * std::pow(u, 5) +
         0.0090316521 * std::pow(u, 6);
}

// The rounded year only selects the segment; the polynomial is evaluated at the unrounded year.
// Halves go to the even year, so 1940.5 stays in the 1920 segment while 1941.5 moves on to 1942.
// Rounding halves up would put 1940.5 in the next segment and fail here.
TEST(DeltaTModel, SegmentsSwitchOnTheRoundedYear) {
  struct Case {
    double year;
    double (*formula)(double);
    const char* why;
  } cases[] = {
      {1985.6, Modern, "1985.6 rounds to 1986 (t = -14.4)"},
      {1985.5, Modern, "1985.5 rounds to even 1986"},
      {1985.4, Seg1961, "1985.4 rounds to 1985"},
      {1960.5, Seg1941, "1960.5 rounds to even 1960"},
      {1940.5, Seg1920, "1940.5 rounds to even 1940"},
      {1941.5, Seg1941, "1941.5 rounds to even 1942"},
      {2010.5, Modern, "2010.5 rounds to even 2010"},
      {2013.5, Seg2014, "2013.5 rounds to even 2014"},
      {2012.0, Seg2011, "inside 2011..2013"},
      {2149.6, Parabola, "rounds to 2150: no linear term"},
      {-500.5, SegAncient, "-500.5 rounds to even -500"},
      {-501.5, Parabola, "-501.5 rounds to even -502"},
      {-20000, Parabola, "far past"},
      {30000, Parabola, "far future"},
  };
  // The tolerance is relative for large values, because the year passes through days and back: at
  // -20000 Delta-T is about 1.5 million s, which allows about 0.0015 s.
  for (const auto& c : cases)
    EXPECT_NEAR(ModelSecondsAt(c.year), c.formula(c.year), 1e-9 * std::max(1.0, std::fabs(c.formula(c.year))))
        << c.why;
  // Just below 2149.5 the linear term still applies.
  EXPECT_NEAR(ModelSecondsAt(2149.4), Parabola(2149.4) - 0.5628 * (2150 - 2149.4), 1e-9);
  // The parabola gives 230.88 s at 2100 (u = 2.8), and the linear term takes off 28.14 s, leaving
  // 202.74 s.
  EXPECT_NEAR(ModelSecondsAt(2100), Parabola(2100) - 0.5628 * 50, 1e-9);
}

TEST(DeltaTModes, FixedAndCustom) {
  DeltaTSettings fixed{DeltaTMode::kFixed, 65.5, 0, 0};
  DeltaTSettings custom{DeltaTMode::kCustom, 65.5, 0, 0};
  for (double e : {0.0, -365250.0, 1234.5, 3.6e6}) {
    EXPECT_DOUBLE_EQ(DeltaT(e, fixed), 65.5 / 86400) << e;
    // Mode 3 with B = C = 0 is exactly mode 2.
    EXPECT_EQ(DeltaT(e, custom), DeltaT(e, fixed)) << e;
  }
  DeltaTSettings poly{DeltaTMode::kCustom, 60, 0.5, 0.01};
  // T = 10 Julian years after J2000: 60 + 5 + 1 = 66 s.
  EXPECT_NEAR(DeltaT(3652.5, poly) * 86400, 66.0, 1e-10);
  // T = -10 flips only the linear term: 60 - 5 + 1 = 56 s.
  EXPECT_NEAR(DeltaT(-3652.5, poly) * 86400, 56.0, 1e-10);
}

using delta_t_files::ReadAll;
using delta_t_files::TempDir;

TEST(DeltaTFile, ReadsFreeFormatAndWritesOnePerLine) {
  const fs::path dir = TempDir("file");
  const std::string path = (dir / "DELTAT.COF").string();
  // Binary mode keeps the CRLF line ends as written. Comma, blanks and line ends all have to work
  // as separators, with two numbers on the first line.
  std::ofstream(path, std::ios::binary) << " 63.8 , 0.25\r\n-1.5E-3\r\n";
  DeltaTSettings s;
  ReadDeltaTCoefficients(path, s);
  EXPECT_DOUBLE_EQ(s.a, 63.8);
  EXPECT_DOUBLE_EQ(s.b, 0.25);
  EXPECT_DOUBLE_EQ(s.c, -1.5e-3);

  s.a = 70.125;
  s.b = 0.1;
  // One third has no finite decimal form, so the exact comparison after reading back fails if too
  // few digits are written.
  s.c = 1.0 / 3;
  WriteDeltaTCoefficients(path, s);
  // A successful write must leave nothing behind under the temporary name.
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  const std::string text = ReadAll(path);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
  EXPECT_EQ(text.substr(0, 7), "70.125\n");
  DeltaTSettings back;
  ReadDeltaTCoefficients(path, back);
  EXPECT_EQ(back.a, s.a);
  EXPECT_EQ(back.b, s.b);
  EXPECT_EQ(back.c, s.c);  // full precision survives
  fs::remove_all(dir);
}

TEST(DeltaTFile, MissingOrShortFile) {
  const fs::path dir = TempDir("errors");
  DeltaTSettings s;
  try {
    ReadDeltaTCoefficients((dir / "DELTAT.COF").string(), s);
    // By default FAIL records the failure and returns from the test without throwing, so the catch
    // below cannot swallow it.
    FAIL() << "no error for a missing file";
  } catch (const travo::RunError& e) {
    EXPECT_EQ(e.number(), travo::kErrFileNotFound);
  }
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // read. It holds two of the three coefficients.
  std::ofstream((dir / "DELTAT.COF").string()) << "63.8\n0.1\n";
  try {
    ReadDeltaTCoefficients((dir / "DELTAT.COF").string(), s);
    FAIL() << "no error for a short file";
  } catch (const travo::RunError& e) {
    EXPECT_EQ(e.number(), travo::kErrInputPastEnd);
  }
  // Writing into a directory that does not exist fails without leaving anything.
  EXPECT_THROW(WriteDeltaTCoefficients((dir / "none" / "DELTAT.COF").string(), s), travo::RunError);
  fs::remove_all(dir);
}

}  // namespace

namespace {

TEST(DeltaTModes, ShownTimeAndLabel) {
  // Default settings act as mode off, so the time passes through unchanged and is labelled TT.
  DeltaTSettings off;
  EXPECT_EQ(ShownTime(1234.5, off), 1234.5);
  EXPECT_STREQ(TimeScaleLabel(off, false), "TT");
  DeltaTSettings fixed{DeltaTMode::kFixed, 43.2, 0, 0};
  // Delta-T is subtracted to go from TT to UT: 43.2 s is 0.0005 day, so 1234.5 becomes 1234.4995.
  EXPECT_DOUBLE_EQ(ShownTime(1234.5, fixed), 1234.5 - 43.2 / 86400);
  EXPECT_STREQ(TimeScaleLabel(fixed, false), "UT");
  // The flag changes the label from UT to LT; ShownTime takes no such flag, so it applies no zone
  // offset.
  EXPECT_STREQ(TimeScaleLabel(fixed, true), "LT");
}

}  // namespace
