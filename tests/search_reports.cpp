// Search reports: headers and titles byte for byte, record lines of every
// kind against hand-built expected text, the files a run creates and
// appends to, the empty search, and the end-of-run listing's paging on a
// headless console.
#include <gtest/gtest.h>
#include <swephexp.h>

#include <cmath>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "core/errors.h"
#include "core/safe_write.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/key_script.h"
#include "search/reports.h"

namespace travo::search {
namespace {

namespace fs = std::filesystem;
using platform::Console;

// In UTF-8 this sign takes two bytes, so byte offsets into a header or title shift by one after
// each of them. The record lines do not contain it, and their offsets equal their columns.
const std::string kDeg = "\u00B0";

// Lines without their newline. Binary mode leaves a carriage return in place, so a changed line
// ending would show up in the comparisons. A last line without a newline still counts, and a file
// that cannot be opened gives an empty list.
std::vector<std::string> ReadLines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Gives each test its own empty folder, sixteen bodies and a context wired to them. The context
// keeps pointers to the fixture's members, so a test can change settings_, bodies_ or stars_, or
// assign fresh settings, and the next report call sees it.
class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the running test, so tests do not read each other's reports. It is
    // emptied at the start, not at the end, and the files of the last run stay there to be looked
    // at.
    dir_ = fs::path(TRAVO_BUILD_DIR) / "search_reports_tmp" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    bodies_.resize(16);
    const char* names[] = {"Sun", "Mercury", "Venus", "Earth", "Mars", "Jupiter", "Saturn", "Uranus",
                           "Neptune", "Pluto", "Moon", "Ceres", "Pallas", "Vesta", "Eros", "Halley"};
    for (int i = 0; i < 16; ++i) {
      bodies_[i].name = names[i];
      // Major bodies carry the negative of their index as number: Earth is -3 and Jupiter -5 in
      // the expected lines.
      bodies_[i].catalogueNumber = -i;
    }
    // Radii are in Gm: 0.006378 is 6378 km. Bodies without a value here count as points until a
    // test sets one.
    bodies_[3].radius = 0.006378;
    bodies_[14].catalogueNumber = 433;
    bodies_[14].radius = 0.000008;
    bodies_[15].catalogueNumber = 1.5;  // a comet
    context_.dir = dir_.string();
    context_.settings = &settings_;
    context_.bodies = &bodies_;
    context_.stars = &stars_;
    // The highest index in use, not the number of entries: the sixteen bodies run from 0 to 15.
    context_.bodyCount = 15;
  }
  fs::path dir_;
  SearchSettings settings_;
  std::vector<BodyIdentity> bodies_;
  catalog::StarCatalogue stars_;
  ReportContext context_;
};

// ---------------------------------------------------------------- headers

TEST_F(ReportTest, SettingsLine) {
  EXPECT_EQ(SettingsLine(context_), "Ref. Equinox: Date; Nutation: ON; Aberration: ON; Light Time: ON");
  // With precession off the line names the fixed equinox 2000.0, and with it on "Date", unless a
  // reference year is set, as below.
  context_.precession = false;
  context_.nutation = false;
  context_.topocentric = true;
  EXPECT_EQ(SettingsLine(context_),
            "Ref. Equinox: 2000.0; Nutation: OFF; Aberration: ON; Light Time: ON   Topocentric");
  context_.precession = true;
  // A year set as reference replaces "Date" and is printed in a field nine characters wide, hence
  // the extra blanks before 1950.00.
  context_.refEquinoxYear = 1950;
  context_.aberration = false;
  context_.lightTime = false;
  EXPECT_EQ(SettingsLine(context_),
            "Ref. Equinox:   1950.00; Nutation: OFF; Aberration: OFF; Light Time: OFF   Topocentric");
}

TEST_F(ReportTest, FixedHeaders) {
  EXPECT_EQ(DistanceHeader(),
            "   #1     #2       Date       TT           JD2000       Dm (Gm)   V(km/s)  pImp  pDefl     pDa    pDn  "
            "Err(Gm)    long  (" + kDeg + ") lat     r1    (AU)  r2  ");
  EXPECT_EQ(ImpactHeader(), "   #1     #2       Date       TT       Di (Gm)   Vi(km/s)  Glon (" + kDeg +
                                ") Glat  Az (" + kDeg + ") Alt");
}

TEST_F(ReportTest, VariableHeaders) {
  // The second argument selects the star layout, which has one distance column instead of two and
  // m* in place of m2.
  EXPECT_EQ(AngleHeader(context_, false),
            "   #1     #2        Date       TT         JD2000         Dm  (" + kDeg + ")  Dl    Err      RA (" +
                kDeg + ")  Dec    Dec2     r1        r2    p (" + kDeg + ") e2   m1    m2   tm(s)    tw(h)");
  context_.ecliptic = true;
  // A topocentric search changes the time label from TT to UT and puts the altitude where the Dl
  // column stood.
  context_.topocentric = true;
  EXPECT_EQ(AngleHeader(context_, true),
            "   #1     #2        Date      UT          JD2000         Dm  (" + kDeg + ") Alt.   Err     Lon (" +
                kDeg + ")  Lat    Lat2      r1    p (" + kDeg + ")  e   m1    m*   tm(s)   tw(h)");
  EXPECT_EQ(ExtremesHeader(context_), "   #         JD2000         Date       UT              Lat (" + kDeg + ")  Lon");
  context_.localTime = true;
  EXPECT_EQ(MultipleConjunctionHeader(context_),
            "     Date     UT        JD2000    Dmed (" + kDeg + ") Dmax  emin     m2d  mmax");
  // Local time is still on here, yet the label goes back to TT: it follows the topocentric switch
  // and not the local time.
  context_.topocentric = false;
  context_.ecliptic = false;
  EXPECT_EQ(ExtremesHeader(context_), "   #         JD2000         Date       TT             Decl (" + kDeg + ")  RA ");
  EXPECT_EQ(MultipleConjunctionHeader(context_),
            "     Date     TT        JD2000    Dmed (" + kDeg + ") Dmax  emin     m2d  mmax");
}

