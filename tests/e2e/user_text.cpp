// Text the user wrote (a site's name typed or kept in the site file, an
// asteroid or object name typed in a dialog) is shown as itself, one cell a
// character, not as the code page 437 characters of its UTF-8 bytes
// ("Z├╝rich").
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "travo_run.h"

namespace {

using e2e::TravoRun;

// Title, default star magnitude, DE421 at 2024 March 15 with the default step.
const std::string kStart = "{Enter}{Enter}12024.0315{Enter}{Enter}";

struct TextCase {
  const char* name;      // of the case
  const char* siteFile;  // the site file the run starts with (nullptr: the build's)
  const char* keys;      // after kStart
  const char* shown;     // on the last screen, as itself
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class UserText : public testing::TestWithParam<TextCase> {};

TEST_P(UserText, IsShownAsWritten) {
  const TextCase& c = GetParam();
  TravoRun run = e2e::ScratchDataRun(std::string("user-text-") + c.name);
  if (c.siteFile != nullptr) e2e::WriteText(run.prog / "CFG/GEOLOC.CRD", c.siteFile);
  e2e::Start(run, kStart + c.keys);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const int n = run.Dumps();
  ASSERT_GT(n, 0);
  const std::string screen = e2e::ReadText(run.ScreenPath(n, ".txt"));
  EXPECT_NE(screen.find(c.shown), std::string::npos) << screen;
  // No byte of it drawn as a box or accent of the code page.
  EXPECT_EQ(screen.find("\u251C"), std::string::npos) << screen;  // "├"
}

const TextCase kCases[] = {
    // The topocentric header of a site chosen from the list of places, then
    // of sites kept in the site file from an earlier session (the last one
    // has letters code page 437 has not).
    {"Zurich", nullptr, "TGNLZ\u00FCrich{Enter}Y", "Alt =   409 m     Z\u00FCrich"},
    {"Dusseldorf", " 51.217000   6.783000     40.0\nD\u00FCsseldorf\n", "T", "m     D\u00FCsseldorf"},
    {"Furth", " 49.478000  10.990000    295.0\nF\u00FCrth\n", "T", "m     F\u00FCrth"},
    {"Lubeck", " 53.867000  10.700000      6.0\nL\u00FCbeck\n", "T", "m     L\u00FCbeck"},
    {"Lodz", " 51.770000  19.460000    200.0\n\u0141\u00F3d\u017A\n", "T", "m     \u0141\u00F3d\u017A"},
    // The site dialog's own panel, where the place is offered (the o with
    // a double acute is not in code page 437: it was shown as "?").
    {"DialogPanel", nullptr, "TGNLGy\u0151r{Enter}", "Gy\u0151r"},
    // An asteroid name the library does not hold.
    {"Asteroid", nullptr, "+\u00DCN\u00CFC\u00D8D\u00C9{Enter}",
     "Asteroid \u00DCN\u00CFC\u00D8D\u00C9 not in Library"},
    // The graphic view's search for an object it does not know.
    {"GraphicSearch", nullptr, "W=\u0141\u00D3D\u0179X{Enter}", "\u0141\u00D3D\u0179X"},
};

INSTANTIATE_TEST_SUITE_P(Cases, UserText, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// The name typed reaches the site file as its UTF-8 bytes, and the next
// session shows it so.
TEST(UserTextSite, TypedNameIsKeptAndShownAfterARestart) {
  TravoRun run = e2e::ScratchDataRun("user-text-restart");
  e2e::Start(run, kStart + "TGNLZ\u00FCrich{Enter}Y{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::string site = e2e::ReadText(run.prog / "CFG/GEOLOC.CRD");
  EXPECT_NE(site.find("\nZ\u00FCrich"), std::string::npos) << site;
  TravoRun again = run;
  again.dump = run.root / "dump2";
  e2e::Start(again, kStart + "T");
  ASSERT_EQ(again.status, 0) << again.stderrText;
  const std::string screen = e2e::ReadText(again.ScreenPath(again.Dumps(), ".txt"));
  EXPECT_NE(screen.find("Alt =   409 m     Z\u00FCrich"), std::string::npos) << screen;
}

}  // namespace
