// The Earth's rotation and figure: sidereal time against ERFA and the Swiss
// Ephemeris, the ellipsoid's radius and geodetic coordinates against ERFA.
#include <erfa.h>
#include <gtest/gtest.h>
#include <swephexp.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/math_helpers.h"
#include "frame/epoch_frame.h"
#include "frame/geodesy.h"
#include "frame/precession_table.h"
#include "frame/sidereal_time.h"

namespace travo::frame {
namespace {

// --------------------------------------------------------------- sidereal

TEST(SiderealTime, AtJ2000IsTheConstantTerm) {
  EXPECT_NEAR(static_cast<double>(SiderealTime(0, 0)),
              280.46061837 * M_PI / 180, 1e-15);
}

TEST(SiderealTime, MatchesErfaGmst82AndGst94) {
  // Within 1850-2050 the 1982 expression (1900, 1950, 2010, 2025, 2065 ...).
  const double days[] = {0.0, -18262.5, 3652.25, 9131.37, 17000.8125, -36525.0, -54700.3};
  for (double d : days) {
    const double gmst = eraGmst82(2451545.0, d);
    const double lon = 0.3;
    const double ours = static_cast<double>(SiderealTime(d, lon));
    // The published coefficients of the two forms of the 1982 expression
    // differ in their last digits: a drift below 1e-13 rad per day
    // (0.001" after 200 years).
    EXPECT_NEAR(std::remainder(ours - lon - gmst, 2 * M_PI), 0.0, 1e-10 + 1e-13 * std::fabs(d))
        << "d = " << d;
    EXPECT_GE(ours, 0.0);
    EXPECT_LT(ours, 2 * M_PI);

    // Apparent: our equation of the equinoxes is the single-term nutation,
    // so agreement is bounded by the neglected terms (mostly the 0.5-year
    // term, 1.3" in longitude).
    EpochFrame f;
    PrecessionTable table;
    InitEpochFrame(f);
    UpdateEpochRotation(d, NutationModel::kSingleTerm, table, f);
    const double gst = eraGst94(2451545.0, d);
    const double apparent = static_cast<double>(SiderealTime(d, 0) + f.eqEquinoxes);
    EXPECT_NEAR(std::remainder(apparent - gst, 2 * M_PI) * static_cast<double>(travo::kArcsecPerRad), 0.0, 1.6) << "d = " << d;
  }
}

TEST(SiderealTime, MeanSolarTimeOverTheMillenniaAsTheSwissEphemeris) {
  // Before 1800 and after 2100 the Swiss Ephemeris takes the mean sidereal
  // time from the mean Sun at TT; its own Delta-T gives TT. Between, the two
  // forms are blended.
  swe_set_ephe_path(const_cast<char*>("/usr/share/libswe/ephe"));
  double worst = 0;
  for (double year = -3000; year <= 3000; year += 37.3) {
    const double jdUT = 2451545.0 + (year - 2000) * 365.25 + 0.123;
    const double deltaT = swe_deltat_ex(jdUT, SEFLG_SWIEPH, nullptr);
    double nut[6];
    char err[AS_MAXCH];
    swe_calc(jdUT + deltaT, SE_ECL_NUT, SEFLG_SWIEPH, nut, err);
    const double theirs = swe_sidtime0(jdUT, nut[1], 0) * 15 * M_PI / 180;
    const double ours = static_cast<double>(SiderealTime(jdUT - 2451545.0, 0, deltaT));
    const double seconds = std::remainder(ours - theirs, 2 * M_PI) * 86400 / (2 * M_PI);
    worst = std::max(worst, std::fabs(seconds));
    // Before 1850 within 0.04 s (0.01 s before 1800); after 2050 the library's
    // long-term form runs 0.34 s ahead of ours, which meets the 1982
    // expression at 2050 (0.34 s is 5", 160 m on the equator).
    EXPECT_LT(std::fabs(seconds), year < 1800 ? 0.015 : year < 1850 ? 0.04 : 0.35) << year;
  }
  RecordProperty("worst_seconds_-3000_3000", std::to_string(worst));
  // The mean Sun at TT: a Delta-T of a day turns the sky by the Sun's mean
  // motion, 0.9856 deg, against the same UT (-1000).
  const double d = -1000.5 * 365.25;
  const double shift = static_cast<double>(SiderealTime(d, 0, 1.0) -
                                           SiderealTime(d, 0, 0.0));
  EXPECT_NEAR(std::remainder(shift, 2 * M_PI) * 180 / M_PI, 0.98565, 0.0001);
  // Inside 1850-2050 Delta-T leaves the 1982 expression alone.
  EXPECT_EQ(SiderealTime(1234.5, 0, 0.001), SiderealTime(1234.5, 0, 0));
}

// --------------------------------------------------------------- geodesy

TEST(Geodesy, PointsOnTheEllipsoidAsErfa) {
  const double a = kEarthEquatorialRadius, f = 1 - std::sqrt(1 - kEarthEccentricitySquared);
  for (double latDeg : {-89.0, -60.0, -33.3, 0.0, 12.5, 45.0, 51.48, 78.9}) {
    for (double lonDeg : {-179.5, -75.0, 0.0, 30.25, 150.0}) {
      double p[3];
      ASSERT_EQ(eraGd2gce(a, f, lonDeg * M_PI / 180, latDeg * M_PI / 180, 0, p), 0);
      // The same point in a frame turned by the sidereal time: longitudes
      // come back Earth-fixed.
      const double gast = 1.234;
      const double q[3] = {p[0] * std::cos(gast) - p[1] * std::sin(gast),
                           p[0] * std::sin(gast) + p[1] * std::cos(gast), p[2]};
      double lon = 0, lat = 0;
      GeodeticFromGeocentric(q, gast, &lon, &lat);
      EXPECT_NEAR(lat, latDeg, 2e-7) << latDeg;  // the factor 1/(1-e^2) has 10 digits
      EXPECT_NEAR(std::remainder(lon - lonDeg, 360.0), 0.0, 1e-9) << lonDeg;
      EXPECT_GT(lon, -180.0);
      EXPECT_LE(lon, 180.0);
      // The radius series at the point's geocentric latitude: within a metre.
      const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      const double phiGeocentric = std::atan2(p[2], std::hypot(p[0], p[1]));
      EXPECT_NEAR(EarthRadiusAt(phiGeocentric) * 1e9, r * 1e9, 1.0) << latDeg;
    }
  }
}

TEST(GreenwichApparentSiderealTime, MeanTimePlusEquationOfEquinoxesInOneTurn) {
  for (double d : {-54700.3, 0.0, 9131.37}) {
    for (double eqeq : {0.0, 1e-5, -1e-5, 7.0}) {
      const double g = GreenwichApparentSiderealTime(d, eqeq, 0.001);
      EXPECT_GE(g, 0.0);
      EXPECT_LT(g, 2 * M_PI);
      const double mean = static_cast<double>(SiderealTime(d, 0, 0.001));
      EXPECT_NEAR(std::remainder(g - mean - eqeq, 2 * M_PI), 0.0, 1e-12) << d << " " << eqeq;
    }
  }
}

}  // namespace
}  // namespace travo::frame