TEST_F(ReportTest, Titles) {
  settings_.distanceLimit = 1000;
  EXPECT_EQ(ReportTitle(context_), "  Conditions of minimum spatial distance");
  settings_.farthest = true;
  context_.adaptiveStep = true;
  EXPECT_EQ(ReportTitle(context_), "  Conditions of maximum spatial distance, Adaptive stepsize ON");

  // Only the settings start afresh; the context keeps its adaptive step, which the angular titles
  // do not mention.
  settings_ = SearchSettings{};
  settings_.angleLimit = 1500;
  // Light time with aberration: apparent directions; light time alone: astrometric.
  EXPECT_EQ(ReportTitle(context_),
            "  Conditions of minimum geocentric angular distance  (Apparent) (within  1.500" + kDeg + ")");
  context_.aberration = false;
  EXPECT_EQ(ReportTitle(context_),
            "  Conditions of minimum geocentric angular distance  (Corrected for Light-Time) (within  1.500" + kDeg + ")");
  context_.aberration = true;
  settings_.longitudeMode = true;
  settings_.opposition = true;
  settings_.angleLimit = 180000;
  // Without light time the title says "Geometric" although aberration is on again: aberration
  // alone does not make the places apparent.
  context_.lightTime = false;
  context_.ecliptic = true;
  context_.centreIndex = 4;
  EXPECT_EQ(ReportTitle(context_),
            "  Conditions of Mars-centric  Opposition in Longitude  (Geometric) (within 180.000" + kDeg + ")");
  settings_ = SearchSettings{};
  settings_.starAngleLimit = 500;
  settings_.moonMode = true;
  settings_.longitudeMode = true;
  context_.topocentric = true;
  context_.ecliptic = false;
  context_.siteLatitude = 51.4779 * M_PI / 180;
  // This longitude rounds to zero at two decimals, and the title has to print it as 0.00 without a
  // minus sign.
  context_.siteLongitude = -0.0015 * M_PI / 180;
  context_.siteName = "Greenwich";
  // The Moon modes widen the limit by 0.0018 rad (0.103 degrees).
  EXPECT_EQ(ReportTitle(context_), "  Conditions of topocentric Conjunction in Right Asc. (within  0.603" + kDeg +
                                       "). Lat =  51.48" + kDeg + "  Long =   0.00" + kDeg + "    Greenwich");
  settings_.longitudeMode = false;
  settings_.maxElongation = true;
  // The first 54 characters end at the opening bracket, so this checks the wording for the
  // greatest elongation and leaves out the limit and the site.
  EXPECT_EQ(ReportTitle(context_).substr(0, 54), "  Conditions of maximum topocentric angular distance (");
}

// ---------------------------------------------------------------- record lines

TEST_F(ReportTest, DistanceLineByteForByte) {
  settings_.distanceLimit = 1000;
  DistanceEvent e;
  // Event times count days from 2000 January 1, 0h, while the JD2000 column counts from noon of
  // that day. The time 0.5 therefore prints as 12:00:00 and 0.00000.
  e.time = 0.5;  // 2000 January 1, 12:00 TT
  e.distance = 0.5;
  e.speed = 5.25;
  e.pairKey = MakePairKey(3, 14);
  // Heliocentric vectors are in Gm and the r1 and r2 columns in AU, so one and two AU along x
  // print as 1.000000 and 2.000000, at longitude and latitude 0.
  e.helio1[0] = context_.AU;
  e.helio2[0] = 2 * context_.AU;
  // These parameters print as minus their decimal logarithm: 0.01 gives 2.00 and 1e-5 gives 5.00.
  // For pDa the sign goes in front, so -0.001 becomes "-  3.00".
  e.deflection = 0.01;
  e.pDa = -0.001;
  e.pDn = 1e-5;
  // pImp = log10(0.5 / 0.006386) = 1.894
  const std::string expected =
      "    -3    433   2000/01/01 12:00:00         0.00000     0.500000   5.2500  1.89   2.00  -  3.00   5.00 "
      "0.000000   0.0000   0.0000  1.000000  2.000000 Earth     Eros     ";
  EXPECT_EQ(DistanceLine(context_, e), expected);

  e.inaccurate = true;
  std::string marked = expected;
  // The mark replaces the blank between the two identifiers, so the line keeps its length and the
  // later columns stay where they are.
  marked[6] = '*';  // after "    -3": the digit stays
  EXPECT_EQ(DistanceLine(context_, e), marked);
}

TEST_F(ReportTest, DistanceLineFields) {
  settings_.distanceLimit = 1000;
  DistanceEvent e;
  e.time = 0.5;
  e.distance = 0.384;
  e.pairKey = MakePairKey(3, 10);
  e.helio1[1] = context_.AU;  // on the equator at RA 90: ecliptic longitude 90, latitude -obliquity
  e.helio2[1] = context_.AU;
  bodies_[10].sigma0 = 3000;  // km; 4000 km after 1000 years at 1 km/yr
  bodies_[10].sigmaPerYear = 1;
  // The epoch lies 365250 days, or 1000 years of 365.25 days, before 2000. The uncertainty grows
  // linearly from it: 3000 + 1000 x 1 = 4000 km, printed as 0.004000 Gm.
  bodies_[10].uncertaintyEpoch = -365250;
  const std::string line = DistanceLine(context_, e);
  EXPECT_EQ(line.substr(52, 13), "  384.000000 ");  // Earth-Moon: thousands of km
  EXPECT_EQ(line.substr(74, 6), " 1.78 ");          // log10(0.384 / 0.006378), real distance
  // The logarithm of zero does not exist, so a parameter of 0 is shown as 99.99.
  EXPECT_EQ(line.substr(80, 23), " 99.99  + 99.99  99.99 ");  // parameters 0
  EXPECT_EQ(line.substr(103, 9), "0.004000 ");
  EXPECT_EQ(line.substr(112, 18), " 90.0000 -23.4393 ");

  bodies_[15].catalogueNumber = 1.5;
  // A catalogue number with a fraction marks a comet, which is shown by its index and a C. Whole
  // numbers such as 433 are printed as they are.
  EXPECT_EQ(BodyIdentifier(bodies_[15], 15), "   15C ");
  EXPECT_EQ(BodyIdentifier(bodies_[14], 14), "   433 ");
}

TEST_F(ReportTest, AngleLineByteForByte) {
  settings_.angleLimit = 1000;  // 1 degree
  context_.AU = 100;            // round distances
  // With a point-like observer the eclipse limit has no parallax term, and with Venus a point too
  // only Jupiter's radius enters it. That keeps the figures below simple enough to work out by
  // hand.
  bodies_[3].radius = 0;        // observer
  bodies_[2].radius = 0;
  bodies_[5].radius = 0.5;
  AngularEvent e;
  e.time = 0.5;
  e.separation = 0.02;
  e.angularSpeed = 1e-4;
  e.pairKey = MakePairKey(2, 5);
  e.vector1[0] = 50;
  // Jupiter lies 0.02 degrees north of Venus, which is on the x axis. The declinations print as
  // 0.00 and 0.02, and the position angle is 0.
  const double dec = 0.02 * M_PI / 180;
  e.vector2[0] = 500 * std::cos(dec);
  e.vector2[2] = 500 * std::sin(dec);
  e.magnitude1 = -4.1;
  e.elongation = 45;
  // Eclipse limit S = (180/pi) 0.5/500 = 0.05730 deg > 0.02: an eclipse lasting
  // 2 (180/pi) (0.5/500) sqrt(1 - 0.02^2/S^2) / 1e-4 = 1074 s; the window
  // sqrt(1 - 0.02^2) / 0.36 = 2.8 h. Body 2 due north: position angle 0.
  const std::string expected =
      "    -2     -5   2000/01/01 12:00:00         0.00000    0.02000 0.05730 0.00000   0.00   0.00   0.02 "
      " 0.500000  5.000000   0   45  -4.1         1074      2.8  Venus     Jupiter  ";
  bool eclipse = false, overlap = false;
  EXPECT_EQ(AngleLine(context_, e, &eclipse, &overlap), expected);
  EXPECT_TRUE(eclipse);
  EXPECT_TRUE(overlap);

  // No eclipse: tm(s) blank; quadratures: tw(h) blank too.
  e.separation = 0.5;
  settings_.quadrature = true;
  const std::string line = AngleLine(context_, e, &eclipse);
  EXPECT_FALSE(eclipse);
  // The two blank fields are tm(s) with 8 characters and tw(h) with 10. The columns keep their
  // width, so the names after them do not move.
  EXPECT_EQ(line.substr(140, 18), std::string(18, ' '));
}

