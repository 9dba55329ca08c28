// Search set-up: the body prompt's syntax as a table of entries, the limits
// and defaults of every prompt, and the two dialogs and the overwrite check
// driven by key scripts on a headless console.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "scratch_files.h"
#include "scripted_console.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/key_script.h"
#include "search/setup.h"

namespace travo::search {
namespace {

using platform::Console;

// The search panels need the session screen: 99 x 30 unless a test says otherwise.
std::unique_ptr<Console> ScriptedConsole(const std::string& keys, int width = 99, int rows = 30) {
  // The defaults matter to PanelText, which cuts columns 75 to 95 out of a row, so a console
  // narrower than 96 columns would not hold the whole panel.
  return scripted::ScriptedConsole(keys, width, rows);
}

// The position in this list is the body number that the tables below expect: 0 is the Sun, 10 the
// Moon, 20 Amor. The order matters as well: "URN" gives 6 because Saturn contains it. Insert a
// name in the middle and the expected numbers after it shift.
const std::vector<std::string> kNames = {"Sun", "Mercury", "Venus", "Earth", "Mars", "Jupiter",
                                         "Saturn", "Uranus", "Neptune", "Pluto", "Moon", "Ceres",
                                         "Pallas", "Vesta", "Eros", "Halley", "Apophis", "Icarus",
                                         "Toro", "Geographo", "Amor"};

// The context holds pointers to the star catalogue beside it and to the shared name list. A copy
// of a Fixture would therefore still point at the stars of the original, so each test builds its
// own and keeps it alive as long as the context is used.
struct Fixture {
  catalog::StarCatalogue stars;
  SetupContext context;
  // A larger n changes the limits but adds no names: with n = 3000 the list still ends at number
  // 20, so those tests enter bodies by number.
  Fixture(int n = 20) {
    // The count leaves out slot 0, so three stars go with four catalogue numbers, and the stars
    // themselves are in slots 1 to 3.
    stars.count = 3;
    stars.catalogueNumber = {0, 87901, 1234, 1234};  // slot 0 = custom direction; a duplicate
    context.bodyCount = n;
    // The index stays 10 even when n is smaller. With n = 9 the Moon lies beyond the set, which is
    // how the dialog tests get a menu without its Moon lines.
    context.moonIndex = 10;
    context.names = &kNames;
    context.stars = &stars;
  }
};

std::string PanelText(const Console& c, int row) { return c.RowText(row).substr(75, 21); }

// ---------------------------------------------------------------- parsers

TEST(LeadingValueTest, Forms) {
  // Reading stops at the first character that cannot continue the number, and text with no leading
  // number gives 0. "2-40" gives 2, "2D2" takes D as an exponent letter and gives 200, and "3E"
  // has no exponent digits, so the E is dropped and 3 remains.
  const struct {
    const char* text;
    double value;
  } cases[] = {{"5", 5},       {"  -7", -7}, {"2-40", 2},  {"5/3", 5},   {"MARS", 0}, {"", 0},
               {"1.5e1", 15},  {"2D2", 200}, {"-", 0},     {".5", 0.5},  {"3E", 3},   {"+4x", 4}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(LeadingValue(c.text), c.value) << c.text;
}

// In the expected values a selected body of -1 means every body and a second of -1 means no
// partner. The range stays at 0 to N = 20 unless a dash narrows it. "25" shows how the forms
// differ: the spatial one turns it into body 21, N + 1, marked as the origin, while the angular
// one leaves -1.
TEST(ParseBodyEntryTest, Syntax) {
  const struct {
    const char* entry;
    BodyPromptForm form;
    int selected, second, low, high;
    bool rangeActive, longitude, origin;
  } cases[] = {
      {"-1", BodyPromptForm::Spatial, -1, -1, 0, 20, false, false, false},
      {"5", BodyPromptForm::Spatial, 5, -1, 0, 20, false, false, false},
      {" 5/3 ", BodyPromptForm::Spatial, 5, 3, 0, 20, false, false, false},
      {"5/0", BodyPromptForm::Angular, 5, 0, 0, 20, false, false, false},   // the Sun as partner
      {"5/5", BodyPromptForm::Spatial, 5, -1, 0, 20, false, false, false},  // same body
      {"5/99", BodyPromptForm::Spatial, 5, -1, 0, 20, false, false, false}, // beyond N
      {"5/-3", BodyPromptForm::Spatial, -1, -1, 3, 5, true, false, false},  // a dash anywhere: a range
      {"2-15", BodyPromptForm::Spatial, -1, -1, 2, 15, true, false, false},
      {"15-2", BodyPromptForm::Angular, -1, -1, 2, 15, true, false, false},  // backwards: swapped
      {"2-40", BodyPromptForm::Spatial, -1, -1, 2, 20, true, false, false},  // clamped to N
      {"0-20", BodyPromptForm::Spatial, -1, -1, 0, 20, false, false, false}, // the whole set
      {"-7", BodyPromptForm::Spatial, -1, -1, 0, 7, true, false, false},
      {"mars", BodyPromptForm::Spatial, 4, -1, 0, 20, false, false, false},
      {"URN", BodyPromptForm::Angular, 6, -1, 0, 20, false, false, false},   // Saturn contains URN
      {"xyzzy", BodyPromptForm::Spatial, -1, -1, 0, 20, false, false, false}, // unknown name (refused)
      {"ab", BodyPromptForm::Spatial, 0, -1, 0, 20, false, false, false},    // short text: the Sun
      {"", BodyPromptForm::Spatial, 0, -1, 0, 20, false, false, false},
      {"5/C", BodyPromptForm::Angular, 5, -1, 0, 20, false, true, false},
      {"5.6", BodyPromptForm::Spatial, 6, -1, 0, 20, false, false, false},   // rounded
      {"25", BodyPromptForm::Spatial, 21, -1, 0, 20, false, false, true},    // origin pseudo-body
      {"25", BodyPromptForm::Angular, -1, -1, 0, 20, false, false, false},
      {"99999999999", BodyPromptForm::Angular, -1, -1, 0, 20, false, false, false},
  };
  Fixture f;
  for (const auto& c : cases) {
    SearchSettings s;
    // The returned message is not looked at here, although some rows are refused; this test fixes
    // what the settings hold afterwards, and UnknownBodiesAreRefused checks the messages.
    ParseBodyEntry(c.entry, c.form, f.context, s);
    EXPECT_EQ(s.selectedBody, c.selected) << c.entry;
    EXPECT_EQ(s.secondBody, c.second) << c.entry;
    EXPECT_EQ(s.rangeLow, c.low) << c.entry;
    EXPECT_EQ(s.rangeHigh, c.high) << c.entry;
    EXPECT_EQ(s.rangeActive, c.rangeActive) << c.entry;
    EXPECT_EQ(s.longitudeMode, c.longitude) << c.entry;
    EXPECT_EQ(s.originBody, c.origin) << c.entry;
  }
}

// A name on either side of "/" is the body of that name ("EROS/3" was the
// Sun with the Earth, "VENUS/0" the Sun with every body); a name no body has
// is refused with a message, and the body asked again.
TEST(ParseBodyEntryTest, NamesOnEitherSideOfTheSlash) {
  const struct {
    const char* entry;
    int selected, second;
    const char* problem;
  } cases[] = {
      {"EROS/3", 14, 3, ""},      {"VENUS/0", 2, 0, ""},  {"MARS/JUPITER", 4, 5, ""},
      {"5/EARTH", 5, 3, ""},      {"ceres / moon", 11, 10, ""},
      {"NOPE/3", 0, 3, "No body named NOPE"}, {"4/XYZZY", 4, -1, "No body named XYZZY"},
      {"5/C", 5, -1, ""},  // the longitude form, not a name
  };
  Fixture f;
  for (const auto& c : cases) {
    SearchSettings s;
    const std::string problem = ParseBodyEntry(c.entry, BodyPromptForm::Angular, f.context, s);
    EXPECT_EQ(problem, c.problem) << c.entry;
    // After a refusal the dialog asks again, so the bodies left in the settings do not count. The
    // numbers in the two refused rows are therefore not compared.
    if (problem.empty()) {
      EXPECT_EQ(s.selectedBody, c.selected) << c.entry;
      EXPECT_EQ(s.secondBody, c.second) << c.entry;
    }
  }
}

// An unnumbered body carries its readable designation as its name; either
// form of the designation names it.
TEST(ParseBodyEntryTest, ProvisionalDesignationsInEitherForm) {
  // The two added names become numbers 21 and 22, which is why the fixture below is built with 22
  // bodies. The context keeps a pointer to this local list, so the list has to outlive the parsing
  // calls.
  std::vector<std::string> names = kNames;
  // K22O15U is the packed form of this name: K22 stands for 2022, O and the final U are the two
  // letters, and 15 is the number after them. The name added next has no space, while its entry
  // has one, so spacing must not decide a match either.
  names.push_back("2022 OU15");
  names.push_back("2007TA418");
  Fixture f(22);
  f.context.names = &names;
  for (const auto& [entry, body] : std::vector<std::pair<std::string, int>>{
           {"K22O15U/3", 21}, {"2022OU15/3", 21}, {"2022 OU15/3", 21}, {"2007 TA418/3", 22},
           {"2022 OU15", 21}, {"K22O15U", 21}}) {
    // A designation that starts with its year is a name, not a body number
    // beyond N, at every prompt.
    for (BodyPromptForm form : {BodyPromptForm::Angular, BodyPromptForm::Spatial}) {
      // Read as a number, 2022 would lie beyond N = 22: the angular form would refuse it and the
      // spatial form would take it for the origin. Running both forms guards against either
      // outcome.
      SearchSettings s;
      EXPECT_EQ(ParseBodyEntry(entry, form, f.context, s), "") << entry;
      EXPECT_EQ(s.selectedBody, body) << entry;
    }
  }
  int32_t body = -1;
  EXPECT_EQ(ParseExtremesBody("2022 OU15", f.context, body), "");
  EXPECT_EQ(body, 21);
  EXPECT_EQ(ParseExtremesBody("99999", f.context, body), "No body number 99999");
}

// /O, /Q and /E where they do not apply (every body, the stars) are refused
// with a message instead of being dropped unseen (YA-1, 1/O was a
// least-separation search).
TEST(ParseAngleEntryTest, OptionsThatDoNotApplyAreRefused) {
  const struct {
    const char* entry;
    char key;
    int selected;
    bool star;
    const char* problem;
  } cases[] = {
      {"1/O", 'A', -1, false, "/O does not apply"},
      {"1/Q", 'A', -1, false, "/Q does not apply"},
      {"1/E", 'X', 10, true, "/E does not apply"},
      {"1/O", 'A', 5, false, ""},
      {"1/C", 'A', -1, false, ""},
      {"1/M3", 'A', -1, false, ""},
  };
  for (const auto& c : cases) {
    SearchSettings s;
    s.selectedBody = c.selected;
    s.starMode = c.star;
    // The parser reads the selected body and the star mode from the settings, so both have to be
    // set before the call. That is why "1/O" is refused with -1 and accepted with body 5. The 20
    // is the number of bodies.
    EXPECT_EQ(ParseAngleEntry(c.entry, c.key, 20, s), c.problem) << c.entry;
  }
}

TEST(ParseBodyEntryTest, StarsAndCustomDirection) {
  Fixture f;
  {
    SearchSettings s;
    // Star mode must be on before the entry is parsed, since it makes the number after the slash a
    // catalogue number and not a partner body.
    s.starMode = true;
    ParseBodyEntry("/1234", BodyPromptForm::Angular, f.context, s);
    EXPECT_TRUE(s.oneStar);
    EXPECT_EQ(s.starIndex, 2);         // first match in load order
    EXPECT_EQ(s.selectedBody, -1);     // no body text: every body against the star
  }
  {
    SearchSettings s;
    s.starMode = true;
    ParseBodyEntry("4/555", BodyPromptForm::Angular, f.context, s);
    EXPECT_FALSE(s.oneStar);           // unknown star: all stars
    EXPECT_EQ(s.selectedBody, 4);
    EXPECT_EQ(s.secondBody, -1);       // a star number is never a body
  }
  {
    SearchSettings s;
    s.starMode = true;
    // A custom direction needs no slash and no star number: "3" alone selects slot 0 as the one
    // star and body 3 to run against it.
    s.customDirection = true;
    ParseBodyEntry("3", BodyPromptForm::Angular, f.context, s);
    EXPECT_TRUE(s.oneStar);
    EXPECT_EQ(s.starIndex, 0);
    EXPECT_EQ(s.selectedBody, 3);
  }
}

// A name or number no body has would have run the search for every body:
// it is refused with its reason (and the dialog asks again); the forms that
// mean every body on purpose are not.
TEST(ParseBodyEntryTest, UnknownBodiesAreRefused) {
  // The message quotes the entry in upper case, but just the ASCII letters are changed, so "Märs"
  // comes back as "MäRS". The numbers 20 and 21 lie on either side of the edge at N = 20.
  const struct {
    const char* entry;
    BodyPromptForm form;
    const char* problem;
  } cases[] = {
      {"zzz", BodyPromptForm::Angular, "No body named ZZZ"},
      {"xyzzy", BodyPromptForm::Spatial, "No body named XYZZY"},
      {"Märs", BodyPromptForm::Angular, "No body named MäRS"},
      {"99999", BodyPromptForm::Angular, "No body number 99999"},
      {"21", BodyPromptForm::Angular, "No body number 21"},
      {"99999", BodyPromptForm::Spatial, ""},  // beyond N: the origin pseudo-body
      {"-1", BodyPromptForm::Angular, ""},
      {"mars", BodyPromptForm::Angular, ""},
      {"20", BodyPromptForm::Angular, ""},
      {"2-15", BodyPromptForm::Angular, ""},
  };
  Fixture f;
  for (const auto& c : cases) {
    SearchSettings s;
    EXPECT_EQ(ParseBodyEntry(c.entry, c.form, f.context, s), c.problem) << c.entry;
  }
  // In a star search too; a star number alone ("/123") means every body.
  for (const auto& [entry, problem] : {std::pair{"25/123", "No body number 25"}, std::pair{"/123", ""},
                                       std::pair{"5/123", ""}}) {
    // The body in front of the slash is still checked against N, so 25 is refused. Star 123 is not
    // in the fixture's catalogue either, yet that brings no message.
    SearchSettings s;
    s.starMode = true;
    EXPECT_EQ(ParseBodyEntry(entry, BodyPromptForm::Angular, f.context, s), problem) << entry;
  }
}

TEST(ParseExtremesBodyTest, NamesNumbersAndRefusals) {
  // This prompt knows no ranges: "-5" is refused here, where the body prompt of the pair search
  // would read a range from 0 to 5. The message repeats the entry as given, without changing its
  // case, and an empty entry means the Sun.
  const struct {
    const char* entry;
    int body;
    const char* problem;
  } cases[] = {
      {"-1", -1, ""},    {"", 0, ""},     {"4", 4, ""},         {"20", 20, ""},
      {"mars", 4, ""},   {"Saturn", 6, ""},
      {"zzz", -1, "No body named zzz"},  {"Märs", -1, "No body named Märs"},
      {"99999", -1, "No body number 99999"}, {"21", -1, "No body number 21"},
      {"-5", -1, "No body number -5"},
  };
  Fixture f;
  for (const auto& c : cases) {
    // No row expects 7, so a parser that left the body untouched would fail in each of them. A
    // refusal has to set it to -1.
    int32_t body = 7;
    EXPECT_EQ(ParseExtremesBody(c.entry, f.context, body), c.problem) << c.entry;
    EXPECT_EQ(body, c.body) << c.entry;
  }
}

// A limit beyond the bound is taken as the bound, and the note says so.
TEST(LimitNoteTest, ClampsAreSaid) {
  Fixture f;
  SearchSettings s;
  ParseAngleEntry("100", 'A', 20, s);
  // With every body and N = 20 the bound is 30 degrees. The byte \xf8 is the degree sign of the
  // console's code page 437; the comma after it also ends the escape, which would swallow a
  // following hexadecimal digit.
  EXPECT_EQ(s.limitNote, "Max angle 30\xf8, the largest for this search: '100' asked");
  // The same settings are used again on purpose: an entry within the bound has to wipe the note
  // left by the one before, or the panel would report a clamp that did not happen.
  ParseAngleEntry("20", 'A', 20, s);
  EXPECT_EQ(s.limitNote, "");
  s.selectedBody = 5;
  ParseAngleEntry("100/O", 'A', 20, s);  // the option sets its own limit: nothing to say
  EXPECT_EQ(s.limitNote, "");
  SearchSettings d;
  // The temporary fixture lives until the end of this statement, long enough for the parser to use
  // its context, but the context must not be kept for later.
  ParseBodyEntry("-1", BodyPromptForm::Spatial, Fixture(3000).context, d);
  ParseDistanceEntry("1e12", 3000, d);
  EXPECT_EQ(d.limitNote, "Dmax 15000 (/1000 km), the largest for this search: '1e12' asked");
  ParseDistanceEntry("12000", 3000, d);
  EXPECT_EQ(d.limitNote, "");
}

TEST(DistanceLimitTest, BoundsAndEntries) {
  // For every body the bound falls as N grows: 9999999 up to 128, 60000 up to 512, 30000 up to
  // 2023, then 15000. The range 2-5 multiplies it by ten, so 3000 bodies give 150000, while 100
  // bodies stay at 9999999. The farthest option stores 99999999, above any bound in the table, so
  // it cannot be confused with a typed distance.
  const struct {
    int n;
    const char* bodies;
    const char* entry;
    int bound, limit;
    bool farthest;
  } cases[] = {
      {3000, "-1", "20000", 15000, 15000, false},
      {3000, "-1", "12000.4", 15000, 12000, false},
      {3000, "2-5", "20000", 150000, 20000, false},  // small range: ten times the bound
      {9000, "-1", "7000", 5000, 5000, false},
      {2024, "-1", "1", 15000, 1, false},
      {2023, "-1", "1", 30000, 1, false},
      {513, "-1", "1", 30000, 1, false},
      {512, "-1", "1", 60000, 1, false},
      {129, "-1", "1", 60000, 1, false},
      {128, "-1", "-500", 9999999, 500, false},      // the sign is dropped
      {100, "2-5", "1", 9999999, 1, false},          // never beyond the overall bound
      {3000, "5", "1e12", 9999999, 9999999, false},
      {3000, "-1", "abc", 15000, 0, false},          // not a number: cancelled
      {3000, "5", "/A", 9999999, 99999999, true},
      {3000, "-1", "/a", 15000, 0, false},           // farthest not offered for all of 3000
      {50, "-1", "100/a", 9999999, 99999999, true},
  };
  for (const auto& c : cases) {
    Fixture f(c.n);
    SearchSettings s;
    // The bodies have to be parsed first, because the bound depends on the selection: with 3000
    // bodies it is 15000 for all of them but 9999999 for body 5 alone.
    ParseBodyEntry(c.bodies, BodyPromptForm::Spatial, f.context, s);
    EXPECT_EQ(DistanceBound(s, c.n), c.bound) << c.n << " " << c.bodies;
    ParseDistanceEntry(c.entry, c.n, s);
    EXPECT_EQ(s.distanceLimit, c.limit) << c.n << " " << c.entry;
    EXPECT_EQ(s.farthest, c.farthest) << c.entry;
  }
}

TEST(AngleLimitTest, BoundTable) {
  // Rows come mostly in pairs on either side of a step: for one body against the rest the bound is
  // 75 degrees at N = 31 and 30 at 32. Naming a partner brings 75 back at 32, and a single star
  // gives 30 at N = 16, where every body without a star has 45.
  const struct {
    int n, selected, second;
    bool oneStar;
    double bound;
  } cases[] = {
      {20, 5, -1, false, 75},   {31, 5, -1, false, 75},    {32, 5, -1, false, 30},
      {32, 5, 3, false, 75},    {16, -1, -1, false, 45},   {17, -1, -1, false, 30},
      {64, -1, -1, false, 12},  {65, -1, -1, false, 5},    {255, -1, -1, false, 5},
      {256, -1, -1, false, 2},  {1048, -1, -1, false, 2},  {1049, -1, -1, false, 1},
      {2846, -1, -1, false, 1}, {2847, -1, -1, false, 0.75}, {4582, -1, -1, false, 0.75}, {4583, -1, -1, false, 0.5},
      {8062, -1, -1, false, 0.5}, {8063, -1, -1, false, 0.25}, {40000, -1, -1, false, 0.125},
      {16, -1, -1, true, 30},   {100, -1, -1, true, 10},
  };
  for (const auto& c : cases) {
    SearchSettings s;
    s.selectedBody = c.selected;
    s.secondBody = c.second;
    s.oneStar = c.oneStar;
    EXPECT_DOUBLE_EQ(AngleBound(s, c.n), c.bound) << c.n << " " << c.selected;
  }
}

TEST(AngleLimitTest, Entries) {
  // Limits are stored in thousandths of a degree, so "1.5" becomes 1500. /O and /E replace the
  // typed number with 180 degrees and /Q with 90; /O, /Q and /C also switch to longitude, /E does
  // not. /M5 is stored as a minimum of 3, while /M and /M2 both give 1.
  const struct {
    const char* entry;
    char key;
    int selected;
    bool star;
    int angle, starAngle;
    bool longitude, opposition, quadrature, elongation, multiple;
    int multipleMinimum;
  } cases[] = {
      // N = 20 and a selected body: bound 75 degrees.
      {"2/O", 'A', 5, false, 180000, 0, true, true, false, false, false, 0},
      {"2/o", 'A', -1, false, 2000, 0, false, false, false, false, false, 0},  // no body: no opposition
      {"/Q", 'M', 10, false, 90000, 0, true, false, true, false, false, 0},
      {"1/E", 'E', 10, false, 180000, 0, false, false, false, true, false, 0},
      {"1.5/C", 'A', -1, false, 1500, 0, true, false, false, false, false, 0},
      {"1/M5", 'A', -1, false, 1000, 0, false, false, false, false, true, 3},
      {"1/M", 'A', -1, false, 1000, 0, false, false, false, false, true, 1},
      {"1/M2", 'A', -1, false, 1000, 0, false, false, false, false, true, 1},
      {"100", 'A', -1, false, 30000, 0, false, false, false, false, false, 0},   // clamped (bound 30)
      {"-100", 'A', -1, false, -30000, 0, false, false, false, false, false, 0}, // sign kept
      {"abc", 'A', 5, false, 0, 0, false, false, false, false, false, 0},        // cancelled
      {"0.5", '*', -1, true, 0, 500, false, false, false, false, false, 0},      // moves to the star limit
      {"1/O", 'X', 10, true, 0, 1000, false, false, false, false, false, 0},     // no opposition with stars
  };
  for (const auto& c : cases) {
    SearchSettings s;
    s.selectedBody = c.selected;
    s.starMode = c.star;
    // The return value is ignored, since some rows, such as "1/O" with a star, are refused with a
    // message. Their settings must still show the option as off and the typed number as the limit.
    ParseAngleEntry(c.entry, c.key, 20, s);
    EXPECT_EQ(s.angleLimit, c.angle) << c.entry;
    EXPECT_EQ(s.starAngleLimit, c.starAngle) << c.entry;
    EXPECT_EQ(s.longitudeMode, c.longitude) << c.entry;
    EXPECT_EQ(s.opposition, c.opposition) << c.entry;
    EXPECT_EQ(s.quadrature, c.quadrature) << c.entry;
    EXPECT_EQ(s.maxElongation, c.elongation) << c.entry;
    EXPECT_EQ(s.multipleConjunction, c.multiple) << c.entry;
    EXPECT_EQ(s.multipleMinimum, c.multipleMinimum) << c.entry;
    // A star takes the place of the partner, so parsing the angle must not bring a second body
    // back.
    if (c.star) {
      EXPECT_EQ(s.secondBody, -1) << c.entry;
    }
  }
}

// A blank entry takes the default of 15; anything else is held between 5 and 45. "abc" is not
// blank, so it counts as 0 and is raised to 5 instead of getting the default. Fractions within the
// limits are kept.
TEST(GeoWindowTest, DefaultAndClamp) {
  EXPECT_EQ(ParseGeoWindow(""), 15);
  EXPECT_EQ(ParseGeoWindow("   "), 15);
  EXPECT_EQ(ParseGeoWindow("60"), 45);
  EXPECT_EQ(ParseGeoWindow("2"), 5);
  EXPECT_EQ(ParseGeoWindow("20.5"), 20.5);
  EXPECT_EQ(ParseGeoWindow("abc"), 5);
}

TEST(CustomDirectionTest, UnitVectorInSlotZero) {
  catalog::StarCatalogue stars;
  // For longitude 90 and latitude 30 the components are cos 30 * cos 90 = 0, cos 30 * sin 90 =
  // sqrt(3) / 2 and sin 30 = 0.5.
  StoreCustomDirection(90, 30, stars);
  EXPECT_NEAR(stars.x[0], 0, 1e-15);
  EXPECT_NEAR(stars.y[0], std::sqrt(3.0) / 2, 1e-15);
  EXPECT_NEAR(stars.z[0], 0.5, 1e-15);
  EXPECT_EQ(stars.zi[0], 1000000000);
}

// ---------------------------------------------------------------- dialogs

TEST(CloseApproachDialogTest, WithoutMoonOnlyFourKindsAndMIsIgnored) {
  Fixture f(9);  // the Moon (10) is not in the set
  // M and E are not on the menu without the Moon, so both keys are passed over and S makes the
  // choice; 5 and 100 then answer the body and distance prompts. Had E been taken, the moon mode
  // would be on.
  auto console = ScriptedConsole("MES5{Enter}100{Enter}");
  SearchSettings s;
  CloseApproachDialog(*console, f.context, s);
  EXPECT_EQ(s.selectedBody, 5);
  EXPECT_EQ(s.distanceLimit, 100);
  EXPECT_FALSE(s.moonMode);
  EXPECT_EQ(s.angleLimit, 0);
}

// A choice that is not offered leaves its row blank and the others stay where they are. The rows
// are fixed because a mouse click picks a line by its row.
TEST(CloseApproachDialogTest, MenuLines) {
  const struct {
    int n;
    bool moon;
  } cases[] = {{9, false}, {20, true}};
  for (const auto& c : cases) {
    Fixture f(c.n);
    auto console = ScriptedConsole("");  // the script has run out at the first wait
    SearchSettings s;
    // Running out of keys is how these tests stop a dialog at a prompt: the exception leaves the
    // console as it was at that moment, and the panel can then be read.
    EXPECT_THROW(CloseApproachDialog(*console, f.context, s), platform::ScriptExhausted);
    EXPECT_EQ(PanelText(*console, 20).substr(0, 13), " S = Spatial ");
    EXPECT_EQ(PanelText(*console, 21).substr(0, 13), " A = Angular ");
    EXPECT_EQ(PanelText(*console, 22).substr(0, 17), c.moon ? " M = Moon-Planets" : std::string(17, ' '));
    EXPECT_EQ(PanelText(*console, 23).substr(0, 14), c.moon ? " E = Moon-Sun " : std::string(14, ' '));
    EXPECT_EQ(PanelText(*console, 24).substr(0, 15), " * = Star Conj.");
    EXPECT_EQ(PanelText(*console, 25).substr(0, 15), c.moon ? " X = Moon-Stars" : std::string(15, ' '));
    EXPECT_EQ(PanelText(*console, 26).substr(0, 18), " C = Custom Coord.");
    EXPECT_EQ(PanelText(*console, 28).substr(0, 1), "?");
  }
}

TEST(CloseApproachDialogTest, EscLeavesEveryLimitOff) {
  Fixture f;
  auto console = ScriptedConsole("{Esc}");
  SearchSettings s;
  // The limits start above zero so that the test proves Esc clears them; with fresh settings it
  // would pass even if the dialog did nothing.
  s.distanceLimit = 5;
  s.angleLimit = 5;
  s.starAngleLimit = 5;
  CloseApproachDialog(*console, f.context, s);
  EXPECT_FALSE(PairSearchOn(s));
  EXPECT_FALSE(console->CursorVisible());
}

TEST(CloseApproachDialogTest, BoundShownForManyBodies) {
  Fixture f(3000);
  // The menu key takes effect without Enter, while the body entry needs one. The keys end at the
  // distance prompt, which shows 15000, the bound for every one of 3000 bodies.
  auto console = ScriptedConsole("s-1{Enter}");
  SearchSettings s;
  EXPECT_THROW(CloseApproachDialog(*console, f.context, s), platform::ScriptExhausted);
  EXPECT_EQ(PanelText(*console, 20).substr(0, 15), "Dmax (/1000 Km)");
  EXPECT_EQ(PanelText(*console, 21).substr(0, 20), "1-  15000 (0=Cancel)");
  EXPECT_EQ(PanelText(*console, 22).substr(0, 19), std::string(19, ' '));  // no farthest offer
}

TEST(CloseApproachDialogTest, ClickOnAngularLineAndOpposition) {
  Fixture f;
  f.context.topocentric = true;
  // Row 21 holds the Angular line and column 78 lies inside the panel, so the click acts like the
  // A key. The last Enter is an empty answer to the geocentric window prompt, which the
  // topocentric context adds, and it gives the default of 15.
  auto console = ScriptedConsole("{Click 21,78}mars{Enter}2/O{Enter}{Enter}");
  SearchSettings s;
  CloseApproachDialog(*console, f.context, s);
  EXPECT_EQ(s.selectedBody, 4);
  EXPECT_EQ(s.angleLimit, 180000);
  EXPECT_TRUE(s.opposition);
  EXPECT_TRUE(s.longitudeMode);
  EXPECT_EQ(s.geoWindow, 15);
}

TEST(CloseApproachDialogTest, MoonSunSkipsBodyPrompt) {
  Fixture f;
  // The single entry after the menu key is the angle, 1 degree stored as 1000. The dialog sets the
  // Moon as the body itself, so a body typed here would be read as the angle.
  auto console = ScriptedConsole("e1{Enter}");
  SearchSettings s;
  CloseApproachDialog(*console, f.context, s);
  EXPECT_EQ(s.selectedBody, 10);
  EXPECT_TRUE(s.moonMode);
  EXPECT_TRUE(s.eclipseMode);
  EXPECT_EQ(s.angleLimit, 1000);
}

TEST(CloseApproachDialogTest, CustomDirection) {
  Fixture f;
  // Four slots match the fixture's four catalogue numbers, one for the custom direction and three
  // for stars. The dialog overwrites slot 0.
  f.stars.x.assign(4, 0.0);
  f.stars.y.assign(4, 0.0);
  f.stars.z.assign(4, 0.0);
  // The answers are the two angles of the direction, 90 and 0, then -1 for every body and 1 for
  // the angle. That angle goes to the star limit as 1000 and the ordinary angle limit stays 0. The
  // direction has the components 0, 1 and 0.
  auto console = ScriptedConsole("C90{Enter}0{Enter}-1{Enter}1{Enter}");
  SearchSettings s;
  CloseApproachDialog(*console, f.context, s);
  EXPECT_TRUE(s.customDirection);
  EXPECT_TRUE(s.starMode);
  EXPECT_TRUE(s.oneStar);
  EXPECT_EQ(s.starIndex, 0);
  EXPECT_EQ(s.starAngleLimit, 1000);
  EXPECT_EQ(s.angleLimit, 0);
  EXPECT_NEAR(f.stars.y[0], 1, 1e-15);
}

TEST(CustomDirectionTest, PromptsFollowTheEclipticToggle) {
  for (bool ecliptic : {true, false}) {
    Fixture f;
    f.context.ecliptic = ecliptic;
    auto console = ScriptedConsole("");
    // The row passed in, 22, takes the prompt text, and the answer is typed on the row below it.
    EXPECT_THROW(CustomDirectionInput(*console, 22, f.context), platform::ScriptExhausted);
    EXPECT_EQ(PanelText(*console, 22).substr(0, 19), ecliptic ? "Enter Long.  (deg.)" : "Enter  R.A.  (deg.)");
    EXPECT_EQ(PanelText(*console, 23).substr(0, 2), "? ");
  }
}

TEST(ExtremesDialogTest, ModesAndBodies) {
  const struct {
    const char* keys;
    bool on, zero, stationary;
    int body;
  } cases[] = {
      {"0MARS{Enter}", true, true, false, 4},
      {"m-1{Enter}", true, false, false, -1},
      // No such body: said on the panel's last row, and asked again.
      {"S99{Enter}5{Enter}", true, false, true, 5},
      {"M-5{Enter}-1{Enter}", true, false, false, -1},
      {"Mzzz{Enter}mars{Enter}", true, false, false, 4},
      {"Mab{Enter}", true, false, false, 0},     // two characters: the Sun
      {"{Click 23,80}3{Enter}", true, false, true, 3},
      {"{Esc}", false, false, false, -1},
  };
  for (const auto& c : cases) {
    Fixture f;
    auto console = ScriptedConsole(c.keys);
    SearchSettings s;
    // Starting from body 7 lets the Esc row show that leaving the dialog resets the body to -1. In
    // the refused rows the second entry follows without a new mode key, so the chosen mode has to
    // survive the refusal.
    s.selectedBody = 7;
    ExtremesDialog(*console, f.context, s);
    EXPECT_EQ(s.extremaOn, c.on) << c.keys;
    EXPECT_EQ(s.zeroMode, c.zero) << c.keys;
    EXPECT_EQ(s.stationaryMode, c.stationary) << c.keys;
    EXPECT_EQ(s.selectedBody, c.body) << c.keys;
  }
  Fixture f;
  auto console = ScriptedConsole("Szzz{Enter}");
  SearchSettings s;
  EXPECT_THROW(ExtremesDialog(*console, f.context, s), platform::ScriptExhausted);
  // The message is padded to the 21 columns of the panel, 17 characters and 4 spaces, so nothing
  // of an earlier text can remain. ParseExtremesBody itself would quote zzz as given; the capitals
  // arise on the way through the dialog.
  EXPECT_EQ(PanelText(*console, 24), "No body named ZZZ    ");
  EXPECT_EQ(PanelText(*console, 23), std::string(21, ' '));  // the entry, cleared to ask again
}

// ---------------------------------------------------------------- overwrite check

class OverwriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory carries the name of the running test, so tests of this class do not see each
    // other's files even when they run at the same time.
    dir_ = std::filesystem::path(TRAVO_BUILD_DIR) / "search_setup_tmp" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Clearing comes before creating because nothing is removed after a test: a report left by the
    // previous run would bring up the warning in tests that expect none. A missing directory is no
    // error here.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before the check looks for it. EveryReportTheSearchEmptiesBringsTheWarning compares this
  // content later.
  void Touch(const std::string& name) { std::ofstream(dir_ / name) << "x\n"; }
  std::filesystem::path dir_;
};

TEST_F(OverwriteTest, NoReportsGoesOnWithoutAsking) {
  // The name differs from the first pattern in its extension alone, so this also shows that a
  // backup does not count as a report.
  Touch("MINDIST.BAK");
  auto console = ScriptedConsole("");  // asking would throw: no keys
  EXPECT_FALSE(OverwriteCheck(*console, dir_.string(), {"MINDIST.DAT", "MAXMI???.DAT"}));
}

TEST_F(OverwriteTest, AsksAndWaitsForYOrN) {
  Touch("maxmilat.dat");
  {
    // The file matches although its name is in lower case, with "lat" filling the three question
    // marks. The keys x and q are passed over; N then returns true, which means stop, while false
    // means go on.
    auto console = ScriptedConsole("xqN");
    EXPECT_TRUE(OverwriteCheck(*console, dir_.string(), {"MAXMI???.DAT"}));
    // A block of 81 columns is centred on the 99 of the screen, which leaves 9 on the left, and
    // the text starts 19 further in, at column 28.
    const int left = (99 - 81) / 2 + 19;
    EXPECT_EQ(console->RowText(14).substr(left, 39), "Existing datafiles will be overwritten ");
    EXPECT_EQ(console->RowText(15).substr(left, 41), "Rename the files if you want to save them");
    EXPECT_EQ(console->RowText(17).substr(left, 35), " Press Y key when ready, N to abort");
    EXPECT_NE(console->RowText(12).find("Warning"), std::string::npos);
    // 201 and 188 are the upper left and lower right corners of a double frame in code page 437.
    // The longest text has 41 characters and fills columns 28 to 68, so the frame stands at 27 and
    // 69. The cast is needed because a plain char may be signed and would compare as negative.
    EXPECT_EQ(static_cast<uint8_t>(console->RowText(11)[left - 1]), 201);
    EXPECT_EQ(static_cast<uint8_t>(console->RowText(18)[left + 41]), 188);
  }
  {
    auto console = ScriptedConsole("y");
    EXPECT_FALSE(OverwriteCheck(*console, dir_.string(), {"MAXMI???.DAT"}));
  }
}

TEST_F(OverwriteTest, AbortClearsTheSearch) {
  Touch("MINDIST.DAT");
  Fixture f;
  auto console = ScriptedConsole("S5{Enter}100{Enter}N");
  SearchSettings s;
  // 'Y' leads to the close approach dialog, which uses up the keys as far as the second Enter; the
  // final N answers the warning. An abort has to clear the limits too, or a caller that looks at
  // the settings would still find a search switched on.
  EXPECT_FALSE(SetUpSearch(*console, 'Y', f.context, s, dir_.string()));
  EXPECT_FALSE(PairSearchOn(s));

  auto again = ScriptedConsole("S5{Enter}100{Enter}Y");
  // The settings are those of the aborted run, so this also shows that a new set-up starts
  // properly from them.
  EXPECT_TRUE(SetUpSearch(*again, 'Y', f.context, s, dir_.string()));
  EXPECT_EQ(s.distanceLimit, 100);
}

// Every report the search empties or replaces counts, not only the main one:
// each alone, left by an earlier run, brings the warning, and N keeps it.
TEST_F(OverwriteTest, EveryReportTheSearchEmptiesBringsTheWarning) {
  for (const char* name : {"WARNING.DAT", "IMPACT.DAT", "ECLIPSES.DAT", "CLOSAPP.LST", "SunMo001.OCC"}) {
    // The directory is emptied for each name, so the file under test is the one that brings the
    // warning and not a leftover of the previous pass. SunMo001.OCC is there for the *.OCC
    // pattern.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    Touch(name);
    Fixture f;
    auto console = ScriptedConsole("S5{Enter}100{Enter}N");
    SearchSettings s;
    EXPECT_FALSE(SetUpSearch(*console, 'Y', f.context, s, dir_.string())) << name;
    EXPECT_NE(console->RowText(14).find("Existing datafiles will be overwritten"), std::string::npos) << name;
    EXPECT_EQ(scratch::ReadWholeFile(dir_ / name), "x\n") << name;
  }
}

TEST(OverwriteNames, AreTheReportsTheSearchStarts) {
  // Each case changes fresh settings through its function and lists the names in the exact order
  // returned. The third name depends on the kind of search: IMPACT.DAT for a distance, MULTCNJ.DAT
  // for multiple conjunctions, LUNARECL.DAT for the Moon with the Sun. A topocentric search has
  // TOPOCECL.DAT in place of ECLIPSES.DAT.
  struct Case {
    const char* what;
    std::function<void(SearchSettings&)> set;
    bool topocentric;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"distance", [](SearchSettings& s) { s.distanceLimit = 100; }, false,
       {"MINDIST.DAT", "WARNING.DAT", "IMPACT.DAT", "ECLIPSES.DAT", "CLOSAPP.LST", "*.OCC"}},
      {"angle, topocentric", [](SearchSettings& s) { s.angleLimit = 1; s.selectedBody = 5; }, true,
       {"MINDIST.DAT", "WARNING.DAT", "SELOCC.DAT", "TOPOCECL.DAT", "CLOSAPP.LST", "*.OCC"}},
      {"angle with multiple conjunctions",
       [](SearchSettings& s) { s.angleLimit = 1; s.selectedBody = 5; s.multipleConjunction = true; }, false,
       {"MINDIST.DAT", "WARNING.DAT", "MULTCNJ.DAT", "ECLIPSES.DAT", "CLOSAPP.LST", "*.OCC"}},
      {"Moon and Sun", [](SearchSettings& s) { s.angleLimit = 1; s.selectedBody = 0; s.secondBody = 10; }, false,
       {"MINDIST.DAT", "WARNING.DAT", "LUNARECL.DAT", "ECLIPSES.DAT", "CLOSAPP.LST", "*.OCC"}},
      {"zeros of latitude", [](SearchSettings& s) { s.extremaOn = true; s.zeroMode = true; }, false, {"ZEROLAT.DAT"}},
      {"stationary points", [](SearchSettings& s) { s.extremaOn = true; s.stationaryMode = true; }, false,
       {"MAXMILON.DAT"}},
  };
  for (const Case& c : cases) {
    SearchSettings s;
    c.set(s);
    SetupContext context;
    // The Moon's index is needed to recognise the pair 0 and 10 as Sun and Moon. Names and stars
    // are not filled in, so the list of files must not depend on them.
    context.moonIndex = 10;
    context.topocentric = c.topocentric;
    EXPECT_EQ(FilesToOverwrite(s, context), c.names) << c.what;
  }
}

TEST_F(OverwriteTest, CancelledSearchAsksNothing) {
  Touch("MINDIST.DAT");
  Fixture f;
  // The script ends with the cancelling 0, so a warning would find no key and throw. The existing
  // MINDIST.DAT therefore proves that a cancelled search does not ask.
  auto console = ScriptedConsole("S5{Enter}0{Enter}");  // a limit of 0 cancels
  SearchSettings s;
  EXPECT_FALSE(SetUpSearch(*console, 'Y', f.context, s, dir_.string()));
  // The leading 0 is the menu key for zeros of latitude and -1 is the body entry, so this is not a
  // range from 0 to 1. Such a search starts ZEROLAT.DAT alone, and the MINDIST.DAT lying here is
  // no reason for a warning.
  auto extremes = ScriptedConsole("0-1{Enter}Y");
  EXPECT_TRUE(SetUpSearch(*extremes, 'I', f.context, s, dir_.string()));
  EXPECT_TRUE(s.extremaOn);
}

TEST_F(OverwriteTest, AngularSearchSwitchesDeltaTOn) {
  const struct {
    const char* keys;
    int modeBefore, modeAfter;
    bool automatic;
  } cases[] = {
      {"A5{Enter}1{Enter}", 0, 1, true},   // conjunctions need UT
      {"A5{Enter}1{Enter}", 2, 2, false},  // a chosen mode is kept
      {"S5{Enter}1{Enter}", 0, 0, false},  // close approaches run in TT
      {"A5{Enter}0{Enter}", 0, 0, false},  // cancelled
  };
  for (const auto& c : cases) {
    Fixture f;
    timescale::DeltaTSettings deltaT;
    deltaT.mode = static_cast<timescale::DeltaTMode>(c.modeBefore);
    // The context points at these two locals and the set-up writes through the pointers: the mode
    // changes from 0 to 1, and the flag records that the program and not the user switched it on.
    bool automatic = false;
    f.context.deltaT = &deltaT;
    f.context.deltaTAutomatic = &automatic;
    auto console = ScriptedConsole(c.keys);
    SearchSettings s;
    // The result is ignored because one row is a cancelled search. The directory is empty, so no
    // overwrite question needs a key.
    SetUpSearch(*console, 'Y', f.context, s, dir_.string());
    EXPECT_EQ(static_cast<int>(deltaT.mode), c.modeAfter) << c.keys;
    EXPECT_EQ(automatic, c.automatic) << c.keys;
  }
}

TEST(SearchTypesTest, LimitsPairKeysAndCandidates) {
  SearchSettings s;
  // The sign is dropped when the limits are computed: -2000 thousandths of a degree give 2 degrees
  // in radians, and the wider limit adds 0.0018 radians. The distance is divided by 1000, so 1500
  // becomes 1.5.
  s.starAngleLimit = -2000;
  s.moonMode = true;
  s.distanceLimit = 1500;
  const SearchLimits l = ComputeSearchLimits(s);
  EXPECT_NEAR(l.theta, 2 * M_PI / 180, 1e-15);
  EXPECT_NEAR(l.thetaPrime, 2 * M_PI / 180 + 0.0018, 1e-15);
  EXPECT_DOUBLE_EQ(l.distance, 1.5);

  const int64_t key = MakePairKey(8015, 8016);
  // The first body is shifted up by 2^24 = 16777216, so the second has to stay below that for the
  // key to split again. The LL suffix matters: 8015 * 16777216 is 134469386240, too large for 32
  // bits.
  EXPECT_EQ(key, 8015LL * 16777216 + 8016);
  EXPECT_EQ(PairFirst(key), 8015);
  EXPECT_EQ(PairSecond(key), 8016);

  // Room for 2 pairs may grow to 8 * 2 = 16. The next Add returns false and leaves the count and
  // the stored pairs as they were, so a caller has to look at the result to notice a lost pair.
  CandidateList list(2);
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(list.Add(i, i + 1)) << i;
  EXPECT_EQ(list.capacity, 16);
  EXPECT_FALSE(list.Add(99, 100));  // eight times the first room: no more pairs
  EXPECT_EQ(list.count, 16);
  EXPECT_EQ(list.first[15], 15);
  EXPECT_EQ(list.second[15], 16);

  s.extremaOn = true;
  s.originBody = true;
  // Ending a run clears the distance and the mode flags set above but leaves the star limit alone,
  // so code that relies on this call by itself would still find a star search switched on.
  EndSearchRun(s);
  EXPECT_EQ(s.distanceLimit, 0);
  EXPECT_EQ(s.starAngleLimit, -2000);  // the session driver clears it
  EXPECT_FALSE(s.moonMode || s.extremaOn || s.originBody);
}

}  // namespace
}  // namespace travo::search
