// The ephemeris tables: header texts, time block, rows and their units,
// magnitudes and phases, and rise/transit/set against the Swiss Ephemeris.
#include <erfa.h>
#include <gtest/gtest.h>
#include <swephexp.h>

#include <cmath>
#include <iostream>
#include <cstdlib>
#include <string>

#include "core/format_mask.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "reduce/apparent.h"
#include "reduce/ephemeris_tables.h"
#include "reduce_test_scene.h"

using travo::timescale::DeltaTMode;

namespace {

using namespace reduce_test;
using travo::kOff;
using travo::kOn;
using travo::reduce::DrawEphemerisPage;
using travo::reduce::DrawFrameHeader;
using travo::reduce::Page;
using travo::reduce::ReduceForDisplay;
using travo::reduce::TableContext;

// The context refers to the scene's own members and does not copy them: tests change options or
// reduce the scene after building it and expect the drawing to follow. The scene must therefore
// outlive it. Fields not listed here, such as consoleRows or legDays, keep their defaults until a
// test sets them.
TableContext Tables(Scene& s) {
  return TableContext{s.state, s.bodies, s.options, s.display, s.observer, s.frame, s.deltaT};
}

// Reduces the scene and draws header and table onto one page. The reduction comes first because
// the rows are made from the display positions and the observer that it fills in. An override
// built earlier still works, since it refers to the same scene. On the page the header takes rows
// 1 to 4, the column titles row 5 and the bodies the rows from 6 on.
Page Draw(Scene& s, TableContext* override = nullptr) {
  auto ctx = s.Context();
  ReduceForDisplay(ctx);
  TableContext t = override ? *override : Tables(s);
  Page page;
  DrawFrameHeader(t, page);
  DrawEphemerisPage(t, page);
  return page;
}

// Minutes of the day of an "HH:MM" text.
int Minutes(const std::string& hhmm) {
  // "04:58" gives 4 * 60 + 58 = 298. A blank field would give 0, the same as midnight, so blanks
  // have to be ruled out before the call where an event may be missing.
  return std::atoi(hhmm.substr(0, 2).c_str()) * 60 + std::atoi(hhmm.substr(3, 2).c_str());
}

// The first event of a kind after jdUt, as found by the Swiss Ephemeris, in minutes of the UT day.
// The event must exist: any return code but 0 fails the test.
int SweMinutes(double jdUt, int body, int which, double lon, double lat, int extraFlags) {
  // The library takes longitude before latitude.
  double geopos[3] = {lon, lat, 0};
  double tret = 0;
  char err[AS_MAXCH] = {0};
  const int rc = swe_rise_trans(jdUt, body, nullptr, SEFLG_SWIEPH, which | extraFlags, geopos,
                                1013.25, 15, &tret, err);
  EXPECT_EQ(rc, 0) << err;
  // Julian days begin at noon, so half a day is added before the fraction is taken: an event at
  // 2460483.0 gives 0.5, or 720 minutes.
  const double dayFrac = tret + 0.5 - std::floor(tret + 0.5);
  return static_cast<int>(std::lround(dayFrac * 1440));
}

// A scene at noon UT of 2024 June 21 for a site, horizontal output.
void Horizontal(Scene& s, double latDeg, double lonDeg) {
  const double jdUt = 2460483.0;
  // The library gives Delta T in days. The scene's epoch is in TT, so it is added there, and the
  // same value in seconds is fixed in the options. The tables then come back to exactly noon UT
  // instead of using a Delta T model of their own.
  const double dt = swe_deltat(jdUt);
  BuildScene(s, jdUt + dt, 3);
  s.options.horizontal = true;
  s.options.topocentric = true;
  s.deltaT.mode = DeltaTMode::kFixed;
  s.deltaT.a = dt * 86400;
  s.state.siteLatitude = latDeg * M_PI / 180;
  s.state.siteLongitude = lonDeg * M_PI / 180;
}

// Columns of the horizontal row: rise, transit and set (five characters each).
constexpr size_t kRiseCol = 52, kTransitCol = 59, kSetCol = 66;

TEST(RiseTransitSet, SunAtGreenwichAgreesWithSwissEphemeris) {
  // Runs once for the upper limb with refraction and once for the centre of the disc without it.
  // The two options are switched together.
  for (bool corrected : {true, false}) {
    Scene s;
    Horizontal(s, 51.4779, -0.0015);
    s.options.riseSetLimb = s.options.riseSetRefraction = corrected;
    const Page page = Draw(s);
    const std::string row = page.RowText(6);
    ASSERT_EQ(row.substr(0, 3), "SUN") << row;
    // These flags make the library leave out the same two corrections. The transit below gets
    // none, as neither limb nor refraction moves it.
    const int flags = corrected ? 0 : (SE_BIT_DISC_CENTER | SE_BIT_NO_REFRACTION);
    const double start = 2460482.5;  // midnight UT: the day's events
    const int rise = SweMinutes(start, SE_SUN, SE_CALC_RISE, -0.0015, 51.4779, flags);
    const int transit = SweMinutes(start, SE_SUN, SE_CALC_MTRANSIT, -0.0015, 51.4779, 0);
    const int set = SweMinutes(start, SE_SUN, SE_CALC_SET, -0.0015, 51.4779, flags);
    // The table shows the site's zone time, which at this longitude is UT, so both sides compare
    // directly. One minute allows for the rounding of each to whole minutes.
    EXPECT_NEAR(Minutes(row.substr(kRiseCol, 5)), rise, 1) << row;
    EXPECT_NEAR(Minutes(row.substr(kTransitCol, 5)), transit, 1) << row;
    EXPECT_NEAR(Minutes(row.substr(kSetCol, 5)), set, 1) << row;
  }
}

TEST(RiseTransitSet, MoonAtAMidLatitudeSiteAgrees) {
  Scene s;
  Horizontal(s, 40.0, -105.0);  // local zone -7 h
  const Page page = Draw(s);
  // The row is looked up by name, so the test does not depend on where the Moon stands in the
  // table.
  std::string row;
  for (int r = 6; r < 12; ++r)
    if (page.RowText(r).substr(0, 4) == "MOON") row = page.RowText(r);
  ASSERT_FALSE(row.empty());
  // The tables show the events of the Moon's current visibility around the
  // epoch: transit within half a day. Compare each with the event the Swiss
  // Ephemeris finds nearest the time shown.
  const double zone = -7.0 / 24;
  for (auto [col, which] : {std::pair{kTransitCol, SE_CALC_MTRANSIT}, {kRiseCol, SE_CALC_RISE},
                            {kSetCol, SE_CALC_SET}}) {
    const std::string text = row.substr(col, 5);
    // An event that is missing from the row is left blank and has nothing to compare.
    if (text == "     ") continue;
    const int ours = Minutes(text);
    // Stays this large if the library finds no event at all, which then fails the check below.
    int best = 100000;
    // A search runs forward from its start. Starting at four times half a day apart, from a day
    // before the epoch to half a day after it, reaches the events on both sides of it.
    for (double start : {2460482.0, 2460482.5, 2460483.0, 2460483.5}) {
      double geopos[3] = {-105.0, 40.0, 0};
      double tret = 0;
      char err[AS_MAXCH];
      if (swe_rise_trans(start, SE_MOON, nullptr, SEFLG_SWIEPH, which, geopos, 1013.25, 15, &tret,
                         err) != 0)
        continue;
      // Half a day turns the Julian day's noon into midnight, and the zone turns UT into the local
      // time that the row shows.
      const double local = tret + 0.5 + zone;
      const int m = static_cast<int>(std::lround((local - std::floor(local)) * 1440));
      int diff = std::abs(m - ours);
      // Times on either side of midnight are close: 23:59 and 00:01 differ by 1438 minutes
      // directly but by 1440 - 1438 = 2 round the clock.
      diff = std::min(diff, 1440 - diff);
      best = std::min(best, diff);
    }
    EXPECT_LE(best, 1) << "column " << col << " of " << row;
    std::cout << "Moon event at column " << col << ": " << best << " min from Swiss Ephemeris\n";
  }
}

TEST(RiseTransitSet, MidnightSunShowsOnlyTheTransit) {
  Scene s;
  // At 75 degrees north the Sun stays above the horizon all day in June, so it has a transit but
  // neither rise nor set.
  Horizontal(s, 75.0, 10.0);
  const Page page = Draw(s);
  std::string row = page.RowText(6);
  // The row may end before the set column, and substr throws when it starts beyond the end, so the
  // text is padded first.
  row.resize(80, ' ');
  EXPECT_EQ(row.substr(kRiseCol, 5), "     ") << row;
  EXPECT_EQ(row.substr(kSetCol, 5), "     ") << row;
  EXPECT_NE(row.substr(kTransitCol, 5), "     ") << row;
}

TEST(RiseTransitSet, ObserverIsRestoredForTheEpoch) {
  Scene s;
  Horizontal(s, 51.4779, -0.0015);
  auto ctx = s.Context();
  ReduceForDisplay(ctx);
  // A copy of the observer as the reduction left it for the epoch, taken before the rows with
  // their rise and set times are drawn.
  const travo::reduce::ObserverGlobals before = s.observer;
  TableContext t = Tables(s);
  Page page;
  DrawEphemerisPage(t, page);
  // Compared exactly: an observer left at the time of some event would shift whatever is computed
  // next for the epoch.
  for (int j = 0; j < 3; ++j) EXPECT_EQ(before.offset[j], s.observer.offset[j]);
  EXPECT_EQ(before.localSiderealTime, s.observer.localSiderealTime);
}

TEST(HorizontalRow, SunAltitudeAndAzimuthAgreeWithSwissEphemeris) {
  Scene s;
  Horizontal(s, 51.4779, -0.0015);
  const Page page = Draw(s);
  const std::string row = page.RowText(6);
  const double az = std::atof(row.substr(11, 8).c_str());
  const double alt = std::atof(row.substr(20, 8).c_str());
  // The library keeps the site as global state, so it must be set before a call with
  // SEFLG_TOPOCTR.
  swe_set_topo(-0.0015, 51.4779, 0);
  double x[6];
  // The scene counts its epoch in TT days from J2000, which is JD 2451545.0, and this call takes
  // TT. The conversion to the horizon below takes UT, hence the plain 2460483.0 there.
  SweCalc(s.state.epoch + 2451545.0, SE_SUN,
          SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_NOGDEFL | SEFLG_TOPOCTR, x);
  double geopos[3] = {-0.0015, 51.4779, 0};
  double xin[3] = {x[0], x[1], 1}, xaz[3];
  // The library measures azimuth from the south through west, and the table is compared with it
  // unchanged, so it uses the same zero point. xaz[1] is the true altitude, without refraction.
  swe_azalt(2460483.0, SE_EQU2HOR, geopos, 0, 0, xin, xaz);
  EXPECT_NEAR(az, xaz[0], 0.0015) << row;
  EXPECT_NEAR(alt, xaz[1], 0.0015) << row;
  // At noon in June the Sun is high: Sun rows are yellow, elongation 0.
  EXPECT_NEAR(std::atof(row.substr(29, 7).c_str()), 0.0, 1e-9);
}

// --------------------------------------------------------- angular tables

// Hours (or degrees) of a sexagesimal text "HH MM SS.sss".
double Sexagesimal(const std::string& t) {
  // The sign is taken from the text as a whole, since a number read from "-00" would lose it: "-00
  // 30 00" gives -0.5.
  const double sign = t.find('-') != std::string::npos ? -1 : 1;
  std::string s = t;
  // With the signs blanked, the three parts are read as plain magnitudes and the sign is applied
  // to their sum.
  for (char& c : s)
    if (c == '+' || c == '-') c = ' ';
  // Parts that the text does not have stay 0, so degrees and minutes alone also work.
  double a = 0, b = 0, c = 0;
  std::sscanf(s.c_str(), "%lf %lf %lf", &a, &b, &c);
  return sign * (a + b / 60 + c / 3600);
}

TEST(EquatorialTable, MarsRowAgreesWithSwissEphemeris) {
  Scene s;
  BuildScene(s, 2460389.5);
  const Page page = Draw(s);
  const std::string row = page.RowText(7);  // Sun, Mars, (Earth is the centre), Moon
  ASSERT_EQ(row.substr(0, 4), "MARS") << row;
  double x[6];
  // Gravitational light deflection is switched off because the table's positions do not include
  // it.
  SweCalc(2460389.5, SE_MARS, SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_NOGDEFL | SEFLG_SPEED, x);
  // Right ascension is in hours: times 15 for degrees and times 3600 for arcseconds. The
  // declination below is in degrees already.
  EXPECT_NEAR(Sexagesimal(row.substr(11, 12)) * 15 * 3600, x[0] * 3600, 0.05) << row;
  EXPECT_NEAR(Sexagesimal(row.substr(26, 12)) * 3600, x[1] * 3600, 0.05) << row;
  // True distance: geometric, in AU.
  double g[6];
  // The flags ask for the geometric place, without light-time or aberration. The tolerance of 2e-8
  // AU is about 3 km.
  SweCalc(2460389.5, SE_MARS, SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_TRUEPOS | SEFLG_NOABERR |
                                  SEFLG_NOGDEFL | SEFLG_J2000 | SEFLG_NONUT, g);
  EXPECT_NEAR(std::atof(row.substr(41, 12).c_str()), g[2], 2e-8) << row;
  // Rates in arcseconds (of RA, not of great circle) per hour; the Swiss
  // Ephemeris gives degrees per day.
  EXPECT_NEAR(std::atof(row.substr(55, 7).c_str()), x[3] * 150, 0.05 + 0.005 * std::fabs(x[3] * 150));
  // One degree per day is 3600 / 24 = 150 arcseconds per hour. The tolerance has a fixed part for
  // the rounding and half a percent for the rate itself: at 100 arcseconds per hour it is 0.55.
  EXPECT_NEAR(std::atof(row.substr(63, 7).c_str()), x[4] * 150, 0.05 + 0.005 * std::fabs(x[4] * 150));
}

TEST(EquatorialTable, MoonRowIsInGmWithRatesInDegreesPerHour) {
  Scene s;
  BuildScene(s, 2460389.5);
  const Page page = Draw(s);
  const std::string row = page.RowText(8);
  ASSERT_EQ(row.substr(0, 4), "MOON") << row;
  EXPECT_EQ(row.substr(53, 2), "Gm") << row;
  // Between 0.35 and 0.41 Gm lies the whole range of the Moon's distance, from perigee to apogee.
  EXPECT_NEAR(std::atof(row.substr(41, 12).c_str()), 0.38, 0.03) << row;
  // On the page the degree sign is a single character, so that column positions hold; it becomes
  // two bytes in the file form below.
  EXPECT_EQ(row.substr(row.size() - 3), std::string(1, travo::reduce::kDegreeSign) + "/h") << row;
  const double rate = std::atof(row.substr(55, 7).c_str());
  EXPECT_GT(rate, 0.3);  // the Moon moves east by about half a degree per hour
  EXPECT_LT(rate, 0.8);
  // The file form of the same row spells the degree sign in UTF-8.
  const auto lines = travo::reduce::PageLines(page, 8, 8);
  EXPECT_NE(lines[0].find("\u00b0/h"), std::string::npos) << lines[0];
}

TEST(EquatorialTable, ListsAtMostTheRowsTheConsoleHolds) {
  Scene s;
  BuildScene(s, 2451545.0, 30, 1, 1, 60);
  // Bodies 0 to 50 are more than a console of 45 rows can list, so the table has to be cut.
  s.bodies.bodyCount = 50;
  for (int i = 4; i <= 50; ++i) {
    s.bodies.x[i] = 300 + i;
    // The name carries the index, so the last row tells exactly where the table stopped.
    s.bodies.name[i] = "AST" + std::to_string(i);
  }
  TableContext t = Tables(s);
  // The height is set in the context and not in the scene, so Draw must be given this context.
  t.consoleRows = 45;
  const Page page = Draw(s, &t);
  // Bodies 0..36 less the Earth: rows 6..41, then the status line.
  EXPECT_EQ(page.RowText(41).substr(0, 5), "AST36");
  EXPECT_NE(page.RowText(42).find("jumped in"), std::string::npos);
  EXPECT_EQ(page.LastRow(), 42);
}

TEST(RectangularTable, MoonRowInGmAndPlanetsInAu) {
  Scene s;
  BuildScene(s, 2455363.5);
  s.options.orthogonal = true;
  const Page page = Draw(s);
  const std::string head = page.RowText(5);
  EXPECT_EQ(head, "Body       " + std::string("     X (AU)         Y (AU)         Z (AU)         R (AU)"));
  const std::string moon = page.RowText(8);
  ASSERT_EQ(moon.substr(0, 4), "MOON");
  EXPECT_EQ(moon.substr(moon.size() - 2), "Gm");
  const double r = std::atof(moon.substr(55, 15).c_str());
  // The R column is checked against the reduced distance of the Moon, which like the row is in Gm.
  EXPECT_NEAR(r, s.display.distance[kMoon], 1e-4);
  const std::string mars = page.RowText(7);
  // The table is centred on the Earth, so the expected distance is that between the reduced places
  // of Mars and the Earth, converted from Gm to AU.
  const double px = s.display.x[kMars] - s.display.x[kEarth], py = s.display.y[kMars] - s.display.y[kEarth],
               pz = s.display.z[kMars] - s.display.z[kEarth];
  EXPECT_NEAR(std::atof(mars.substr(55, 15).c_str()), std::hypot(px, py, pz) / kGmPerAu, 1e-9);
  // Velocities: km/s for the Moon (about 1 km/s about the Earth).
  s.options.showVelocity = true;
  // The page has to be drawn again, since it holds finished text and does not follow the options.
  const Page v = Draw(s);
  EXPECT_NE(v.RowText(5).find("Vx (Gm/d)"), std::string::npos);
  const std::string vm = v.RowText(8);
  // The title of the column says Gm/d, but the Moon's row has a unit of its own at the end.
  EXPECT_EQ(vm.substr(vm.size() - 4), "km/s");
  const double vx = std::atof(vm.substr(10, 15).c_str()), vy = std::atof(vm.substr(25, 15).c_str()),
               vz = std::atof(vm.substr(40, 15).c_str());
  // The three components together give the Moon's speed, which stays within 0.1 of 1 km/s all
  // along its orbit.
  EXPECT_NEAR(std::sqrt(vx * vx + vy * vy + vz * vz), 1.0, 0.1);
}

// ---------------------------------------------------------------- header

TEST(FrameHeader, TextsForTheCommonSettings) {
  // One setting of the options and the header it must produce. The function changes a freshly
  // built scene, so a case states just what differs from the defaults, and no case inherits from
  // the one before.
  struct Case {
    void (*set)(Scene&);
    const char* row1;
    const char* row2;
    const char* status;
  };
  const Case cases[] = {
      {[](Scene&) {}, "    Geocentric    Angular  Equatorial Coordinates",
       "True Equinox of Date  (Corrected for Aberr. & L-time)", " - Apparent Coordinates -"},
      {[](Scene& s) {
         s.options.precession = s.options.nutation = s.options.aberration = false;
       },
       "    Geocentric    Angular  Equatorial Coordinates",
       "Mean Equinox of J2000 (Corrected for Light-time)", "- Astrometric Coordinates -"},
      {[](Scene& s) {
         s.options.geocentric = false;
         s.state.centreIndex = 0;
         s.options.orthogonal = true;
         s.options.ecliptic = true;
         s.options.lightTime = s.options.aberration = false;
       },
       "    Heliocentric Orthogonal  Ecliptic  Coordinates",
       "True Equinox of Date  (Geometric Positions)", "  - Moon is Geocentric -"},
      {[](Scene& s) {
         s.options.planetocentric = true;
         s.state.centreIndex = kMars;
         s.options.refEquinoxYear = 1950;
         s.options.nutation = false;
       },
       "    MARS Centric   Angular  Equatorial Coordinates",
       "Mean Equinox of  1950 (Corrected for Aberr. & L-time)", "  - Moon is Geocentric -"},
  };
  for (const Case& c : cases) {
    Scene s;
    BuildScene(s, 2451545.0);
    c.set(s);
    TableContext t = Tables(s);
    Page page;
    // No reduction is run here: the header is made from the options, the state and the names
    // alone.
    const auto texts = DrawFrameHeader(t, page);
    EXPECT_EQ(page.RowText(1), c.row1);
    EXPECT_EQ(page.RowText(2), c.row2);
    EXPECT_EQ(page.RowText(3).substr(0, 5), "DE421");
    // The search covers columns 13 to 39 and must succeed at 0, so the text has to begin exactly
    // at column 13.
    EXPECT_EQ(page.RowText(3).substr(12, 27).find(c.status), 0u) << page.RowText(3);
    // The two returned texts joined together make up row 2. The trailing blanks are padding and
    // are dropped before the comparison.
    std::string kept = texts.equinox + texts.corrections;
    while (!kept.empty() && kept.back() == ' ') kept.pop_back();
    EXPECT_EQ(kept, c.row2);  // the texts the file output reuses
  }
}

TEST(FrameHeader, TopocentricShowsTheSite) {
  Scene s;
  BuildScene(s, 2451545.0);
  s.options.topocentric = true;
  s.state.siteLatitude = 51.4779 * M_PI / 180;
  s.state.siteLongitude = -0.0015 * M_PI / 180;
  // 46 m in Gm.
  s.state.siteHeight = 46e-9;
  s.state.siteName = "Greenwich";
  TableContext t = Tables(s);
  // The header shows the name without its extension, as MYSTATE.
  t.stateFileName = "MYSTATE.SLF";
  Page page;
  DrawFrameHeader(t, page);
  const std::string deg(1, travo::reduce::kDegreeSign);
  // The signs of the coordinates turn into letters: a longitude of -0.0015 degrees appears as
  // 0.002 W after rounding to three decimals.
  EXPECT_EQ(page.RowText(3), "DE421    Lat = 51.478" + deg + "N   Lon =   0.002" + deg +
                                 "W     MYSTATE");  // the file name ends at column 53
  EXPECT_EQ(page.RowText(4), "         Alt =    46 m     Greenwich");
  EXPECT_EQ(page.RowText(1), "    Topocentric   Angular  Equatorial Coordinates");
}

// ------------------------------------------------------------ time block

TEST(TimeBlock, TerrestrialTimeAndUniversalTime) {
  Scene s;
  BuildScene(s, 2451545.0);
  s.state.tabStep = 1;
  Page page = Draw(s);
  // Without a Delta T to apply, the block shows the epoch itself and calls it TT.
  EXPECT_EQ(page.RowText(1).substr(54), "TT:  2000/01/01: 12:00:00.00  Step=   1.000d");
  EXPECT_EQ(page.RowText(2).substr(54), "JD:  2451545.0000000  Sat");

  s.deltaT.mode = DeltaTMode::kFixed;
  // With Delta T fixed at 64 s the clock shows UT: 12:00:00 less 64 s is 11:58:56. The Julian day
  // falls by 64 / 86400 = 0.0007407 to 2451544.9992593.
  s.deltaT.a = 64.0;
  s.state.tabStep = 0.25;
  page = Draw(s);
  // A step below one day is shown with five decimals instead of three.
  EXPECT_EQ(page.RowText(1).substr(54), "UT:  2000/01/01: 11:58:56.00  Step= 0.25000d");
  const std::string row2 = page.RowText(2).substr(54);
  EXPECT_EQ(row2.substr(0, 34), "JD:  2451544.9992593  Sat    GST: ");
  // GST 18h 41m 50.5s at 2000 January 1.5 UT less 64 s.
  const double gst = eraGst94(2451545.0, -64.0 / 86400) * 12 / M_PI;
  double h = 0, m = 0, sec = 0;
  ASSERT_EQ(std::sscanf(row2.substr(34, 10).c_str(), "%lf:%lf:%lf", &h, &m, &sec), 3) << row2;
  const double shown = h + m / 60 + sec / 3600;
  // The text has tenths of a second, so a quarter of a second leaves room for its rounding.
  EXPECT_NEAR(shown, gst, 0.25 / 3600);
  EXPECT_EQ(page.RowText(3).substr(54), "DeltaT =      64.0 s");

  // Horizontal output shows the site's zone time: the nearest whole hour of
  // the longitude (-105 deg: 7 hours behind UT).
  s.options.horizontal = s.options.topocentric = true;
  // -105 / 15 = -7 hours, so 11:58:56 UT becomes 04:58:56. The sidereal time changes along with it
  // from Greenwich to local.
  s.state.siteLongitude = -105 * M_PI / 180;
  page = Draw(s);
  EXPECT_EQ(page.RowText(1).substr(54, 28), "LT:  2000/01/01: 04:58:56.00");
  EXPECT_NE(page.RowText(2).find("    LST: "), std::string::npos);
}

TEST(TimeBlock, StatusLineOfTheLastLeg) {
  Scene s;
  BuildScene(s, 2451545.0);
  TableContext t = Tables(s);
  t.legSeconds = 3.24;
  t.legDays = 30;
  Page page = Draw(s, &t);
  // The status text starts at column 23 of the table's last row.
  EXPECT_EQ(page.RowText(page.LastRow()).substr(22), "   30 d jumped in 3.2s");
  t.legSeconds = 750;
  t.legDays = 3652.5;
  page = Draw(s, &t);
  // 750 s are 12.50 minutes, and 3652.5 days are 10.0 years of 365.25 days.
  EXPECT_EQ(page.RowText(page.LastRow()).substr(22), "  10.0 y jumped in 12.50 min");
}

// ------------------------------------------------- magnitudes and phases

TEST(MagnitudeAndPhase, SunAtOneAu) {
  // Positions are in Gm. The Sun is both the body and the light source here, one AU from the
  // centre.
  const double sun[3] = {0, 0, 0}, centre[3] = {kGmPerAu, 0, 0};
  const travo::Real obs[3] = {0, 0, 0};
  const auto mp = travo::reduce::MagnitudeAndPhase(0, sun, centre, sun, 0, 0, false, kGmPerAu,
                                                   false, obs);
  EXPECT_NEAR(mp.magnitude, -26.86, 1e-12);
  // The Sun counts as fully lit; it has no phase.
  EXPECT_EQ(mp.fraction, 1);
}

TEST(MagnitudeAndPhase, CometUsesItsOwnSlopeAndElongationIsSigned) {
  const double sun[3] = {0, 0, 0}, earth[3] = {kGmPerAu, 0, 0};
  // r = sqrt 5 AU, delta = 2 AU. Seen from the Earth the Sun is at longitude
  // 180 deg and this body at 90 deg: 90 deg west of the Sun.
  const double comet[3] = {kGmPerAu, 2 * kGmPerAu, 0};
  const travo::Real obs[3] = {0, 0, 0};
  const auto mp = travo::reduce::MagnitudeAndPhase(20, comet, earth, sun, 6.0, 12.5, true,
                                                   kGmPerAu, false, obs);
  // A comet's magnitude is H + 5 log delta + slope * log r, with the distances in AU: 6 + 1.505 +
  // 4.369 = 11.874.
  EXPECT_NEAR(mp.magnitude, 6.0 + 5 * std::log10(2.0) + 12.5 * std::log10(std::sqrt(5.0)), 1e-9);
  EXPECT_NEAR(mp.elongation, -90.0, 1e-9);
  // The mirrored case: 270 - 180 = +90 degrees, so a body east of the Sun has a positive
  // elongation.
  const double east[3] = {kGmPerAu, -2 * kGmPerAu, 0};  // longitude 270 deg
  EXPECT_NEAR(travo::reduce::MagnitudeAndPhase(20, east, earth, sun, 6, 12.5, true, kGmPerAu,
                                               false, obs)
                  .elongation,
              90.0, 1e-9);
}

TEST(MagnitudeAndPhase, AsteroidAtOpposition) {
  // At opposition k = 1, so m = H + 5 log10(r delta / AU^2).
  const double sun[3] = {0, 0, 0}, earth[3] = {kGmPerAu, 0, 0}, body[3] = {3 * kGmPerAu, 0, 0};
  const travo::Real obs[3] = {0, 0, 0};
  const auto mp = travo::reduce::MagnitudeAndPhase(20, body, earth, sun, 3.34, 0, false, kGmPerAu,
                                                   false, obs);
  // Sun, Earth and body are in one line, so the phase angle is 0 and the whole lit side faces the
  // Earth.
  EXPECT_NEAR(mp.fraction, 1.0, 1e-12);
  EXPECT_NEAR(mp.elongation, 180.0, 1e-6);
  // 4.46e-5 stands for 1/AU^2 (4.4684e-5): 0.01 mag of difference.
  EXPECT_NEAR(mp.magnitude, 3.34 + 5 * std::log10(3.0 * 2.0), 0.02);
}

TEST(MagnitudeAndPhase, SatelliteInTheEarthsShadowIs99_9) {
  const double sun[3] = {0, 0, 0}, earth[3] = {kGmPerAu, 0, 0};
  const double behind[3] = {kGmPerAu + 0.010, 0, 0};  // 10000 km beyond the Earth, anti-Sun
  // As far from the Earth as the other position but to the side of it, so still in sunlight.
  const double beside[3] = {kGmPerAu, 0.010, 0};
  const travo::Real obs[3] = {0, 0, 0};
  // 99.9 is a marker for an unlit satellite, not a computed magnitude, so it is compared exactly.
  // The flag before obs is on in both calls here and off in the tests above.
  EXPECT_EQ(travo::reduce::MagnitudeAndPhase(20, behind, earth, sun, 5, 0, false, kGmPerAu, true, obs)
                .magnitude,
            99.9);
  // In sunlight the ordinary formula applies and gives a real magnitude, well below the marker.
  EXPECT_LT(travo::reduce::MagnitudeAndPhase(20, beside, earth, sun, 5, 0, false, kGmPerAu, true, obs)
                .magnitude,
            99.9);
}

}  // namespace