TEST_F(ReportTest, ASolarEclipseIsFlaggedFromTheEarth) {
  // The Moon (0.3598 Gm) in front of the Sun (149.8 Gm) seen from the Earth's
  // centre, 0.35 degrees apart (2024 April 8): the limit is the two
  // semidiameters plus the Moon's parallax less the Sun's,
  // (180/pi) ((0.696 - 0.006378) / 149.8 + (0.001737 + 0.006378) / 0.3598) = 1.55603 deg.
  settings_.angleLimit = 1000;
  bodies_[3].radius = 0.006378;
  bodies_[10].radius = 0.001737;
  bodies_[0].radius = 0.696;
  AngularEvent e;
  e.time = 0.5;
  e.separation = 0.35;
  e.angularSpeed = 1e-4;
  e.pairKey = MakePairKey(10, 0);
  // Both vectors lie on the x axis and supply just the distances. The separation printed and
  // tested against the limit is the one stored in the event.
  e.vector1[0] = 0.3598;
  e.vector2[0] = 149.8;
  bool eclipse = false;
  const std::string line = AngleLine(context_, e, &eclipse);
  EXPECT_TRUE(eclipse);
  EXPECT_NE(line.find("    0.35000 1.55603 "), std::string::npos) << line;
  e.separation = 1.6;
  // The flag is written on a negative result too: it was true from the call before and must come
  // back false.
  AngleLine(context_, e, &eclipse);
  EXPECT_FALSE(eclipse);
}

// Geocentric place (Gm, J2000 equator, light time, no aberration) of a
// Swiss Ephemeris body at a TT Julian Day.
void SwissGeocentric(int body, double tt, double p[3]) {
  // The library fills six values, three coordinates and three speeds, even where just the position
  // is wanted.
  double xx[6];
  char err[256];
  ASSERT_GE(swe_calc(tt, body, SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_XYZ | SEFLG_NOABERR | SEFLG_NOGDEFL, xx, err),
            0)
      << err;
  // The library works in AU and the events in Gm.
  for (int k = 0; k < 3; ++k) p[k] = xx[k] * 149.5978707;
}

double SeparationDegrees(const double a[3], const double b[3]) {
  const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  return std::atan2(std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]), a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) *
         180 / M_PI;
}

// Finds where f changes sign between a and b. The end a moves up while the middle has the sign of
// f(a), otherwise b moves down, so it works for falling and for rising functions. It needs a sign
// change in the interval; without one it runs to the end b. Sixty halvings of half a day go beyond
// what a double can resolve in a Julian Day.
double Bisect(const std::function<double(double)>& f, double a, double b) {
  const double fa = f(a);
  for (int n = 0; n < 60; ++n) {
    const double m = 0.5 * (a + b);
    if ((f(m) < 0) == (fa < 0)) a = m; else b = m;
  }
  return 0.5 * (a + b);
}

TEST_F(ReportTest, TransitDurationIsFromContactIToContactIV) {
  // Geocentric transits of Mercury and Venus: the tm(s) column against the
  // contacts I and IV found on the Swiss Ephemeris' places (separation = the
  // sum of the semi-diameters). The eclipse limit, wider by the parallaxes,
  // must not stretch the duration: the grazing transit of 1999 shows it most.
  char path[] = "/usr/share/libswe/ephe";
  swe_set_ephe_path(path);
  struct Case {
    const char* what;
    int body, index;
    double radius;  // Gm
    int year, month, day;
  };
  const Case cases[] = {
      {"Venus 2012", SE_VENUS, 2, 0.0060518, 2012, 6, 6},
      {"Mercury 2019", SE_MERCURY, 1, 0.0024397, 2019, 11, 11},
      {"Mercury 1999 (grazing)", SE_MERCURY, 1, 0.0024397, 1999, 11, 15},
  };
  settings_.angleLimit = 1000;
  bodies_[0].radius = 0.696;
  bodies_[3].radius = 0.00637814;
  for (const Case& c : cases) {
    bodies_[c.index].radius = c.radius;
    auto separation = [&](double tt) {
      double a[3], s[3];
      SwissGeocentric(c.body, tt, a);
      SwissGeocentric(SE_SUN, tt, s);
      return SeparationDegrees(a, s);
    };
    auto contactFunction = [&](double tt) {
      double a[3], s[3];
      SwissGeocentric(c.body, tt, a);
      SwissGeocentric(SE_SUN, tt, s);
      const double da = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
      const double ds = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
      return SeparationDegrees(a, s) - (std::asin(0.696 / ds) + std::asin(c.radius / da)) * 180 / M_PI;
    };
    // Least separation by golden section over the day.
    double lo = swe_julday(c.year, c.month, c.day, 0, SE_GREG_CAL) - 1, hi = lo + 2;
    const double g = (std::sqrt(5.0) - 1) / 2;
    // Each round keeps 61.8 percent of the interval, so about 40 rounds bring two days down to
    // 1e-8 day, which is under a millisecond. The method relies on the separation having a single
    // minimum in the window.
    while (hi - lo > 1e-8) {
      const double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
      if (separation(m1) < separation(m2)) hi = m2; else lo = m1;
    }
    const double tm = 0.5 * (lo + hi);
    // The discs must overlap at mid-transit, otherwise the two bisections that follow would have
    // no sign change to find.
    ASSERT_LT(contactFunction(tm), 0) << c.what;
    // A transit lasts a matter of hours, so half a day to either side is well clear of it. The
    // function falls through zero in the first interval and rises through it in the second.
    const double first = Bisect(contactFunction, tm - 0.5, tm);
    const double last = Bisect(contactFunction, tm, tm + 0.5);

    AngularEvent e;
    // 2451545.0 is noon of 2000 January 1. Adding 0.5 moves the origin to 0h, the start of the
    // event time scale.
    e.time = tm - 2451545.0 + 0.5;
    e.pairKey = MakePairKey(c.index, 0);
    SwissGeocentric(c.body, tm, e.vector1);
    SwissGeocentric(SE_SUN, tm, e.vector2);
    e.separation = separation(tm);
    // Angular speed of the relative motion, degrees per second.
    double a1[3], s1[3], a2[3], s2[3], rel[3];
    SwissGeocentric(c.body, tm - 0.01, a1);
    SwissGeocentric(SE_SUN, tm - 0.01, s1);
    SwissGeocentric(c.body, tm + 0.01, a2);
    SwissGeocentric(SE_SUN, tm + 0.01, s2);
    // Reduced to unit vectors, the planet's and the Sun's directions can be subtracted, and for
    // such small angles the length of the difference is an angle in radians.
    for (double* v : {a1, s1, a2, s2}) {
      const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      for (int k = 0; k < 3; ++k) v[k] /= n;
    }
    for (int k = 0; k < 3; ++k) rel[k] = (a2[k] - s2[k]) - (a1[k] - s1[k]);
    // The two places are 0.02 day apart. Dividing by that gives radians per day, and the other
    // factors turn it into degrees per second.
    e.angularSpeed = std::sqrt(rel[0] * rel[0] + rel[1] * rel[1] + rel[2] * rel[2]) / 0.02 * 180 / M_PI / 86400;
    bool eclipse = false;
    const std::string line = AngleLine(context_, e, &eclipse);
    ASSERT_TRUE(eclipse) << c.what;
    // tm(s) is the 8-character field before tw(h) (10) and the names (19).
    ASSERT_GT(line.size(), 37u);
    const double duration = std::atof(line.substr(line.size() - 37, 8).c_str());
    // Ten seconds of tolerance cover the difference between the printed duration, which assumes a
    // constant speed along a straight path, and the contacts found on the real motion.
    EXPECT_NEAR(duration, (last - first) * 86400, 10) << c.what << ": " << line;
  }
  // Releases the files and memory the library keeps open between calls.
  swe_close();
}

