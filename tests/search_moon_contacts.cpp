// Contacts of the Moon's eclipses and occultations on the Swiss Ephemeris
// (JPL DE431): first and last contact anywhere on the Earth against
// swe_sol_eclipse_when_glob and swe_lun_occult_when_glob, and seen from a
// site against swe_sol_eclipse_when_loc. The positions are the Swiss
// Ephemeris' own (light-time corrected, referred to the true equator of the
// event's date); the site comes from ERFA (geodetic to geocentric, the
// Greenwich apparent sidereal time). The oracle's times are UT; they are
// compared in TT with its own Delta-T.
#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "e2e/search_oracle.h"
#include "search/moon_contacts.h"

namespace travo::search {
namespace {

constexpr double kJd2000 = 2451545.0;
constexpr double kAuGm = 149.597870700;
constexpr int kMoon = 10, kFar = 1;

struct Oracle {
  double first = 0, last = 0;  // JD TT
};

double DeltaTDays(double jdUt) {
  char err[AS_MAXCH];
  return swe_deltat_ex(jdUt, SEFLG_SWIEPH, err);
}

struct ContactCase {
  const char* what;
  int kind;          // 0 solar eclipse, 1 occultation of a planet, 2 of a star, 3 solar eclipse at a site
  double startJd;    // UT, the oracle searches forwards from here
  int planet;        // kind 1
  const char* star;  // kind 2
  double lon, lat, height;  // kind 3: degrees east, degrees, m
  double farRadius;  // Gm (the program's radii)
};

Oracle OracleContacts(const ContactCase& c, double* maxJd) {
  static char path[] = "/usr/share/libswe/ephe";
  swe_set_ephe_path(path);
  double tret[10] = {0}, attr[20] = {0};
  char err[AS_MAXCH] = {0};
  Oracle o;
  int got = 0;
  if (c.kind == 0) {
    got = swe_sol_eclipse_when_glob(c.startJd, SEFLG_SWIEPH, 0, tret, 0, err);
    o.first = tret[2], o.last = tret[3];
  } else if (c.kind == 1 || c.kind == 2) {
    char star[64] = {0};
    if (c.star) std::strncpy(star, c.star, sizeof star - 1);
    got = swe_lun_occult_when_glob(c.startJd, c.kind == 1 ? c.planet : -1, c.kind == 2 ? star : nullptr,
                                   SEFLG_SWIEPH, 0, tret, 0, err);
    o.first = tret[2], o.last = tret[3];
  } else {
    double geopos[3] = {c.lon, c.lat, c.height};
    got = swe_sol_eclipse_when_loc(c.startJd, SEFLG_SWIEPH, geopos, tret, attr, 0, err);
    o.first = tret[1], o.last = tret[4];
  }
  EXPECT_GT(got, 0) << c.what << ": " << err;
  *maxJd = tret[0] + DeltaTDays(tret[0]);
  o.first += DeltaTDays(o.first);
  o.last += DeltaTDays(o.last);
  return o;
}

class MoonContactCases : public ::testing::TestWithParam<ContactCase> {};

TEST_P(MoonContactCases, FirstAndLastContactAsTheSwissEphemerisHasThem) {
  const ContactCase& c = GetParam();
  double maxJd = 0;
  const Oracle want = OracleContacts(c, &maxJd);
  const oracle::Frame frame = oracle::FrameOfDate(maxJd);

  double starDirection[3] = {0, 0, 0};
  if (c.kind == 2) {
    char star[64] = {0}, err[AS_MAXCH] = {0};
    std::strncpy(star, c.star, sizeof star - 1);
    double x[6];
    ASSERT_GE(swe_fixstar2(star, maxJd,
                           SEFLG_SWIEPH | SEFLG_J2000 | SEFLG_EQUATORIAL | SEFLG_XYZ | SEFLG_NOABERR |
                               SEFLG_NOGDEFL | SEFLG_ICRS,
                           x, err),
              0)
        << err;
    frame.Apply(x, starDirection);
    const double n = oracle::Norm(starDirection);
    for (double& v : starDirection) v /= n;
  }
  const int sweFar = c.kind == 1 ? c.planet : SE_SUN;
  MoonContactInputs in;
  in.position = [&](int body, double tt, double p[3]) {
    double j2000[3];
    oracle::Geocentric(tt + kJd2000, body == kMoon ? SE_MOON : sweFar, true, j2000);
    frame.Apply(j2000, p);
    for (int k = 0; k < 3; ++k) p[k] *= kAuGm;
  };
  in.nearBody = kMoon;
  in.farBody = kFar;
  in.farIsStar = c.kind == 2;
  std::copy(starDirection, starDirection + 3, in.starDirection);
  in.nearRadius = 0.0017374;
  in.farRadius = c.farRadius;
  if (c.kind == 3) {
    in.site = [&](double tt, double p[3]) {
      double itrs[3];
      const double f = 1 - std::sqrt(1 - kEarthEccentricitySquared);
      eraGd2gce(kEarthEquatorialRadius, f, c.lon / oracle::kDeg, c.lat / oracle::kDeg, c.height * 1e-12, itrs);
      const double jdTT = tt + kJd2000, jdUT = jdTT - DeltaTDays(jdTT);
      const double gast = eraGst06a(jdUT, 0, jdTT, 0);
      const double cg = std::cos(gast), sg = std::sin(gast);
      p[0] = cg * itrs[0] - sg * itrs[1];
      p[1] = sg * itrs[0] + cg * itrs[1];
      p[2] = itrs[2];
    };
  }
  const MoonContacts got = FindMoonContacts(in, maxJd - kJd2000);
  ASSERT_TRUE(got.found) << c.what;
  const double first = (got.first + kJd2000 - want.first) * 86400;
  const double last = (got.last + kJd2000 - want.last) * 86400;
  const double duration = got.Seconds() - (want.last - want.first) * 86400;
  std::printf("%-34s first %+6.1f s  last %+6.1f s  duration %+6.1f s of %.0f s\n", c.what, first, last, duration,
              (want.last - want.first) * 86400);
  const double tolerance = c.kind == 3 ? 5 : 25;
  EXPECT_LT(std::fabs(first), tolerance) << c.what;
  EXPECT_LT(std::fabs(last), tolerance) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Events, MoonContactCases,
    ::testing::Values(
        ContactCase{"total solar eclipse 2026-08-12", 0, 2461255.5, 0, nullptr, 0, 0, 0, travo::kSunRadius},
        ContactCase{"partial solar eclipse 2025-03-29", 0, 2460754.5, 0, nullptr, 0, 0, 0, travo::kSunRadius},
        ContactCase{"partial solar eclipse 2025-09-21", 0, 2460936.5, 0, nullptr, 0, 0, 0, travo::kSunRadius},
        ContactCase{"Moon-Venus 2020-06-19", 1, 2459015.5, SE_VENUS, nullptr, 0, 0, 0, 0.0060518},
        ContactCase{"Spica 2024", 2, 2460600.5, 0, "Spica", 0, 0, 0, 0},
        ContactCase{"Antares 2023", 2, 2459945.5, 0, "Antares", 0, 0, 0, 0},
        ContactCase{"2026-08-12 from Madrid", 3, 2461255.5, 0, nullptr, -3.7038, 40.4168, 650, travo::kSunRadius},
        ContactCase{"2025-03-29 from London", 3, 2460754.5, 0, nullptr, -0.1276, 51.5072, 20, travo::kSunRadius}));

}  // namespace
}  // namespace travo::search
