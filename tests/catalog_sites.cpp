// Observing sites: GEOLOC.CRD, the GEOSITES.DAT columns, the observatory
// codes (checked against ERFA's geodetic conversion) and the site dialog.
#include <erfa.h>
#include <gtest/gtest.h>

#include "core/safe_write.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/math_helpers.h"
#include "scratch_files.h"
#include "site_files.h"
#include "catalog/sites.h"
#include "core/errors.h"

namespace fs = std::filesystem;
using namespace travo;
using namespace travo::catalog;

using scratch::ReadWholeFile;
using scratch::TempDir;
using scratch::WriteWholeFile;

namespace {

// Site angles are held in radians, while the test values and the files are in degrees. Multiplying
// by this goes in and dividing goes back, so 180 * kRad is pi.
constexpr double kRad = kPiD / 180;




// Runs f and turns a RunError into its number, with 0 meaning that f returned normally. Any other
// exception type passes through and fails the test, so a wrong kind of error is not mistaken for a
// number.
int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- GEOLOC.CRD

TEST(SiteFile, WritesTheMasksAndReadsBack) {
  TempDir d;
  const std::string path = d.str() + "GEOLOC.CRD";
  Site s;
  s.latitude = 51.477811 * kRad;
  s.longitude = -0.001475 * kRad;
  // Site heights are in units of 1e9 m: 46 m is stored as 4.6e-8, and the checks multiply by 1e9
  // to get metres back.
  s.height = 46.0 / 1e9;
  s.name = "Greenwich";
  WriteSite(path, s);
  EXPECT_EQ(ReadWholeFile(path), " 51.477811  -0.001475     46.0\nGreenwich\n");
  // The temporary used for writing must be gone once the write has succeeded.
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  const Site back = ReadSite(path);
  EXPECT_NEAR(back.latitude / kRad, 51.477811, 1e-9);
  EXPECT_NEAR(back.longitude / kRad, -0.001475, 1e-9);
  EXPECT_NEAR(back.height * 1e9, 46.0, 1e-9);
  EXPECT_EQ(back.name, "Greenwich");

  // A three-digit west longitude widens the field instead of breaking it.
  s.longitude = -155.4722 * kRad;
  s.latitude = -33.5 * kRad;
  s.height = 4123.46 / 1e9;
  s.name = "Mauna Kea";
  WriteSite(path, s);
  const Site mk = ReadSite(path);
  EXPECT_NEAR(mk.longitude / kRad, -155.4722, 1e-9);
  EXPECT_NEAR(mk.latitude / kRad, -33.5, 1e-9);
  // The file keeps one decimal of the height, so 4123.46 m comes back as 4123.5 and the check
  // expects the rounded value.
  EXPECT_NEAR(mk.height * 1e9, 4123.5, 1e-6);  // "######.#"
}

TEST(SiteFile, BadFilesAreRunErrors) {
  TempDir d;
  const fs::path p = d.path / "GEOLOC.CRD";
  // This must come before the loop, which creates the file.
  EXPECT_EQ(ErrorOf([&] { ReadSite(p.string()); }), kErrFileNotFound);
  // A number that is absent or unreadable gives the same error as a file that ends early, while a
  // readable latitude beyond 90 degrees is an illegal function call. The one good row has to stay
  // last, because its file is read again after the loop.
  const struct {
    const char* text;
    int error;
  } cases[] = {
      {"", kErrInputPastEnd},
      {"51.5 abc 10\nName\n", kErrInputPastEnd},
      {"51.5 0.1\nName\n", kErrInputPastEnd},
      {"51.5 0.1 10\n", kErrInputPastEnd},  // no name line
      {"95.0 0.1 10\nName\n", kErrIllegalFunctionCall},
      {"51.5 0.1 10\r\nCRLF name\r\n", 0},
  };
  for (const auto& c : cases) {
    WriteWholeFile(p, c.text);
    EXPECT_EQ(ErrorOf([&] { ReadSite(p.string()); }), c.error) << c.text;
  }
  // Reads the file left by the last row: the carriage return before the line feed must not become
  // part of the name.
  EXPECT_EQ(ReadSite(p.string()).name, "CRLF name");
}

TEST(SiteFile, AFailedWriteKeepsTheOldFile) {
  TempDir d;
  const std::string path = d.str() + "GEOLOC.CRD";
  WriteWholeFile(path, " 10.000000  20.000000      5.0\nOld\n");
  RefuseTemporaryForTesting("GEOLOC.CRD", EACCES);  // the temporary cannot be created
  Site s;
  s.name = "New";
  EXPECT_EQ(ErrorOf([&] { WriteSite(path, s); }), kErrPermissionDenied);
  // The refusal stays in force until it is cleared. Clearing it here makes the error expected from
  // the last write come from the absent directory, not from the refused temporary.
  RefuseTemporaryForTesting("", 0);
  EXPECT_EQ(ReadSite(path).name, "Old");
  // A directory that does not exist is reported as permission denied too, not as file not found.
  EXPECT_EQ(ErrorOf([&] { WriteSite(d.str() + "no/such/dir/GEOLOC.CRD", s); }), kErrPermissionDenied);
}

// ---------------------------------------------------------------- GEOSITES.DAT

TEST(LocationLibrary, FixedColumnsCountCharacters) {
  GeoPlace p;
  p.name = "Zürich";
  p.region = "Switzerland";
  p.latitudeDeg = 47.367;
  p.longitudeDeg = 8.533;
  p.heightM = 409;
  // In UTF-8 "Zürich" is six characters but seven bytes. Padding by bytes would end the name one
  // column short and shift all the later fields. The height follows the longitude without a blank,
  // so "8.533409" is 8.533 degrees and 409 m.
  const std::string line = FormatGeoSite(p);
  // Columns 1-24 name, 25 blank, 26-44 region, 45 blank, 46-52, 53-60, 61-.
  EXPECT_EQ(line, "Zürich                   Switzerland          47.367   8.533409");
  p.name = "A place with a very long name indeed";
  p.region = "A region that is far too long";
  p.latitudeDeg = -89.999;
  p.longitudeDeg = -179.999;
  p.heightM = -30;
  // The name is cut at 24 characters and the region at 19. The two coordinates fill their 7 and 8
  // columns completely, so only the column positions separate them, not blanks.
  EXPECT_EQ(FormatGeoSite(p), "A place with a very long A region that is fa -89.999-179.999-30");

  TempDir d;
  const fs::path f = d.path / "GEOSITES.DAT";
  GeoPlace q{"Somewhere", "Nowhere", 10.0, 20.0, 77};
  std::string badLatitude = FormatGeoSite(q);
  // Byte offset 45 is column 46, the start of the latitude. Bytes and columns agree here only
  // because the name and region of q are plain ASCII.
  badLatitude.replace(45, 7, " ab.cde");
  GeoPlace far = q;
  far.latitudeDeg = 91;
  // Sixty columns end with the longitude. Such a line is still accepted, and its height becomes 0.
  const std::string noHeight = FormatGeoSite(q).substr(0, 60);
  WriteWholeFile(f, line + "\r\n" + "Short line\n" + badLatitude + "\n" + FormatGeoSite(far) + "\n" +
                   FormatGeoSite(p) + "\n" + noHeight + "\n");
  const auto places = ReadGeoSites(f.string());
  // Of the six lines the short one, the one with an unreadable latitude and the one at 91 degrees
  // are skipped without an error, and the others keep their file order.
  ASSERT_EQ(places.size(), 3u);
  EXPECT_EQ(places[0].name, "Zürich");
  EXPECT_EQ(places[0].region, "Switzerland");
  EXPECT_DOUBLE_EQ(places[0].latitudeDeg, 47.367);
  EXPECT_DOUBLE_EQ(places[0].longitudeDeg, 8.533);
  EXPECT_EQ(places[0].heightM, 409);
  EXPECT_EQ(places[1].name, "A place with a very long");
  EXPECT_DOUBLE_EQ(places[1].longitudeDeg, -179.999);
  EXPECT_EQ(places[1].heightM, -30);
  EXPECT_EQ(places[2].heightM, 0);
  // Unlike ReadSite, an absent library is no error but an empty list.
  EXPECT_TRUE(ReadGeoSites((d.path / "missing").string()).empty());
}

TEST(LocationLibrary, LookupOrderAndCase) {
  std::vector<GeoPlace> places(6);
  // "East Greenwich" contains the search text only from its sixth character, so it is never a
  // candidate. "Greenwichtown" stands before the second "Greenwich" but comes after it in the
  // result, since equal names go first.
  const char* names[] = {"East Greenwich", "Greenwich", "Greenwichtown", "Greenwich",
                         "Zürich", "Al Zurich Road"};
  for (int k = 0; k < 6; ++k) places[k].name = names[k];
  // Pass 1: equal names in order; pass 2: containing, starting within the first four characters.
  EXPECT_EQ(LocationCandidates(places, "greenwich"), (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(LocationCandidates(places, "  GREENWICH "), (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(LocationCandidates(places, "zürich"), (std::vector<int>{4}));
  EXPECT_EQ(LocationCandidates(places, "rich"), (std::vector<int>{4}));   // at character 3 of Zürich
  // Case is ignored but accents are not: "zurich" does not find "Zürich".
  EXPECT_EQ(LocationCandidates(places, "zurich"), (std::vector<int>{5}));  // at character 4
  EXPECT_TRUE(LocationCandidates(places, "urich road").empty());          // at character 5
  // An empty entry is contained in every name, yet it must select none.
  EXPECT_TRUE(LocationCandidates(places, "").empty());
}

TEST(LocationLibrary, BuiltLibraryHasGreenwich) {
  const std::string path = std::string(TRAVO_BUILD_DIR) + "/CFG/GEOSITES.DAT";
  if (!fs::exists(path)) GTEST_SKIP() << "data not built";
  const auto places = ReadGeoSites(path);
  EXPECT_GT(places.size(), 3000u);
  const auto found = LocationCandidates(places, "Greenwich");
  ASSERT_FALSE(found.empty());
  const GeoPlace& g = places[found[0]];
  EXPECT_EQ(g.region, "United Kingdom");
  EXPECT_NEAR(g.latitudeDeg, 51.4778, 0.01);  // the Royal Observatory, 51 28' 40"
  EXPECT_NEAR(g.longitudeDeg, 0.0, 0.01);
}

TEST(LocationLibrary, NearestPlaceTheShortWayRound) {
  std::vector<GeoPlace> places = {{"Greenwich", "", 51.477, 0.0, 0},
                                  {"Paris", "", 48.857, 2.352, 0},
                                  {"Suva", "", -18.142, 178.442, 0}};
  // The expected distance takes 111.11 km per degree and shrinks the longitude difference by the
  // cosine of the latitude asked for, not that of the place. For Paris that is 0.231 degrees east
  // and 0.143 south, about 30.2 km. For Suva the plain longitude difference is 358 degrees, which
  // has to count as 2.
  const struct {
    double lat, lon;
    int nearest;
    double km;
  } cases[] = {
      {51.477, 1.0, 0, 111.11 * std::cos(51.477 * kRad)},
      {49.0, 2.0, 1, 111.11 * std::hypot(0.352 * std::cos(49.0 * kRad), 0.143)},
      {-18.142, -179.558, 2, 111.11 * 2.0 * std::cos(18.142 * kRad)},  // across 180 deg
  };
  for (const auto& c : cases) {
    double km = 0;
    EXPECT_EQ(NearestPlace(places, c.lat, c.lon, &km), c.nearest);
    EXPECT_NEAR(km, c.km, 1e-6);
  }
  // Index 0 is a valid place, so an empty list answers -1. The distance argument may be left out.
  EXPECT_EQ(NearestPlace({}, 0, 0), -1);
}

// ---------------------------------------------------------------- observatories

namespace {
using site_files::WriteObservatories;
}  // namespace

TEST(Observatories, GeodeticSiteAgreesWithErfa) {
  TempDir d;
  WriteObservatories(d);
  // East longitudes above 180 degrees come back as negative west ones: 204.5278 becomes -155.4722.
  const struct {
    const char* code;
    double rhoSin, rhoCos, lonDeg;
    const char* name;
  } cases[] = {
      {"000", 0.77873, 0.62411, 0.0, "Greenwich"},
      {"568", 0.33725, 0.94171, 204.5278 - 360, "Mauna Kea"},
      {"E10", -0.52006, 0.85162, 149.07, "Siding Spring-Faulkes Telescope South"},
  };
  for (const auto& c : cases) {
    Site s;
    ASSERT_TRUE(LookUpObservatory(d.str(), c.code, s)) << c.code;
    EXPECT_EQ(s.name, c.name);
    EXPECT_NEAR(s.longitude / kRad, c.lonDeg, 1e-9) << c.code;
    // ERFA on the same point: x = a rho cos phi', z = a rho sin phi' (metres), WGS84.
    double xyz[3] = {6378137.0 * c.rhoCos, 0, 6378137.0 * c.rhoSin};
    double elong, phi, height;
    // The point is put on the zero meridian (y = 0), since geodetic latitude and height do not
    // depend on longitude. A nonzero return means ERFA did not convert, so the results are
    // compared only after this check.
    ASSERT_EQ(eraGc2gd(1, xyz, &elong, &phi, &height), 0);
    EXPECT_NEAR(s.latitude, phi, 1e-9) << c.code;  // 0.2 mm on the ground
    EXPECT_NEAR(s.height * 1e9, height, 0.01) << c.code;
  }
}

TEST(Observatories, CodesWithoutAFixedSiteAndMissingOnes) {
  TempDir d;
  WriteObservatories(d, true);
  Site s;
  // A marker: a failed lookup must leave the caller's site as it was, which is checked after all
  // the refused codes. Among these, "00" shows that the beginning of a code is not enough.
  s.name = "unchanged";
  for (const char* code : {"500", "245", "248", "247", "250", "999", "", "00"})
    EXPECT_FALSE(LookUpObservatory(d.str(), code, s)) << code;
  EXPECT_EQ(s.name, "unchanged");
  EXPECT_TRUE(LookUpObservatory(d.str(), "XYZ", s));  // past line 2000 of the file

  TempDir empty;
  // A directory without the observatory files gives a plain false, not a RunError.
  EXPECT_FALSE(LookUpObservatory(empty.str(), "000", s));
}

TEST(Observatories, EquatorAndPoleDoNotDivideByZero) {
  // One of the two constants is zero in each row, so a formula dividing by it would not stay
  // finite. The heights are small but not zero: 1.0001 equatorial radii is about 638 m up, and
  // 0.99665 at a pole is about 18 m.
  const struct {
    double rhoSin, rhoCos, latDeg;
  } cases[] = {{0.0, 1.0001, 0.0}, {0.99665, 0.0, 90.0}, {-0.99665, 0.0, -90.0}};
  for (const auto& c : cases) {
    double lat = 0, h = 0;
    GeodeticFromParallaxConstants(c.rhoSin, c.rhoCos, lat, h);
    EXPECT_TRUE(std::isfinite(lat) && std::isfinite(h));
    EXPECT_NEAR(lat / kRad, c.latDeg, 1e-9);
    double xyz[3] = {6378137.0 * c.rhoCos, 0, 6378137.0 * c.rhoSin};
    double elong, phi, height;
    ASSERT_EQ(eraGc2gd(1, xyz, &elong, &phi, &height), 0);
    EXPECT_NEAR(h * 1e9, height, 0.01);
  }
}

TEST(Observatories, ImportsTheMinorPlanetCenterList) {
  // The imported line has longitude, cosine, sine; the converted one has sine, cosine, longitude.
  // Swapping the constants would still give plausible numbers, hence the exact texts. A line
  // without the three numbers, such as the heading or a spacecraft, is refused.
  const struct {
    const char* line;
    bool ok;
    const char* dis;
    const char* nam;
  } cases[] = {
      {"000   0.0000 0.62411 +0.77873 Greenwich", true, "000  0.778730  0.624110   0.00000",
       "000 Greenwich"},
      {"568 204.5278 0.94171 +0.33725 Mauna Kea\r", true, "568  0.337250  0.941710 204.52780",
       "568 Mauna Kea"},
      {"E10 149.0700 0.85162 -0.52006 Siding Spring-Faulkes Telescope South", true,
       "E10 -0.520060  0.851620 149.07000", "E10 Siding Spring-Faulkes Telescope South"},
      {"Code  Long.   cos      sin    Name", false, "", ""},
      {"C51                             WISE", false, "", ""},
      {"", false, "", ""},
  };
  for (const auto& c : cases) {
    std::string dis, nam;
    EXPECT_EQ(ConvertMpcObservatoryLine(c.line, dis, nam), c.ok) << c.line;
    if (!c.ok) continue;
    EXPECT_EQ(dis, c.dis);
    EXPECT_EQ(nam, c.nam);
  }
  // The converted lines are what the lookup reads.
  TempDir d;
  std::string dis, nam;
  // Row 1 is Mauna Kea with a trailing carriage return, so the name found below also shows that it
  // was dropped.
  ASSERT_TRUE(ConvertMpcObservatoryLine(cases[1].line, dis, nam));
  WriteWholeFile(d.path / "OBSCODES.DIS", dis + "\n");
  WriteWholeFile(d.path / "OBSCODES.NAM", nam + "\n");
  Site s;
  ASSERT_TRUE(LookUpObservatory(d.str(), "568", s));
  EXPECT_EQ(s.name, "Mauna Kea");
  EXPECT_NEAR(s.latitude / kRad, 19.826, 0.01);  // Mauna Kea summit, 19 deg 49.6' N
  EXPECT_NEAR(s.height * 1e9, 4200, 60);
}