TEST_F(ReportTest, StarLineIdentifiesTheStar) {
  settings_.starAngleLimit = 1000;
  // Star arrays count from 1, so each list has a dummy entry at index 0 and the single star is
  // number 1.
  stars_.count = 1;
  stars_.catalogueNumber = {0, 87901};
  stars_.errorCode = {0, 10};
  stars_.starCode = {0, 1 * 2097152 + 0 * 8192 + 1};
  stars_.names = {"", "Regulus         "};
  stars_.designations = {"", "alp Leo         "};
  AngularEvent e;
  e.time = 0.5;
  e.separation = 0.1;
  e.angularSpeed = 1e-4;
  // In a star search the second half of the key is an index into the star catalogue, not into the
  // bodies.
  e.pairKey = MakePairKey(4, 1);
  e.vector1[0] = 100;
  e.vector2[0] = 1;
  const std::string line = AngleLine(context_, e);
  EXPECT_EQ(line.substr(0, 15), "    -4   87901 ");
  // Body name 10, star name 16 and designation 16 make the 42 characters at the end of the line.
  EXPECT_EQ(line.substr(line.size() - 42), "Mars      Regulus         alp Leo         ");
  EXPECT_EQ(line.substr(72, 24), "0.00000   0.000   0.000 ");  // three decimals for star searches
  // The summary drops the blanks that pad the catalogue name. The last argument says that the
  // key's second half is a star.
  EXPECT_EQ(ContactSummary(context_, e.pairKey, true), "      -4 Mars /   87901 Regulus");
}

TEST_F(ReportTest, ImpactAndExtremesLines) {
  ImpactEvent i;
  i.time = 0.5;
  i.distance = 0.006386;
  i.speed = 19.7;
  i.pairKey = MakePairKey(3, 14);
  i.longitude = -73.25;
  i.latitude = 40.5;
  i.azimuth = 270;
  i.altitude = 35;
  EXPECT_EQ(ImpactLine(context_, i),
            "    -3    433   2000/01/01 12:00:00    0.006386  19.7000  -73.250   40.500  270   35  Earth     Eros     ");
  i.pairKey = MakePairKey(4, 14);
  // Longitude and latitude are filled in for an impact on the Earth. With Mars as the first body
  // their 18 characters stay blank.
  EXPECT_EQ(ImpactLine(context_, i).substr(57, 18), std::string(18, ' '));

  ExtremesEvent x;
  x.body = 4;
  x.time = 0.5;
  x.kind = ExtremeKind::Maximum;
  x.vector[0] = 1;
  x.vector[1] = -1;
  // The horizontal part of the vector is sqrt(2), as long as z, which gives a latitude of 45
  // degrees. The direction (1, -1) is -45 degrees and has to be brought into 0..360 as 315.
  x.vector[2] = std::sqrt(2.0);
  EXPECT_EQ(ExtremesLine(context_, x),
            "     4         0.00000   2000/01/01 12:00:00  Max  45.00000  315.00000  Mars     ");
  x.kind = ExtremeKind::Minimum;
  EXPECT_EQ(ExtremesLine(context_, x).substr(45, 5), " Mi  ");
  x.kind = ExtremeKind::Zero;
  EXPECT_EQ(ExtremesLine(context_, x).substr(45, 5), "     ");
}

TEST_F(ReportTest, LocalTimeShiftsByTheSiteZone) {
  context_.localTime = true;
  // Fifteen degrees of east longitude make one hour: 75 degrees move 12:00 to 17:00.
  context_.siteLongitude = 75 * M_PI / 180;  // five hours east
  EXPECT_EQ(EventDateTime(context_, 0.5), "  2000/01/01 17:00:00");
}

// ---------------------------------------------------------------- files

TEST_F(ReportTest, EmptyDistanceSearchLeavesHeadersOnly) {
  settings_.distanceLimit = 1000;
  // Two leftovers of an earlier run: the path file must be deleted, and the old report replaced,
  // not appended to.
  std::ofstream(dir_ / "OLD.OCC") << "path\n";
  std::ofstream(dir_ / "MINDIST.DAT") << "an old report\nline 2\n";
  StartReports(context_);
  const std::string title = "  Conditions of minimum spatial distance";
  EXPECT_EQ(ReadLines(dir_ / "MINDIST.DAT"), (std::vector<std::string>{title, DistanceHeader()}));
  // WARNING.DAT and IMPACT.DAT begin with their column header alone; the title goes into the main
  // report and the eclipse file.
  EXPECT_EQ(ReadLines(dir_ / "WARNING.DAT"), (std::vector<std::string>{DistanceHeader()}));
  EXPECT_EQ(ReadLines(dir_ / "IMPACT.DAT"), (std::vector<std::string>{ImpactHeader()}));
  EXPECT_EQ(ReadLines(dir_ / "ECLIPSES.DAT"), (std::vector<std::string>{title, DistanceHeader()}));
  EXPECT_FALSE(fs::exists(dir_ / "SELOCC.DAT"));
  EXPECT_FALSE(fs::exists(dir_ / "MULTCNJ.DAT"));
  EXPECT_FALSE(fs::exists(dir_ / "OLD.OCC"));
  EXPECT_FALSE(fs::exists(dir_ / "TMP.OCC"));

  SearchRunFlags flags;
  flags.Reset(15);
  WriteApproachList(context_, flags);
  // The list is created even if no body approached another, as a file of zero bytes. A list from
  // an earlier run can then not be taken for this one's.
  EXPECT_TRUE(fs::exists(dir_ / "CLOSAPP.LST"));
  EXPECT_EQ(fs::file_size(dir_ / "CLOSAPP.LST"), 0u);
}