namespace {

// ------------------------------------------------------ ecliptic and colours

TEST(EclipticTable, MarsLongitudeAndLatitudeOfDateAgreeWithSwissEphemeris) {
  Scene s;
  BuildScene(s, 2455363.5);
  s.options.ecliptic = true;
  const Page page = Draw(s);
  EXPECT_NE(page.RowText(5).find("  long "), std::string::npos);
  const std::string row = page.RowText(7);
  ASSERT_EQ(row.substr(0, 4), "MARS") << row;
  double x[6];
  // Without SEFLG_EQUATORIAL the library returns ecliptic longitude and latitude.
  SweCalc(2455363.5, SE_MARS, SEFLG_SWIEPH | SEFLG_NOGDEFL, x);  // ecliptic of date, apparent
  // Longitude is shown in degrees, unlike right ascension, so there is no factor of 15.
  EXPECT_NEAR(Sexagesimal(row.substr(11, 12)) * 3600, x[0] * 3600, 0.05) << row;
  EXPECT_NEAR(Sexagesimal(row.substr(26, 12)) * 3600, x[1] * 3600, 0.05) << row;
}

TEST(EquatorialTable, DecimalUnitsGiveDegreesAndGm) {
  Scene s;
  BuildScene(s, 2455363.5);
  s.options.decimalUnits = true;
  s.options.distanceInGm = true;
  const Page page = Draw(s);
  EXPECT_NE(page.RowText(5).find("(Gm)"), std::string::npos);
  const std::string row = page.RowText(7);
  double x[6];
  SweCalc(2455363.5, SE_MARS, SEFLG_SWIEPH | SEFLG_EQUATORIAL | SEFLG_NOGDEFL, x);
  // In decimal units right ascension too is in degrees, so the number is compared with the
  // library's directly.
  EXPECT_NEAR(std::atof(row.substr(11, 13).c_str()), x[0], 0.05 / 3600) << row;
  EXPECT_NEAR(std::atof(row.substr(26, 13).c_str()), x[1], 0.05 / 3600) << row;
  // The distance of Mars is now in Gm like the reduced one, with no conversion to AU.
  EXPECT_NEAR(std::atof(row.substr(41, 12).c_str()), s.display.distance[kMars], 1e-6) << row;
}

TEST(TableColours, NamesAndValuesByKindOfBody) {
  Scene s;
  BuildScene(s, 2455363.5, 30, 1, 1, 12);
  // Both counts are the highest index in use, as the Sun is body 0: the major bodies are 0 to 3,
  // and 4 and 5 are minor.
  s.bodies.bodyCount = 5;
  s.bodies.majorCount = 3;
  for (int i = 4; i <= 5; ++i) {
    s.bodies.x[i] = 400 + i;
    s.bodies.name[i] = "ROCK" + std::to_string(i);
  }
  s.options.bodyShown[kMars] = kOff;     // hidden: brown
  s.bodies.perturberExcluded[kMars] = 1;  // excluded perturber: name on black
  travo::platform::Console console(travo::platform::MakeHeadlessBackend());
  console.Resize(99, 35);
  const Page page = Draw(s);
  travo::reduce::PaintPage(console, page);
  // Sun: a major body, light green on blue, values yellow.
  EXPECT_EQ(console.At(6, 1).fg, travo::reduce::kLightGreen);
  EXPECT_EQ(console.At(6, 1).bg, travo::reduce::kBlue);
  EXPECT_EQ(console.At(6, 14).fg, travo::reduce::kYellow);
  // Mars: hidden and excluded.
  EXPECT_EQ(console.At(7, 1).fg, travo::reduce::kBrown);
  EXPECT_EQ(console.At(7, 1).bg, travo::reduce::kBlack);
  EXPECT_EQ(console.At(7, 14).fg, travo::reduce::kBrown);
  // A minor body: light cyan on green.
  EXPECT_EQ(console.RowText(9).substr(0, 5), "ROCK4");
  EXPECT_EQ(console.At(9, 1).fg, travo::reduce::kLightCyan);
  EXPECT_EQ(console.At(9, 1).bg, travo::reduce::kGreen);
  // Header rows white on red, time block yellow on green.
  EXPECT_EQ(console.At(1, 5).fg, travo::reduce::kWhite);
  EXPECT_EQ(console.At(1, 5).bg, travo::reduce::kRed);
  EXPECT_EQ(console.At(1, 60).bg, travo::reduce::kGreen);
}

TEST(TableColours, DrawingTwiceLeavesNothingOfTheLongerTable) {
  Scene s;
  BuildScene(s, 2455363.5);
  travo::platform::Console console(travo::platform::MakeHeadlessBackend());
  console.Resize(99, 26);
  auto ctx = s.Context();
  // One reduction serves both drawings, because they differ in layout and not in positions.
  ReduceForDisplay(ctx);
  s.options.orthogonal = true;
  // The context is built once. It refers to the scene's options, so the change of layout below
  // reaches the second drawing.
  TableContext t = Tables(s);
  travo::reduce::DrawEphemerisTables(console, t);
  EXPECT_NE(console.RowText(8).find(" Gm"), std::string::npos);
  s.options.orthogonal = false;
  const auto texts = travo::reduce::DrawEphemerisTables(console, t);
  EXPECT_EQ(texts.layout, "  Angular  ");
  // The angular Moon row is shorter than the rectangular one: no remains.
  const std::string moon = console.RowText(8).substr(0, 74);
  // In the angular row the unit follows the distance without a gap. A "Gm" with blanks on both
  // sides would be left over from the rectangular row.
  EXPECT_EQ(moon.find(" Gm "), std::string::npos) << moon;
  // Beyond the shorter text the row still has the table's background, so the rest was painted over
  // and not skipped.
  EXPECT_EQ(console.At(8, 74).bg, travo::reduce::kBlue);
}

// ------------------------------------------- other centres and satellites

TEST(Centres, FixedPointPseudoBodyAsCentre) {
  Scene s;
  BuildScene(s, 2455363.5);
  s.options.planetocentric = true;
  // With these corrections off, the table stays in the J2000 frame with geometric places and can
  // be compared with s.j2000 directly.
  s.options.precession = s.options.nutation = false;
  s.options.aberration = s.options.lightTime = false;
  // The slot after the last body serves as a centre without being listed as a body.
  const int fixed = s.bodies.bodyCount + 1;
  s.state.centreIndex = fixed;
  s.bodies.name[fixed] = "Baryc";  // the origin of the integration
  const Page page = Draw(s);
  EXPECT_EQ(page.RowText(1).substr(4, 12), "BarycCentric");
  // The Sun's distance from the barycentre is a few solar radii at most.
  const std::string sun = page.RowText(6);
  ASSERT_EQ(sun.substr(0, 3), "SUN");
  // The integration's origin is the centre, so the distance is just the length of the Sun's own
  // position vector.
  const double d = std::hypot(s.j2000[kSun][0], s.j2000[kSun][1], s.j2000[kSun][2]) / kGmPerAu;
  EXPECT_NEAR(std::atof(sun.substr(41, 12).c_str()), d, 2e-8) << sun;
  EXPECT_LT(d, 0.02);
}

TEST(Centres, SatelliteModeRefersMinorBodiesToTheEarth) {
  Scene s;
  BuildScene(s, 2455363.5, 0.5, 1.0 / 64, 1, 12);
  s.state.satelliteMode = kOn;
  s.bodies.bodyCount = 4;
  s.bodies.majorCount = 3;
  // A satellite 7000 km from the Earth's centre, held relative to the Earth.
  s.bodies.x[4] = 0.007;
  s.bodies.y[4] = 0;
  s.bodies.z[4] = 0;
  // 1 km/s is 86400 km, or 0.0864 Gm, per day, so 7.5 km/s is 0.648 Gm per day. Times the step
  // size it becomes the movement per step, the form in which the bodies keep their velocities.
  s.bodies.vy[4] = 7.5 * 0.0864 * s.state.stepSize;  // 7.5 km/s
  s.bodies.name[4] = "SAT";
  s.options.geocentric = false;  // even heliocentric output keeps it geocentric
  s.state.centreIndex = 0;
  s.options.aberration = s.options.lightTime = false;
  const Page page = Draw(s);
  // The position is already relative to the Earth. If it were taken from the chosen centre, the
  // Sun, the distance would come out near 150 Gm.
  EXPECT_NEAR(s.display.distance[4], 0.007, 1e-12);
  std::string row;
  for (int r = 6; r < 12; ++r)
    if (page.RowText(r).substr(0, 3) == "SAT") row = page.RowText(r);
  ASSERT_FALSE(row.empty());
  EXPECT_EQ(row.substr(53, 2), "Gm") << row;
  EXPECT_NEAR(std::atof(row.substr(41, 12).c_str()), 0.007, 1e-8) << row;
  // Sexagesimal seconds to 0.1 s in satellite mode.
  EXPECT_EQ(row[19], '.') << row;
  // The field starts at index 11, so "HH MM SS.s" ends at index 20 and leaves the places of the
  // next two decimals blank.
  EXPECT_EQ(row.substr(21, 2), "  ") << row;
}

// ---------------------------------------------------------------- stars

// Annual aberration: a star 90 degrees from the Earth's motion is displaced
// towards the apex by v/c (about 20.5").
TEST(StarAberration, ShiftsTowardsTheApexByVOverC) {
  Scene s;
  BuildScene(s, 2455363.5);
  // Precession and nutation would turn the star away from the axes in which the velocity is given.
  // Aberration stays on, as it is what the test measures.
  s.options.precession = s.options.nutation = false;
  // Elements 0 to 2 of a j2000 entry are the position and 3 to 5 the velocity.
  const double* v = &s.j2000[kEarth][3];
  const double speed = std::hypot(v[0], v[1], v[2]);
  // A direction perpendicular to the velocity.
  double u[3] = {v[1], -v[0], 0};
  const double n = std::hypot(u[0], u[1], u[2]);
  // Star directions are unit vectors, so the constructed one is brought to length 1.
  for (double& c : u) c /= n;
  double x[1] = {u[0]}, y[1] = {u[1]}, z[1] = {u[2]};
  const int32_t selected[1] = {0};
  // The stars are reduced in place: the struct points to these arrays, and x, y and z hold the
  // displaced direction after the call. They must stay alive until then.
  travo::reduce::StarVectors stars{x, y, z, selected, 1};
  auto ctx = s.Context();
  ctx.stars = &stars;
  ReduceForDisplay(ctx);
  // The component along the Earth's motion. It was 0 for the perpendicular star, so it is now the
  // sine of the shift towards the apex.
  const double dot = x[0] * v[0] / speed + y[0] * v[1] / speed + z[0] * v[2] / speed;
  // For light arriving at right angles the shift is atan(v / c); both speeds are in the same
  // units.
  const double expected = std::atan(speed / static_cast<double>(s.state.lightSpeed));
  EXPECT_NEAR(std::asin(dot) * kArcsecPerRad, expected * kArcsecPerRad, 0.01);
  EXPECT_NEAR(std::hypot(x[0], y[0], z[0]), 1.0, 1e-15);
  // The bounds hold the expected value itself to the known constant, so that a wrong velocity
  // cannot agree with itself.
  EXPECT_GT(expected * kArcsecPerRad, 19.5);
  EXPECT_LT(expected * kArcsecPerRad, 21.5);
}

}  // namespace

