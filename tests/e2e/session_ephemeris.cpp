// A whole session through the real program: DE421 loaded for a date, the
// jump, the apparent geocentric ephemeris on screen, output steps and a
// jump request, the FINAL files; positions checked against the Swiss
// Ephemeris (JPL DE431).
#include <gtest/gtest.h>
#include <swephexp.h>

#include <cmath>
#include <cstdlib>
#include <array>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "search_oracle.h"
#include "travo_run.h"

namespace {

using e2e::Screen;
using e2e::TravoRun;

// Apparent right ascension (hours) and declination (degrees) of date,
// geocentric, without light deflection (the program applies none).
void SweApparent(double jdTT, int body, double& raHours, double& decDeg) {
  oracle::Apparent(jdTT, body, raHours, decDeg);  // throws when it falls back to a theory
  raHours /= 15;
}

// "18 42 54.056   -23  4 16.24" at columns 12..38 of a body row.
void ParseRow(const std::string& row, double& raHours, double& decDeg) {
  const std::string ra = row.substr(11, 12), dec = row.substr(25, 14);
  raHours = std::atof(ra.substr(0, 2).c_str()) + std::atof(ra.substr(3, 2).c_str()) / 60 +
            std::atof(ra.substr(6).c_str()) / 3600;
  const bool south = dec.find('-') != std::string::npos;
  std::string d = dec;
  for (char& c : d)
    if (c == '-' || c == '+') c = ' ';
  double deg = 0, min = 0, sec = 0;
  std::sscanf(d.c_str(), "%lf %lf %lf", &deg, &min, &sec);
  decDeg = (south ? -1 : 1) * (deg + min / 60 + sec / 3600);
}

// The dump that shows the ephemeris for a TT date text ("2024/03/15").
int FindEphemeris(const TravoRun& run, const std::string& date, int from = 1) {
  return run.Find("TT:  " + date, from);
}

void ExpectAgrees(const Screen& s, int row, const char* name, int sweBody, double jdTT,
                  double raSeconds, double decArcsec) {
  const std::string text = s.At(row, 1, 40);
  ASSERT_EQ(text.substr(0, std::string(name).size()), name) << text;
  double ra = 0, dec = 0, sra = 0, sdec = 0;
  ParseRow(text, ra, dec);
  SweApparent(jdTT, sweBody, sra, sdec);
  double dra = (ra - sra) * 3600;
  if (dra > 43200) dra -= 86400;
  if (dra < -43200) dra += 86400;
  EXPECT_LT(std::fabs(dra), raSeconds) << name << " RA " << text;
  EXPECT_LT(std::fabs(dec - sdec) * 3600, decArcsec) << name << " Dec " << text;
}

TEST(SessionEphemeris, ApparentPlacesAfterLoadingStepsAndAJump) {
  TravoRun run = e2e::MakeRun("ephemeris", true);
  // Title, default star magnitude, DE421, 2024 March 15, 1-day step; two
  // output steps; a jump to 2025 January 1; back to the menu; quit.
  e2e::Start(run, "{Enter}{Enter}12024.0315{Enter}1{Enter}  J2025.0101{Enter}{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;

  struct Epoch {
    const char* date;
    double jd;
    double raSeconds, decArcsec;  // tolerances
  };
  // Within days of the loaded record the integration adds well under 0.1";
  // the jump of 292 days drifts by a few tenths at most.
  for (const Epoch& e : {Epoch{"2024/03/15", 2460384.5, 0.01, 0.1},
                         Epoch{"2024/03/17", 2460386.5, 0.01, 0.1},
                         Epoch{"2025/01/01", 2460676.5, 0.04, 0.5}}) {
    const int n = FindEphemeris(run, e.date);
    ASSERT_GT(n, 0) << e.date;
    const Screen s = run.Dump(n);
    EXPECT_EQ(s.At(5, 1, 4), "Body");
    ExpectAgrees(s, 6, "Sun", SE_SUN, e.jd, e.raSeconds, e.decArcsec);
    ExpectAgrees(s, 7, "Mercury", SE_MERCURY, e.jd, e.raSeconds, e.decArcsec);
    ExpectAgrees(s, 9, "Mars", SE_MARS, e.jd, e.raSeconds, e.decArcsec);
    ExpectAgrees(s, 10, "Jupiter", SE_JUPITER, e.jd, e.raSeconds, e.decArcsec);
    ExpectAgrees(s, 15, "Moon", SE_MOON, e.jd, e.raSeconds, e.decArcsec);
  }
  // The jump wrote the state files of the epoch reached.
  const std::string slf = e2e::ReadText(run.cwd / "FINAL.SLF");
  ASSERT_FALSE(slf.empty());
  EXPECT_NEAR(std::atof(slf.c_str()), 2460676.5, 1e-6);
  EXPECT_FALSE(e2e::ReadText(run.cwd / "ENERMOM.LOG").empty());
}

// Far from J2000 (the DE406 data set; long-term precession, the 1980
// nutation): the apparent places within 0.1" of the Swiss Ephemeris' at
// -1000, +1000 and +3000.
TEST(SessionEphemeris, ApparentPlacesOverTheMillennia) {
  struct Epoch {
    const char* typed;
    const char* shown;
    int year, month, day, calendar;
  } epochs[] = {{"-1000.0305", "-1000/03/05", -1000, 3, 5, SE_JUL_CAL},
                {"1000.0702", "1000/07/02", 1000, 7, 2, SE_JUL_CAL},
                {"3000.0410", "3000/04/10", 3000, 4, 10, SE_GREG_CAL}};
  for (const Epoch& e : epochs) {
    SCOPED_TRACE(e.typed);
    TravoRun run = e2e::MakeRun(std::string("ephemeris-") + e.typed, true);
    e2e::Start(run, std::string("{Enter}{Enter}3") + e.typed + "{Enter}1{Enter}{Esc}{Esc}");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const int n = run.Find(e.shown);  // the header: "TT: -1000/03/05" (the year in five columns)
    ASSERT_GT(n, 0);
    const Screen s = run.Dump(n);
    const double jd = swe_julday(e.year, e.month, e.day, 0, e.calendar);
    // 0.1" of arc: 0.0067 s of right ascension at the equator, less elsewhere.
    const double ra = 0.1 / 15, dec = 0.1;
    ExpectAgrees(s, 6, "Sun", SE_SUN, jd, ra, dec);
    ExpectAgrees(s, 7, "Mercury", SE_MERCURY, jd, ra, dec);
    ExpectAgrees(s, 8, "Venus", SE_VENUS, jd, ra, dec);
    ExpectAgrees(s, 9, "Mars", SE_MARS, jd, ra, dec);
    ExpectAgrees(s, 10, "Jupiter", SE_JUPITER, jd, ra, dec);
    ExpectAgrees(s, 11, "Saturn", SE_SATURN, jd, ra, dec);
    ExpectAgrees(s, 15, "Moon", SE_MOON, jd, ra, dec);
  }
}

// Back-step: a negative output step integrates backwards day by day.
TEST(SessionEphemeris, NegativeStepGoesBackwards) {
  TravoRun run = e2e::MakeRun("backwards", true);
  e2e::Start(run, "{Enter}{Enter}12024.0315{Enter}-1{Enter}  {Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const int first = FindEphemeris(run, "2024/03/15");
  ASSERT_GT(first, 0);
  EXPECT_GT(FindEphemeris(run, "2024/03/14"), first);
  const int last = FindEphemeris(run, "2024/03/13");
  ASSERT_GT(last, first);
  ExpectAgrees(run.Dump(last), 9, "Mars", SE_MARS, 2460382.5, 0.01, 0.1);
}

}  // namespace

namespace {

// Menu item "6.": the demo file of real asteroids and a comet, on the data
// set loaded before (DE406 when none). The major bodies are carried from
// the nearest record to the file's epoch and the minor bodies join there.
TEST(SessionEphemeris, MinorBodyFileStartsAtItsEpoch) {
  TravoRun run = e2e::MakeRun("demo", true);
  std::filesystem::copy_file(std::filesystem::path(TRAVO_BUILD_DIR) / "DEMO.SLX",
                             run.cwd / "DEMO.SLX");
  e2e::Start(run, "{Enter}{Enter}6{Enter}1{Enter}{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const int n = FindEphemeris(run, "2022/08/09");
  ASSERT_GT(n, 0);
  const Screen s = run.Dump(n);
  EXPECT_EQ(s.At(3, 1, 5), "DE406");
  ExpectAgrees(s, 9, "Mars", SE_MARS, 2459800.5, 0.01, 0.1);
  // Juno's state came from JPL's osculating elements: a fraction of an arcsecond.
  ExpectAgrees(s, 19, "Juno", SE_JUNO, 2459800.5, 0.05, 1.0);
  EXPECT_NE(s.At(20, 1, 6).find("Hygiea"), std::string::npos);
  // The FINAL files carry the minor bodies too.
  EXPECT_NE(e2e::ReadText(run.cwd / "FINAL.SLX").find("Juno"), std::string::npos);
}

// Menu item "7.": a session resumed from the FINAL.SLF another one wrote.
TEST(SessionEphemeris, FullStateFileResumesASession) {
  TravoRun first = e2e::MakeRun("resume", true);
  e2e::Start(first, "{Enter}{Enter}12024.0315{Enter}1{Enter}{Esc}{Esc}");
  ASSERT_EQ(first.status, 0) << first.stderrText;
  ASSERT_TRUE(std::filesystem::exists(first.cwd / "FINAL.SLF"));
  TravoRun second = e2e::MakeRun("resumed", true);
  std::filesystem::copy_file(first.cwd / "FINAL.SLF", second.cwd / "FINAL.SLF");
  e2e::Start(second, "{Enter}{Enter}7{Enter}1{Enter} {Esc}{Esc}");
  ASSERT_EQ(second.status, 0) << second.stderrText;
  for (const auto& [date, jd] : {std::pair{"2024/03/15", 2460384.5}, {"2024/03/16", 2460385.5}}) {
    const int n = FindEphemeris(second, date);
    ASSERT_GT(n, 0) << date;
    const Screen s = second.Dump(n);
    ExpectAgrees(s, 6, "Sun", SE_SUN, jd, 0.01, 0.1);
    ExpectAgrees(s, 9, "Mars", SE_MARS, jd, 0.01, 0.1);
    ExpectAgrees(s, 15, "Moon", SE_MOON, jd, 0.01, 0.15);
  }
}

// A name that is not a file of the current directory is refused at the
// selection and the menu comes back.
TEST(SessionEphemeris, UnknownFileNameGoesBackToTheMenu) {
  TravoRun run = e2e::MakeRun("nofile", true);
  e2e::Start(run, "{Enter}{Enter}6{Backspace}{Backspace}{Backspace}{Backspace}{Backspace}"
                  "{Backspace}{Backspace}{Backspace}NOPE.SLX{Enter}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_EQ(run.Find("JD:"), 0);
  EXPECT_GT(run.Find("Select Option", run.Find("Data File Name")), 0);
}

}  // namespace

namespace {

// The menu row of an item ("E   Ecliptic") and its four-character status.
std::string MenuStatus(const Screen& s, const std::string& item) {
  for (int row = 4; row <= 35; ++row) {
    const std::string text = s.At(row, 76, 24);
    if (text.rfind(item, 0) == 0) return text.substr(19, 4);
  }
  return "(no " + item + ")";
}

// Each toggle of the ephemeris screen changes what its header and its menu
// row say, and nothing is integrated (the epoch stays).
TEST(SessionEphemeris, TogglesChangeTheHeaderAndTheirStatus) {
  struct Case {
    const char* key;
    int row;               // header row (1-based) holding the text
    const char* text;      // expected in that row
    const char* item;      // menu item, "" for none
    const char* status;    // its status after the key
  };
  const Case cases[] = {
      {"E", 1, "Ecliptic  Coordinates", "E   Ecliptic", "On  "},
      {"H", 1, "Heliocentric", "H   Heliocentric", "On  "},
      {"H", 3, "- Moon is Geocentric -", "", ""},
      {"T", 1, "Topocentric", "T   Topocentric", "On  "},
      {"T", 1, "UT:  2024/03/14: 23:58:50", "D   Delta-T", "Aut "},  // Delta-T switched on
      {"Z", 1, "Horizontal Coordinates", "Z   Horizontal", "On  "},
      {"Z", 1, "LT:", "", ""},
      {"O", 1, "Orthogonal Equatorial", "O   Orthogonal", "On  "},
      {"P", 2, "Mean Equinox of J2000", "P   Precession", "Off "},
      {"N", 2, "Mean Equinox of Date", "N   Nutation", "Off "},
      {"A", 2, "(Corrected for Light-time)", "A   Aberration", "Off "},
      {"L", 2, "(Geometric Positions)", "L   Light-time", "Off "},
      {"U", 1, "Step=   1.000h", "U   Time Unit", "hr  "},
      {"M", 5, "RA  ( ° )", "M   Decim. Units", "On  "},
      {"DA", 1, "UT:", "D   Delta-T", "Aut "},
  };
  for (const Case& c : cases) {
    TravoRun run = e2e::MakeRun("toggle", true);
    e2e::Start(run, std::string("{Enter}{Enter}12024.0315{Enter}1{Enter}") + c.key + "{Esc}{Esc}");
    ASSERT_EQ(run.status, 0) << c.key << run.stderrText;
    const int before = FindEphemeris(run, "2024/03/15");
    ASSERT_GT(before, 0) << c.key;
    // The screen after the key: the last ephemeris page before the menu returns.
    const int after = run.FindLast("JD:");
    ASSERT_GT(after, before) << c.key;
    const Screen s = run.Dump(after);
    EXPECT_NE(s.At(c.row, 1, 99).find(c.text), std::string::npos)
        << c.key << ": row " << c.row << " is '" << s.At(c.row, 1, 99) << "'";
    if (*c.item) {
      EXPECT_EQ(MenuStatus(s, c.item), c.status) << c.key;
    }
    EXPECT_NE(s.At(2, 55, 45).find(c.key[0] == 'T' || c.key[0] == 'Z' || c.key[0] == 'D'
                                       ? "2460384.49920"
                                       : "2460384.5000000"),
              std::string::npos)
        << c.key << " moved the epoch: " << s.At(2, 55, 45);
  }
}

// A fixed Delta-T that is no number or beyond +-1000000 s is refused in the
// panel with the range, and the value asked again; the one taken is the
// header's UT (TT 2024/03/15 0h minus it).
TEST(SessionEphemeris, FixedDeltaTIsRangeChecked) {
  const struct {
    const char* entries;
    const char* ut;
  } cases[] = {
      {"1e300{Enter}3600{Enter}", "UT:  2024/03/14: 23:00:00"},
      {"-99999999{Enter}xyz{Enter}-7200{Enter}", "UT:  2024/03/15: 02:00:00"},
      {"86400{Enter}", "UT:  2024/03/14: 00:00:00"},
  };
  for (const auto& c : cases) {
    TravoRun run = e2e::MakeRun("fixed-delta-t", true);
    e2e::Start(run, std::string("{Enter}{Enter}12024.0315{Enter}1{Enter}DF") + c.entries + "{Esc}{Esc}");
    ASSERT_EQ(run.status, 0) << c.entries << run.stderrText;
    const int after = run.FindLast("JD:");
    ASSERT_GT(after, 0) << c.entries;
    EXPECT_NE(run.Dump(after).Row(1).find(c.ut), std::string::npos) << c.entries << ": " << run.Dump(after).Row(1);
    EXPECT_EQ(run.Find("%"), 0) << c.entries;  // no value too wide for its field anywhere
    if (std::string(c.entries).find("1e300") != std::string::npos ||
        std::string(c.entries).find("xyz") != std::string::npos) {
      const int refused = run.Find("refused: Delta-T");
      ASSERT_GT(refused, 0) << c.entries;
      EXPECT_GT(run.Find("1000000 seconds", refused), 0) << c.entries;
    }
  }
}

// Two steps forward, back-step, two steps back: the same numbers as at the start.
TEST(SessionEphemeris, SteppingForwardAndBackReturnsToTheSameNumbers) {
  TravoRun run = e2e::MakeRun("roundtrip", true);
  e2e::Start(run, "{Enter}{Enter}12024.0315{Enter}1{Enter}  B {Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const int first = FindEphemeris(run, "2024/03/15");
  ASSERT_GT(first, 0);
  ASSERT_GT(FindEphemeris(run, "2024/03/17"), first);
  const int back = FindEphemeris(run, "2024/03/15", first + 1);
  ASSERT_GT(back, first);
  const Screen a = run.Dump(first), b = run.Dump(back);
  for (int row = 6; row <= 18; ++row) EXPECT_EQ(a.At(row, 1, 70), b.At(row, 1, 70)) << row;
  EXPECT_EQ(MenuStatus(b, "B   Back-step"), "On  ");
}

}  // namespace

namespace {

// With Delta-T on, output epochs are equidistant in UT: the UT time of day
// stays put over 100-day steps although Delta-T (69.08 s, observed) falls by
// about 0.03 s (TT-equidistant steps would move the time of day by as much
// after the first step). The time is shown to the nearest centisecond.
TEST(SessionEphemeris, DeltaTOnMakesOutputEpochsEquidistantInUt) {
  TravoRun run = e2e::MakeRun("deltat", true);
  e2e::Start(run, "{Enter}{Enter}12024.0315{Enter}100{Enter}DA  {Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  for (const char* shown : {"UT:  2024/03/14: 23:58:50.92", "UT:  2024/06/22: 23:58:50.92",
                            "UT:  2024/09/30: 23:58:50.92"})
    EXPECT_GT(run.Find(shown), 0) << shown;
}

}  // namespace

namespace {

// Menu item "8.": an asteroid from the library (3 Juno), brought to the
// library's epoch with the major bodies of the data set.
TEST(SessionEphemeris, AsteroidLibraryStartShowsTheAsteroid) {
  TravoRun run = e2e::MakeRun("asteroid", true);
  e2e::Start(run, "{Enter}{Enter}83{Enter}{Enter}1{Enter}{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const int n = run.Find("JD:  2459800.5000000");
  ASSERT_GT(n, 0);
  const Screen s = run.Dump(n);
  ExpectAgrees(s, 19, "Juno", SE_JUNO, 2459800.5, 0.05, 1.0);
  EXPECT_TRUE(std::filesystem::exists(run.cwd / "AST.TMP"));
}

// Menu item "9.": a comet from the library (1P/Halley, at its elements' epoch
// in 1994, some 18 AU from the Earth).
TEST(SessionEphemeris, CometLibraryStartShowsTheComet) {
  TravoRun run = e2e::MakeRun("comet", true);
  e2e::Start(run, "{Enter}{Enter}91P{Enter}1{Enter}{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const int n = run.Find("JD:");
  ASSERT_GT(n, 0);
  const Screen s = run.Dump(n);
  ASSERT_EQ(s.At(19, 1, 9), "Halley   ") << s.At(19, 1, 60);  // its short name, not "1P"
  const double distance = std::atof(s.At(19, 42, 12).c_str());
  EXPECT_GT(distance, 17.0);
  EXPECT_LT(distance, 19.5);
}

// A cancelled library selection goes back to the menu.
TEST(SessionEphemeris, CancelledLibrarySelectionGoesBackToTheMenu) {
  for (const char* keys : {"8{Enter}", "9{Enter}"}) {
    TravoRun run = e2e::MakeRun("cancel", true);
    e2e::Start(run, std::string("{Enter}{Enter}") + keys + "{Esc}");
    ASSERT_EQ(run.status, 0) << keys << run.stderrText;
    EXPECT_EQ(run.Find("JD:"), 0) << keys;
    EXPECT_GT(run.Find("Select Option", 3), 0) << keys;
  }
}

}  // namespace

namespace {

// "+" during a session: Juno from the library is read in at the library's
// epoch (2022) and the session jumps back to 2024 March 15 with it.
TEST(SessionEphemeris, AsteroidAddedDuringASessionJoinsAtTheSessionEpoch) {
  TravoRun run = e2e::MakeRun("plus", true);
  e2e::Start(run, "{Enter}{Enter}12024.0315{Enter}1{Enter}+3{Enter}{Enter}{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const int n = run.FindLast("Juno      ");
  ASSERT_GT(n, 0);
  const Screen s = run.Dump(n);
  EXPECT_NE(s.At(2, 55, 45).find("2460384.5000000"), std::string::npos) << s.At(2, 55, 45);
  ExpectAgrees(s, 19, "Juno", SE_JUNO, 2460384.5, 0.05, 1.0);
  ExpectAgrees(s, 9, "Mars", SE_MARS, 2460384.5, 0.01, 0.1);
}

}  // namespace

namespace {

// Body name -> position (Gm) of a full state file (epoch, step, then per body
// a parameter line ending in the name, a position line and a velocity line).
std::map<std::string, std::array<double, 3>> StatePositions(const std::string& text) {
  std::map<std::string, std::array<double, 3>> out;
  std::istringstream in(text);
  std::string line, epoch, step;
  std::getline(in, epoch);
  std::getline(in, step);
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word, name;
    while (words >> word) name = word;
    std::string position, velocity;
    if (!std::getline(in, position) || !std::getline(in, velocity)) break;
    std::array<double, 3> p{};
    std::istringstream(position) >> p[0] >> p[1] >> p[2];
    out[name] = p;
  }
  return out;
}

// A session saved as a full N-body file and resumed with "7." (on the same
// DE421 constants) stays with the uninterrupted session over ten years.
TEST(SessionEphemeris, ResumedSessionStaysWithTheUninterruptedOne) {
  TravoRun straight = e2e::MakeRun("straight", true);
  e2e::Start(straight, "{Enter}{Enter}12024.0315{Enter}1{Enter}J2034.0315{Enter}{Esc}{Esc}");
  ASSERT_EQ(straight.status, 0) << straight.stderrText;

  TravoRun saved = e2e::MakeRun("saved", true);
  e2e::Start(saved, "{Enter}{Enter}12024.0315{Enter}1{Enter}{Esc}{Esc}");
  ASSERT_EQ(saved.status, 0) << saved.stderrText;
  std::filesystem::copy_file(saved.cwd / "FINAL.SLF", saved.cwd / "START.SLF");
  std::string erase;
  for (int i = 0; i < 12; ++i) erase += "{Backspace}";
  // DE421 chosen first (its constants), back to the menu, then "7." with START.SLF.
  e2e::Start(saved, "{Enter}{Enter}12024.0315{Enter}1{Enter}{Esc}7" + erase +
                        "START{Enter}1{Enter}J2034.0315{Enter}{Esc}{Esc}");
  ASSERT_EQ(saved.status, 0) << saved.stderrText;

  const auto a = StatePositions(e2e::ReadText(straight.cwd / "FINAL.SLF"));
  const auto b = StatePositions(e2e::ReadText(saved.cwd / "FINAL.SLF"));
  ASSERT_GE(a.size(), 13u);
  for (const auto& [name, p] : a) {
    ASSERT_TRUE(b.count(name)) << name;
    const auto& q = b.at(name);
    const double metres =
        std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                  (p[2] - q[2]) * (p[2] - q[2])) * 1e9;
    EXPECT_LT(metres, name == "Moon" ? 10.0 : 1.0) << name;
  }
}

}  // namespace

namespace {

// A minor-body file with its own major bodies: an Earth satellite on a
// 26 560 km circular orbit inclined 55 degrees (a GPS-like orbit), on the
// satellite data set, stepped hour by hour.
TEST(SessionEphemeris, SatelliteFileRunsOnTheSatelliteSet) {
  TravoRun run = e2e::MakeRun("satellite", true);
  const double v = std::sqrt(398600.4418 / 26560.0), inc = 55 * M_PI / 180;
  char text[512];
  std::snprintf(text, sizeof text,
                " %.16E\n 0.0 0.0 0.0 0.0  GPS-Test\n %.16E 0 0\n 0 %.16E %.16E\n 0 0 0 0\n",
                2460384.5 + 90000000, 0.02656, v * std::cos(inc), v * std::sin(inc));
  e2e::WriteText(run.cwd / "SAT.SLX", text);
  std::string erase;
  for (int i = 0; i < 12; ++i) erase += "{Backspace}";
  e2e::Start(run, "{Enter}{Enter}6" + erase + "SAT{Enter}0.01{Enter}     {Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  int hours = 0;
  double maxDec = 0;
  for (int n = run.Find("GPS-Test   "); n > 0; n = run.Find("GPS-Test   ", n + 1)) {
    const Screen s = run.Dump(n);
    for (int row = 6; row <= 20; ++row) {
      const std::string line = s.At(row, 1, 60);
      if (line.rfind("GPS-Test", 0) != 0) continue;
      // Distance from the Earth in Gm: stays on the circle within a few km.
      const double gm = std::atof(line.substr(41, 12).c_str());
      EXPECT_NEAR(gm, 0.02656, 0.00001) << line;
      double ra = 0, dec = 0;
      ParseRow(line, ra, dec);
      maxDec = std::max(maxDec, dec);
      ++hours;
    }
  }
  EXPECT_GE(hours, 6);
  // A quarter of the 12-hour period after the node: at the top of the orbit.
  EXPECT_NEAR(maxDec, 55.0, 0.3);
}

}  // namespace

namespace {

// "8." with Ceres and Eros from the asteroid library, then a comet added
// with "*": all on the screen at the library's epoch. The full set already
// integrates Ceres (its row within 0.1" of the Swiss Ephemeris): the
// library's is not added again. After the set without minor planets (kind
// 5) the library's Ceres joins, within 1" of the Swiss Ephemeris.
TEST(SessionEphemeris, LibraryAsteroidsAndAnAddedCometShowTogether) {
  struct Case {
    const char* what;
    const char* before;  // a session first, so that the library takes its data set
    int ceresRow;
    double raSeconds, decArcsec;
    int erosRow;
  };
  const Case cases[] = {
      {"full set", "", 16, 0.01, 0.1, 19},
      {"set without minor planets", "52022.0809{Enter}{Enter}{Esc}", 15, 0.07, 1.0, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TravoRun run = e2e::MakeRun("library", true);
    e2e::Start(run, std::string("{Enter}{Enter}") + c.before +
                        "81{Enter}433{Enter}{Enter}1{Enter}*1P{Enter}{Esc}{Esc}");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const int n = run.FindLast("Halley   ");
    ASSERT_GT(n, 0);
    const Screen s = run.Dump(n);
    EXPECT_NE(s.At(2, 55, 45).find("2459800.5000000"), std::string::npos) << s.At(2, 55, 45);
    ExpectAgrees(s, c.ceresRow, "Ceres", SE_CERES, 2459800.5, c.raSeconds, c.decArcsec);
    EXPECT_EQ(s.At(c.erosRow - 1, 1, 5), c.erosRow == 19 ? "Vesta" : "Ceres");
    EXPECT_EQ(s.At(c.erosRow, 1, 4), "Eros");
    EXPECT_EQ(s.At(c.erosRow + 1, 1, 9), "Halley   ");
  }
}

}  // namespace