TEST_F(ReportTest, EmptyExtremesSearch) {
  settings_.extremaOn = true;
  settings_.zeroMode = true;
  StartReports(context_);
  // The extremes report starts with the settings line and a blank line, where a pair report has
  // its title.
  EXPECT_EQ(ReadLines(dir_ / "ZEROLAT.DAT"),
            (std::vector<std::string>{SettingsLine(context_), "", ExtremesHeader(context_)}));
  EXPECT_FALSE(fs::exists(dir_ / "MINDIST.DAT"));
  // The file name follows the mode: zero crossings go to ZEROLAT.DAT, stationary longitudes to
  // MAXMILON.DAT, and with neither set the extremes go to MAXMILAT.DAT.
  EXPECT_EQ(MainReportName(settings_), "ZEROLAT.DAT");
  settings_.zeroMode = false;
  settings_.stationaryMode = true;
  EXPECT_EQ(MainReportName(settings_), "MAXMILON.DAT");
  settings_.stationaryMode = false;
  EXPECT_EQ(MainReportName(settings_), "MAXMILAT.DAT");
}

TEST_F(ReportTest, TopocentricCustomDirectionHead) {
  settings_.starAngleLimit = 2000;
  settings_.customDirection = true;
  settings_.multipleConjunction = true;
  context_.topocentric = true;
  context_.siteName = "Here";
  // A custom direction takes the place of a star in slot 0. (0, -1, 0) is at -90 degrees with
  // latitude 0, and the report prints the angle with its sign, not as 270.
  stars_.x = {0};
  stars_.y = {-1};
  stars_.z = {0};
  StartReports(context_);
  const auto lines = ReadLines(dir_ / "MINDIST.DAT");
  ASSERT_EQ(lines.size(), 4u);
  // With light time the pair searches take apparent places: the aberration is applied.
  EXPECT_EQ(lines[0], "  Ref. Equinox: Date; Nutation: ON; Aberration: ON; Light Time: ON   Topocentric");
  EXPECT_EQ(lines[1], ReportTitle(context_));
  EXPECT_EQ(lines[2], "  For custom position of coordinates:  -90.000" + kDeg + ",    0.000 " + kDeg);
  EXPECT_EQ(lines[3], AngleHeader(context_, true));
  EXPECT_TRUE(fs::exists(dir_ / "SELOCC.DAT"));
  // In a topocentric search TOPOCECL.DAT takes the place of ECLIPSES.DAT.
  EXPECT_TRUE(fs::exists(dir_ / "TOPOCECL.DAT"));
  EXPECT_FALSE(fs::exists(dir_ / "ECLIPSES.DAT"));
  EXPECT_FALSE(fs::exists(dir_ / "IMPACT.DAT"));
  EXPECT_EQ(ReadLines(dir_ / "MULTCNJ.DAT"), (std::vector<std::string>{MultipleConjunctionHeader(context_)}));
  // Three events plus the four lines at the head: settings, title, custom position and column
  // header.
  EXPECT_EQ(ListingLineCount(settings_, 3), 7);
}

TEST_F(ReportTest, RecordsAreAppendedWithTheirCopies) {
  settings_.angleLimit = 1000;
  context_.AU = 100;
  bodies_[5].radius = 0.5;
  bodies_[3].radius = 0;
  StartReports(context_);
  AngularEvent e;
  e.time = 0.5;
  e.separation = 0.02;  // below the eclipse limit
  e.angularSpeed = 1e-4;
  e.pairKey = MakePairKey(2, 5);
  e.vector1[0] = 50;
  e.vector2[0] = 500;
  std::string line, summary;
  ASSERT_TRUE(WriteContact(context_, e, &line, &summary));
  EXPECT_EQ(summary, "      -2 Venus /     -5 Jupiter");
  // The event is changed and written again: 0.5 degrees is beyond the eclipse limit of 0.0573, so
  // this record belongs in the warnings but not among the eclipses.
  e.separation = 0.5;  // no eclipse, but inaccurate
  e.inaccurate = true;
  std::string second;
  ASSERT_TRUE(WriteContact(context_, e, &second));
  EXPECT_EQ(second.substr(0, 7), "    -2*");

  const auto main = ReadLines(dir_ / "MINDIST.DAT");
  // Title and column header come first, so the records start at index 2. WARNING.DAT has no title
  // and its records start at index 1.
  ASSERT_EQ(main.size(), 4u);
  EXPECT_EQ(main[2], line);
  EXPECT_EQ(main[3], second);
  const auto eclipses = ReadLines(dir_ / "ECLIPSES.DAT");
  ASSERT_EQ(eclipses.size(), 3u);
  EXPECT_EQ(eclipses[2], line);
  const auto warnings = ReadLines(dir_ / "WARNING.DAT");
  ASSERT_EQ(warnings.size(), 2u);
  std::string unmarked = second;
  // The copy in WARNING.DAT has a blank where the main report has the asterisk; being in that file
  // already says that the record is inaccurate.
  unmarked[6] = ' ';
  EXPECT_EQ(warnings[1], unmarked);
}

TEST_F(ReportTest, DistanceRecordAndImpact) {
  settings_.distanceLimit = 1000;
  StartReports(context_);
  DistanceEvent d;
  d.time = 0.5;
  d.distance = 0.1;
  d.pairKey = MakePairKey(3, 14);
  // In an angular search this flag would send a copy to WARNING.DAT.
  d.inaccurate = true;
  ASSERT_TRUE(WriteContact(context_, d));
  ImpactEvent i;
  i.time = 0.5;
  i.pairKey = MakePairKey(3, 14);
  ASSERT_TRUE(WriteImpact(context_, i));
  EXPECT_EQ(ReadLines(dir_ / "MINDIST.DAT").size(), 3u);
  EXPECT_EQ(ReadLines(dir_ / "WARNING.DAT").size(), 1u);  // spatial events are not copied there
  EXPECT_EQ(ReadLines(dir_ / "IMPACT.DAT").size(), 2u);
  EXPECT_EQ(ReadLines(dir_ / "ECLIPSES.DAT").size(), 2u);

  SearchRunFlags flags;
  flags.Reset(15);
  // The list takes the bodies flagged here and leaves out the other fourteen.
  flags.approached[3] = flags.approached[14] = 1;
  WriteApproachList(context_, flags);
  EXPECT_EQ(ReadLines(dir_ / "CLOSAPP.LST"), (std::vector<std::string>{"   -3  Earth    ", "  433  Eros     "}));
}