// The status line of the last leg fits its field however long the leg: the
// screen's unit while five digits hold it, then years, then thousands of years.
TEST(LegStatusLine, UnitsThatFit) {
  // A leg in days, the screen's unit with its number per day, the computing time and the text
  // expected. 2 days at 24 per day are 48 h; 4467732 / 365.25 = 12232 years are 12.2 ky. The time
  // matters too: 36525 days stay in days with 0.5 s but become 100.0 y with 135 s, where the
  // seconds turn into minutes. Whole seconds are shown without a decimal.
  struct Case {
    double days, unitsPerDay;
    const char* unit;
    double seconds;
    bool stopped;
    const char* text;
  } cases[] = {
      {3, 1, "d", 0.2, false, "    3 d jumped in 0.2s"},
      {36525, 1, "d", 0.5, false, "36525 d jumped in 0.5s"},
      {4467732, 1, "d", 111.4, false, "  12.2 ky jumped in 111.4s"},
      {146100, 1, "d", 12, false, " 400.0 y jumped in 12s"},
      {4467732, 1, "d", 135, false, "  12.2 ky jumped in  2.25 min"},
      {36525, 1, "d", 135, false, " 100.0 y jumped in  2.25 min"},
      {3652500, 1, "d", 90000, false, "  10.0 ky jumped in 25.00 h"},
      {2, 24, "h", 1, false, "   48 h jumped in 1s"},
      {123450, 1, "d", 2.8, true, " 338.0 y jumped in 2.8s, stopped here (Esc)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(travo::reduce::LegStatus(c.days, c.unitsPerDay, c.unit, c.seconds, c.stopped), c.text)
        << c.days << " d in " << c.seconds << " s";
}