TEST_F(ReportTest, WriteErrorAbandonsTheRecord) {
  settings_.distanceLimit = 1000;
  // The folder does not exist, so opening the report fails. The record is given up with a false
  // result, and the folder is not created on the way.
  context_.dir = (dir_ / "missing").string();
  DistanceEvent d;
  d.pairKey = MakePairKey(3, 14);
  std::string line;
  EXPECT_FALSE(WriteContact(context_, d, &line));
  EXPECT_FALSE(fs::exists(dir_ / "missing"));

  auto console = std::make_unique<Console>(platform::MakeHeadlessBackend());
  console->Resize(99, 26);
  // One scripted key: with a console attached the failure is shown and waits for a key, and the
  // finished script proves that it did.
  console->SetScript(platform::ParseKeyScript("x", false));
  context_.console = console.get();
  EXPECT_FALSE(WriteContact(context_, d));
  EXPECT_TRUE(console->ScriptFinished());  // it waited for the key
  // A lost record lets the run go on with false, but a run that cannot start its reports has to
  // stop, so this call throws.
  EXPECT_THROW(StartReports(context_), RunError);
}

// A symbolic link planted at any name a search writes is refused, never
// followed: the link's target outside the folder stays as it was, the
// fault names the file, and every other report of the run stays old.
TEST_F(ReportTest, APlantedLinkAtAReportNameIsRefusedAndNamed) {
  struct Case {
    const char* name;
    std::function<void(SearchSettings&, ReportContext&)> set;
  };
  const auto distance = [](SearchSettings& s, ReportContext&) { s.distanceLimit = 1000; };
  const auto angle = [](SearchSettings& s, ReportContext&) { s.angleLimit = 1000; };
  // Each name is paired with settings under which a run writes that file; under other settings the
  // link would not be touched and no fault would come.
  const std::vector<Case> cases = {
      {"MINDIST.DAT", distance},
      {"WARNING.DAT", distance},
      {"IMPACT.DAT", distance},
      {"ECLIPSES.DAT", angle},
      {"TMP.OCC", angle},
      {"MULTCNJ.DAT", [](SearchSettings& s, ReportContext&) { s.angleLimit = 1000; s.multipleConjunction = true; }},
      {"SELOCC.DAT", [](SearchSettings& s, ReportContext& c) { s.angleLimit = 1000; c.topocentric = true; }},
      {"TOPOCECL.DAT", [](SearchSettings& s, ReportContext& c) { s.angleLimit = 1000; c.topocentric = true; }},
      {"LUNARECL.DAT", [](SearchSettings& s, ReportContext&) { s.angleLimit = 1000; s.eclipseMode = true; }},
      {"ZEROLAT.DAT", [](SearchSettings& s, ReportContext&) { s.extremaOn = true; s.zeroMode = true; }},
      {"MAXMILAT.DAT", [](SearchSettings& s, ReportContext&) { s.extremaOn = true; }},
      {"MAXMILON.DAT", [](SearchSettings& s, ReportContext&) { s.extremaOn = true; s.stationaryMode = true; }},
  };
  // The target lies outside the folder that is emptied for each case, so it survives the clean-up
  // and can be checked afterwards.
  const fs::path victim = dir_.parent_path() / "victim-of-a-link.txt";
  for (const Case& c : cases) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(victim) << "the victim's own text\n";
    std::ofstream(dir_ / "MINDIST.DAT") << "an old report\n";
    // A link cannot be created over an existing file. This matters for MINDIST.DAT, which was
    // written just above.
    fs::remove(dir_ / c.name);
    fs::create_symlink(victim, dir_ / c.name);
    settings_ = SearchSettings{};
    // The cases share one context, and some of them switch the topocentric view on; without this
    // it would leak into the next case.
    context_.topocentric = false;
    c.set(settings_, context_);
    try {
      StartReports(context_);
      ADD_FAILURE() << c.name << ": no fault";
    } catch (const RunError& e) {
      EXPECT_EQ(std::string(e.what()), std::string(c.name) + ": a link (not followed)");
      EXPECT_EQ(e.number(), kErrPermissionDenied) << c.name;
    }
    EXPECT_EQ(ReadLines(victim), (std::vector<std::string>{"the victim's own text"})) << c.name;
    EXPECT_TRUE(fs::is_symlink(dir_ / c.name)) << c.name;
    // Where the main report is not the link itself, it must still hold the old text: the refusal
    // has to come before a new report replaces it.
    if (std::string(c.name) != "MINDIST.DAT") {
      EXPECT_EQ(ReadLines(dir_ / "MINDIST.DAT"), (std::vector<std::string>{"an old report"})) << c.name;
    }
  }

  // The approach list at the end, and a record appended to a report that was
  // turned into a link during the run.
  settings_ = SearchSettings{};
  settings_.distanceLimit = 1000;
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  // This start succeeds, and the links are put in place afterwards, as if the files had been
  // swapped while the search was running.
  StartReports(context_);
  for (const char* name : {"CLOSAPP.LST", "MINDIST.DAT"}) {
    fs::remove(dir_ / name);
    fs::create_symlink(victim, dir_ / name);
  }
  SearchRunFlags flags;
  flags.Reset(15);
  flags.approached[3] = 1;
  try {
    WriteApproachList(context_, flags);
    ADD_FAILURE() << "CLOSAPP.LST: no fault";
  } catch (const RunError& e) {
    EXPECT_EQ(std::string(e.what()), "CLOSAPP.LST: a link (not followed)");
  }
  DistanceEvent d;
  d.pairKey = MakePairKey(3, 14);
  // WriteContact turns the fault into a false result, while AppendReportLine, called directly
  // below, lets it through with the name of the file.
  EXPECT_FALSE(WriteContact(context_, d));
  try {
    AppendReportLine((dir_ / "MINDIST.DAT").string(), "a record");
    ADD_FAILURE() << "MINDIST.DAT: no fault";
  } catch (const RunError& e) {
    EXPECT_EQ(std::string(e.what()), "MINDIST.DAT: a link (not followed)");
  }
  EXPECT_EQ(ReadLines(victim), (std::vector<std::string>{"the victim's own text"}));
}

// A full disk at a search's start: the fault says "disk full" (61), every
// old report stays whole, and a run whose reports did not start appends
// nothing to them.
TEST_F(ReportTest, AFullDiskAtTheStartKeepsTheOldReports) {
  settings_.angleLimit = 1000;
  for (const char* n : {"MINDIST.DAT", "WARNING.DAT", "ECLIPSES.DAT"})
    std::ofstream(dir_ / n) << "old " << n << "\n";
  std::ofstream(dir_ / "OLD.OCC") << "an old path\n";
  InjectWriteFailureForTesting(ENOSPC, 300);  // the first report fits, a later one does not
  try {
    StartReports(context_);
    ADD_FAILURE() << "no fault";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), kErrDiskFull);
    EXPECT_NE(std::string(e.what()).find(": disk full"), std::string::npos) << e.what();
  }
  // The injected failure is not tied to this fixture's context. It is switched off here so that it
  // does not reach the writes of later tests.
  InjectWriteFailureForTesting(0, 0);
  for (const char* n : {"MINDIST.DAT", "WARNING.DAT", "ECLIPSES.DAT"})
    EXPECT_EQ(ReadLines(dir_ / n), (std::vector<std::string>{std::string("old ") + n})) << n;
  // Old path files go only once the new reports have been written, so a failed start keeps them.
  EXPECT_TRUE(fs::exists(dir_ / "OLD.OCC"));
  // The new reports are prepared in temporary files; the failed start has to remove those it had
  // already written.
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();

  // With this mark cleared WriteContact refuses at once, or records of this run would end up under
  // the headers of an older one.
  context_.reportsStarted = false;
  AngularEvent a;
  a.pairKey = MakePairKey(2, 5);
  EXPECT_FALSE(WriteContact(context_, a));
  EXPECT_EQ(ReadLines(dir_ / "MINDIST.DAT"), (std::vector<std::string>{"old MINDIST.DAT"}));
}

TEST_F(ReportTest, DistanceVectorsReferredToTheEquinox) {
  settings_.distanceLimit = 1000;
  DistanceEvent e;
  e.time = 0.5;
  e.pairKey = MakePairKey(3, 14);
  e.helio1[0] = context_.AU;
  e.helio2[0] = context_.AU;
  int calls = 0;
  context_.referToEquinox = [&](double v[3], double jd2000) {
    ++calls;
    // The callback gets the date counted from noon, so the event time 0.5 arrives as 0.
    EXPECT_EQ(jd2000, 0);
    std::swap(v[0], v[1]);  // stands in for a rotation: longitude 0 -> 90
  };
  EXPECT_EQ(DistanceLine(context_, e).substr(112, 9), "  0.0000 ");  // equinox of date: untouched
  EXPECT_EQ(calls, 0);
  context_.precession = false;
  EXPECT_EQ(DistanceLine(context_, e).substr(112, 9), " 90.0000 ");
  // One call for each of the two heliocentric vectors.
  EXPECT_EQ(calls, 2);
}

TEST(BodyIdentitiesTest, FromTheBodySet) {
  BodySet b;
  b.Allocate(20);
  b.bodyCount = 15;
  // Up to this index a body keeps its own number. The entries after it take their identity from
  // ngScale, where a fraction such as 0.25 marks a comet.
  b.majorCount = 13;
  b.bodyNumber[3] = -3;
  b.name[3] = "Earth";
  b.radius[3] = 0.006378;
  b.ngScale[3] = 7;  // a major body's value is not a catalogue number
  b.ngScale[14] = 433;
  b.bodyNumber[14] = 433;
  b.ngScale[15] = 0.25;  // a comet's scale
  const auto ids = BodyIdentitiesFromSet(b);
  // Indices 0 to 15 and one spare entry behind the last body.
  ASSERT_EQ(ids.size(), 17u);
  EXPECT_EQ(ids[3].catalogueNumber, -3);
  EXPECT_EQ(ids[3].name, "Earth");
  EXPECT_EQ(ids[3].radius, 0.006378);
  EXPECT_EQ(ids[14].catalogueNumber, 433);
  EXPECT_EQ(BodyIdentifier(ids[15], 15), "   15C ");
}

TEST(DisplayPathsTest, AsksAndRunsTheViewer) {
  for (const char* keys : {"y", "n"}) {
    auto console = std::make_unique<Console>(platform::MakeHeadlessBackend());
    console->Resize(99, 26);
    console->SetScript(platform::ParseKeyScript(keys, false));
    console->SetTitle("viewer");
    int runs = 0;
    // Tells a viewer that was never called from one called with an empty picture name.
    std::string asked = "unset";
    const bool ran = AskDisplayPaths(*console, 9, [&](const std::string& picture) {
      asked = picture;
      // The result is 1 on the first call, and the question still reports that the viewer ran.
      // When a picture name is given, as in the next test, 1 means failure.
      return ++runs;
    });
    EXPECT_EQ(console->RowText(10).substr(33, 26), "Display Paths (Y or N) ?  ");
    EXPECT_EQ(ran, keys[0] == 'y');
    EXPECT_EQ(runs, ran ? 1 : 0);
    EXPECT_EQ(asked, ran ? "" : "unset");  // a window, no picture
    EXPECT_EQ(console->Title(), ran ? "TRAVO11.00" : "viewer");
  }
}

// The whole file as one string, so a text can be found wherever it stands on the screen. A missing
// file gives an empty string.
std::string ReadWhole(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Without a display the viewer writes the map into a picture beside the
// reports, a copy goes into the dump directory, and the screen says where.
TEST(DisplayPathsTest, WithoutADisplayThePictureIsWrittenAndNamed) {
  // The process number keeps runs that happen at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("travo-paths-png-" + std::to_string(::getpid()));
  fs::create_directories(dir / "dump");
  auto console = std::make_unique<Console>(platform::MakeHeadlessBackend());
  console->Resize(99, 26);
  console->SetDumpDir((dir / "dump").string());
  console->SetScript(platform::ParseKeyScript("y", false));
  const std::string picture = (dir / "OCCPATHS.PNG").string();
  std::string asked;
  const bool ran = AskDisplayPaths(*console, 9, [&](const std::string& p) {
    asked = p;
    std::ofstream(p) << "png";
    return 0;
  }, picture);
  EXPECT_TRUE(ran);
  EXPECT_EQ(asked, picture);
  EXPECT_TRUE(fs::exists(dir / "dump/OCCPATHS.PNG"));
  // The screen that waited for the key said where (the last dump).
  const std::string said = ReadWhole(dir / "dump/last.txt");
  EXPECT_NE(said.find("No display to show the paths: the map is written to"), std::string::npos) << said;
  EXPECT_NE(said.find(picture), std::string::npos) << said;
  EXPECT_NE(said.find("and to " + (dir / "dump/OCCPATHS.PNG").string()), std::string::npos) << said;
  // A viewer that fails is said too.
  console->SetScript(platform::ParseKeyScript("y", false));
  // Without the old picture the failing viewer leaves nothing behind that could pass for a result.
  fs::remove(picture);
  EXPECT_FALSE(AskDisplayPaths(*console, 9, [](const std::string&) { return 1; }, picture));
  EXPECT_NE(ReadWhole(dir / "dump/last.txt").find("the map could not be written"), std::string::npos);
  fs::remove_all(dir);
}

// ---------------------------------------------------------------- listing

class ListingTest : public ReportTest {
 protected:
  fs::path WriteReport(int lines) {
    const fs::path path = dir_ / "MINDIST.DAT";
    std::ofstream out(path, std::ios::binary);
    // The degree sign is written in UTF-8, two bytes, so that the listing has to convert it for
    // the screen.
    for (int i = 1; i <= lines; ++i) out << "line " << i << " (" << kDeg << ")\n";
    return path;
  }
  std::unique_ptr<Console> ConsoleWith(const std::string& keys, int rows) {
    auto c = std::make_unique<Console>(platform::MakeHeadlessBackend());
    c->Resize(99, rows);
    c->SetScript(platform::ParseKeyScript(keys, false));
    return c;
  }
  static std::string Row(const Console& c, int row) {
    // On a blank row nothing is found and npos + 1 wraps to 0, which gives an empty string.
    std::string t = c.RowText(row);
    return t.substr(0, t.find_last_not_of(' ') + 1);
  }
};

TEST_F(ListingTest, PagesOfRowsMinusTwo) {
  const fs::path path = WriteReport(30);
  // 12 rows: 10 lines a page; 25 lines listed of the 30 in the file.
  auto console = ConsoleWith("  {Esc}", 12);
  ASSERT_TRUE(ListReport(*console, path.string(), 25));
  // The listing widens the console from 99 columns by itself, because the report lines are longer
  // than that.
  EXPECT_EQ(console->Width(), 180);
  EXPECT_EQ(Row(*console, 1), "line 21 (\xf8)");  // the degree sign in the code page
  EXPECT_EQ(Row(*console, 5), "line 25 (\xf8)");
  EXPECT_EQ(Row(*console, 6), "");
  // A blank row separates the text from the prompt. On a full page these two take rows 11 and 12,
  // which is why 12 rows hold 10 lines.
  EXPECT_EQ(Row(*console, 7), " Press a key to continue, Esc to terminate output ...");
  EXPECT_EQ(console->At(7, 2).fg, 12);
  EXPECT_TRUE(console->ScriptFinished());
}

TEST_F(ListingTest, EscEndsTheListing) {
  const fs::path path = WriteReport(30);
  auto console = ConsoleWith("{Esc}x", 12);
  ASSERT_TRUE(ListReport(*console, path.string(), 30));
  EXPECT_EQ(Row(*console, 1), "line 1 (\xf8)");
  EXPECT_EQ(Row(*console, 10), "line 10 (\xf8)");
  EXPECT_EQ(Row(*console, 12), " Press a key to continue, Esc to terminate output ...");
  EXPECT_FALSE(console->ScriptFinished());  // the second key was never read
}

TEST_F(ListingTest, HeadersOnlyAndMissingReport) {
  settings_.distanceLimit = 1000;
  StartReports(context_);
  auto console = ConsoleWith("x", 26);
  SearchRunFlags flags;
  flags.Reset(15);
  flags.eventCount = 3;  // more lines asked than the file holds: the listing stops at its end
  FinishSearchRun(*console, context_, flags);
  // The count of events goes back to zero, so the next run does not list those of this one.
  EXPECT_EQ(flags.eventCount, 0);
  EXPECT_EQ(Row(*console, 1), "");  // the key cleared the screen after the last page
  EXPECT_TRUE(console->ScriptFinished());
  EXPECT_TRUE(fs::exists(dir_ / "CLOSAPP.LST"));

  auto other = ConsoleWith("", 26);
  // A missing report gives false without a prompt: the script is empty, so there would be no key
  // to answer one.
  EXPECT_FALSE(ListReport(*other, (dir_ / "NONE.DAT").string(), 5));
}

// ---------------------------------------------------------------- banner

TEST(SearchBannerTest, Texts) {
  const std::vector<std::string> names = {"Sun", "Mercury", "Venus", "Earth", "Mars", "Jupiter", "Saturn",
                                          "Uranus", "Neptune", "Pluto", "Moon", "Ceres"};
  SearchSettings s;
  s.distanceLimit = 1000;
  auto lines = SearchBanner(s, 11, names, false, 9);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].text, "Looking for Close Approaches");
  EXPECT_EQ(lines[0].column, 34);
  EXPECT_EQ(lines[1].text, "between all the    11 bodies");
  // The setting counts thousands of km, so 1000 becomes 1000000 km.
  EXPECT_EQ(lines[2].text, "within distance < 1000000 km");
  EXPECT_EQ(lines[3].text, "checks:");
  EXPECT_EQ(lines[4].column, 50);

  s = SearchSettings{};
  s.angleLimit = 500;
  s.selectedBody = 4;
  s.secondBody = 5;
  s.longitudeMode = true;
  lines = SearchBanner(s, 11, names, true, 9);
  EXPECT_EQ(lines[0].text, "Looking for Close Longit.Conj.");
  EXPECT_EQ(lines[1].text, "between Mars & Jupiter");
  // 500 thousandths of a degree are 0.5 degrees, or 1800 seconds of arc.
  EXPECT_EQ(lines[2].text, "within distance <    1800\"");

  s = SearchSettings{};
  s.angleLimit = 1000;
  s.moonMode = true;
  s.selectedBody = 10;
  lines = SearchBanner(s, 11, names, false, 9);
  EXPECT_EQ(lines[1].text, "between  Moon  &    9");
  // One degree is 3600 seconds of arc, and the 0.0018 rad added in the Moon modes makes another
  // 371.
  EXPECT_EQ(lines[2].text, "within distance <    3971\"");

  s.eclipseMode = true;
  EXPECT_EQ(SearchBanner(s, 11, names, false, 9)[1].text, "between Moon &   Sun");

  s = SearchSettings{};
  s.extremaOn = true;
  s.zeroMode = true;
  lines = SearchBanner(s, 11, names, false, 9);
  // An extremes search has no pair and no distance limit to announce, so its banner is a single
  // line with a place of its own.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].row, 18);
  EXPECT_EQ(lines[0].column, 24);
  EXPECT_EQ(lines[0].text, "Looking for Zero Declinations ");
  s.zeroMode = false;
  s.stationaryMode = true;
  EXPECT_EQ(SearchBanner(s, 11, names, true, 9)[0].text, "Looking for Max. and Min. Longitudes ");
}

TEST(Reports, BodyOverflowWarningIsShownAndCleared) {
  platform::ConsoleOptions options;
  options.headless = true;
  options.keysText = "x";
  auto console = platform::MakeConsole(options);
  console->Resize(81, 26);
  ReportBodyOverflow(*console);
  // The warning is wiped after the key: the 54 columns it covered are blank again.
  EXPECT_EQ(console->RowText(3).substr(13, 54), std::string(54, ' '));
  EXPECT_EQ(console->InKey(), "");  // the key it waited for was taken
}

}  // namespace
}  // namespace travo::search
