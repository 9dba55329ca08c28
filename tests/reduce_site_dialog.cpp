// The site's screens: the session's site read at start-up or reported, and
// the site dialog through a scripted console.
#include <erfa.h>
#include <gtest/gtest.h>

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
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/key_script.h"
#include "reduce/site_dialog.h"

namespace fs = std::filesystem;
using namespace travo;
using namespace travo::catalog;
using namespace travo::reduce;

using scratch::ReadWholeFile;
using scratch::TempDir;
using scratch::WriteWholeFile;

namespace {

// Radians per degree. The session keeps latitude and longitude in radians, while GEOLOC.CRD and
// the place list hold degrees.
constexpr double kRad = kPiD / 180;

}  // namespace

// ---------------------------------------------------------------- observatories

namespace {
using site_files::WriteObservatories;
}  // namespace

// ---------------------------------------------------------------- the dialog

TEST(SessionSite, ReadAtSessionTopOrReported) {
  // The scratch directory starts without a GEOLOC.CRD, so the first read has to fail. The second
  // read, of the same session, has to succeed once the file is there.
  TempDir d;
  SessionState state;
  state.cfgDir = d.str();
  state.siteName = "previous";
  auto console = std::make_unique<platform::Console>(platform::MakeHeadlessBackend());
  console->Resize(81, 26);
  EXPECT_FALSE(ReadSessionSite(*console, state));
  // A failed read must leave the session as it was; a half-read site would pass for a real one.
  EXPECT_EQ(state.siteName, "previous");
  EXPECT_NE(console->RowText(25).find("ERROR 53 is in ReadSessionSite at line "), std::string::npos);
  // The file gives degrees, east positive, and metres, with the name on a line of its own.
  WriteWholeFile(d.path / "GEOLOC.CRD", " 51.477811  -0.001475     46.0\nGreenwich\n");
  EXPECT_TRUE(ReadSessionSite(*console, state));
  EXPECT_EQ(state.siteName, "Greenwich");
  EXPECT_NEAR(state.siteLatitude, 51.477811 * kRad, 1e-12);
  EXPECT_NEAR(state.siteLongitude, -0.001475 * kRad, 1e-12);
  // Heights are held in Gm: 46 m is 46 / 1e9 = 4.6e-8. The tolerance of 1e-18 Gm is a billionth of
  // a metre.
  EXPECT_NEAR(state.siteHeight, 46e-9, 1e-18);
}

namespace {

// What one run of the dialog needs: a session at Greenwich, an observatory list on disk, two
// places of the same name, and a console that answers from the key script. A test builds the rig,
// calls SiteDialog once and then looks at the screen, the session and GEOLOC.CRD, which does not
// exist at the start.
struct DialogRig {
  TempDir dir;
  SessionState state;
  std::vector<GeoPlace> places;
  std::unique_ptr<platform::Console> console;
  explicit DialogRig(const std::string& keys) {
    state.cfgDir = dir.str();
    state.siteLatitude = 51.477811 * kRad;
    state.siteLongitude = -0.001475 * kRad;
    state.siteHeight = 46 / 1e9;
    state.siteName = "Greenwich";
    WriteObservatories(dir);
    // Both places share a name, so the name alone cannot settle which is meant. Coordinates are in
    // degrees, east positive, and heights in metres.
    GeoPlace uk{"Greenwich", "United Kingdom", 51.468, 0.0, 39};
    GeoPlace us{"Greenwich", "Connecticut, USA", 41.028, -73.625, 27};
    places = {uk, us};
    console = std::make_unique<platform::Console>(platform::MakeHeadlessBackend());
    // The panel starts at column 82, so a width of 99 leaves 99 - 82 + 1 = 18 of its columns on
    // the screen.
    console->Resize(99, 26);
    console->SetScript(platform::ParseKeyScript(keys, false));
  }
  // The rows of the screen, counted from 1, in one string. The line break after a row keeps a
  // search from matching text that runs over two rows.
  std::string Screen() const {
    std::string s;
    for (int r = 1; r <= console->Height(); ++r) s += console->RowText(r) + "\n";
    return s;
  }
};

}  // namespace

TEST(SiteDialog, AcceptingKeepsTheSite) {
  DialogRig rig("y");
  // False means that the site was not changed, which is also why no GEOLOC.CRD is written below.
  EXPECT_FALSE(SiteDialog(*rig.console, rig.state, rig.places));
  EXPECT_NE(rig.Screen().find("Lat:    51.478"), std::string::npos) << rig.Screen();
  // The sign turns into a letter: -0.001475 is shown as 0.001 (W).
  EXPECT_NE(rig.Screen().find("Lon:     0.001 (W)"), std::string::npos) << rig.Screen();
  EXPECT_NE(rig.Screen().find("  h:      46 m"), std::string::npos) << rig.Screen();
  EXPECT_EQ(rig.state.siteName, "Greenwich");
  EXPECT_FALSE(fs::exists(rig.dir.path / "GEOLOC.CRD"));
}

TEST(SiteDialog, LocationLibraryOffersEachPlaceOfTheName) {
  // N declines the present site, L opens the library and the name is typed in lower case. The
  // second N passes over the place in the United Kingdom, and Y takes the one in Connecticut.
  DialogRig rig("NLgreenwich{Enter}NY");
  ASSERT_TRUE(SiteDialog(*rig.console, rig.state, rig.places));
  EXPECT_NEAR(rig.state.siteLatitude / kRad, 41.028, 1e-12);
  EXPECT_NEAR(rig.state.siteLongitude / kRad, -73.625, 1e-12);
  EXPECT_NEAR(rig.state.siteHeight * 1e9, 27, 1e-9);
  EXPECT_NE(rig.Screen().find("Loc: Greenwich"), std::string::npos) << rig.Screen();
  const Site written = ReadSite(rig.dir.str() + "GEOLOC.CRD");
  EXPECT_EQ(written.name, "Greenwich");
  // The file holds the latitude as text in degrees, so it is compared less tightly than the value
  // in the session.
  EXPECT_NEAR(written.latitude / kRad, 41.028, 1e-6);
}

TEST(SiteDialog, GeocentreCodeIsRefused) {
  // N declines the present site and O asks for an observatory code. A refused code ends the dialog
  // with false and leaves both session and disk alone.
  DialogRig rig("NO500{Enter}");
  EXPECT_FALSE(SiteDialog(*rig.console, rig.state, rig.places));
  EXPECT_NE(rig.Screen().find("Obs. not found!"), std::string::npos) << rig.Screen();
  EXPECT_EQ(rig.state.siteName, "Greenwich");
  EXPECT_FALSE(fs::exists(rig.dir.path / "GEOLOC.CRD"));
}

// Without the observatory list every code would be "not found": the panel
// says the list is not installed and how to make it instead.
TEST(SiteDialog, MissingObservatoryListIsSaidAndItsImportNamed) {
  DialogRig rig("NO568{Enter}");
  // The rig has already written the observatory list, so it has to be taken away before the dialog
  // runs.
  fs::remove(rig.dir.path / "OBSCODES.DIS");
  fs::remove(rig.dir.path / "OBSCODES.NAM");
  EXPECT_FALSE(SiteDialog(*rig.console, rig.state, rig.places));
  const std::string screen = rig.Screen();
  EXPECT_EQ(screen.find("Obs. not found!"), std::string::npos) << screen;
  EXPECT_NE(screen.find("No observatory"), std::string::npos) << screen;
  EXPECT_NE(screen.find("travo-mkdata"), std::string::npos) << screen;
  EXPECT_NE(screen.find("--obscodes FILE"), std::string::npos) << screen;
  EXPECT_EQ(rig.state.siteName, "Greenwich");
  EXPECT_FALSE(fs::exists(rig.dir.path / "GEOLOC.CRD"));
}

TEST(SiteDialog, ObservatoryCodeSetsTheSite) {
  // Lower-case keys work like capitals, and the list supplies both name and position.
  DialogRig rig("no568{Enter}");
  ASSERT_TRUE(SiteDialog(*rig.console, rig.state, rig.places));
  EXPECT_NE(rig.Screen().find("Ob:568 Mauna Kea"), std::string::npos) << rig.Screen();
  EXPECT_EQ(rig.state.siteName, "Mauna Kea");
  // The list counts longitude eastward from 0 to 360. The session wants it signed: 204.5278 - 360
  // = -155.4722, west of Greenwich.
  EXPECT_NEAR(rig.state.siteLongitude / kRad, 204.5278 - 360, 1e-9);
}

TEST(SiteDialog, ManualInputByClicks) {
  // Panel at row 3, column 82: "N" of " Accept ? (Y or N)" at row 6 column 98;
  // then "M   Manual Input   " is row 6.
  DialogRig rig("{Click 6,98}{Click 6,85}45.5{Enter}-120.25{Enter}{Enter}");
  ASSERT_TRUE(SiteDialog(*rig.console, rig.state, rig.places));
  EXPECT_EQ(rig.state.siteName, "Custom Site");
  EXPECT_NEAR(rig.state.siteLatitude / kRad, 45.5, 1e-12);
  EXPECT_NEAR(rig.state.siteLongitude / kRad, -120.25, 1e-12);
  EXPECT_EQ(rig.state.siteHeight, 0);  // an empty entry is 0 m
  EXPECT_EQ(ReadSite(rig.dir.str() + "GEOLOC.CRD").name, "Custom Site");
}

// A value typed by hand that is no number or beyond its limits is refused
// with a word on the panel and asked again.
TEST(SiteDialog, ManualInputIsRefusedWithAReasonAndAskedAgain) {
  struct Case {
    // The keys stop right after the refused entry, so the next question finds the script empty.
    const char* keys;
    const char* first, *second;  // panel lines 9 and 10 while the value is asked again
    int askRow;                  // the entry line asked again
  };
  for (const Case& c : {Case{"NMabc{Enter}", "No number: abc", "Lat. is -90 to 90", 3},
                        Case{"NMnan{Enter}", "No number: nan", "Lat. is -90 to 90", 3},
                        Case{"NM95{Enter}", "Refused: 95", "Lat. is -90 to 90", 3},
                        Case{"NM-90.5{Enter}", "Refused: -90.5", "Lat. is -90 to 90", 3},
                        Case{"NM45{Enter}400{Enter}", "Refused: 400", "Lon. is -360 to 360", 5},
                        Case{"NM45{Enter}10{Enter}1e30{Enter}", "Refused: 1e30", "h is +-100000000 m", 7},
                        Case{"NM45{Enter}10{Enter}12 m{Enter}", "No number: 12 m", "h is +-100000000 m", 7}}) {
    DialogRig rig(c.keys);
    // The exception is the proof that the value was asked again: a dialog that gave up or accepted
    // the entry would have returned.
    EXPECT_THROW(SiteDialog(*rig.console, rig.state, rig.places), platform::ScriptExhausted) << c.keys;
    // Panel at row 3, column 82 (the default options; 18 columns of it on this console).
    EXPECT_EQ(rig.console->RowText(3 + 9).substr(81, 18), (c.first + std::string(18, ' ')).substr(0, 18)) << c.keys;
    // Panel line n is screen row 3 + n, and column 82 is index 81. The expected text is padded and
    // cut to the 18 visible columns, so "Lon. is -360 to 360", 19 characters long, is compared
    // without its last digit.
    EXPECT_EQ(rig.console->RowText(3 + 10).substr(81, 18), (c.second + std::string(18, ' ')).substr(0, 18)) << c.keys;
    EXPECT_EQ(rig.console->RowText(3 + c.askRow).substr(81, 18), std::string(18, ' ')) << c.keys;
    // Values accepted before the refused one, such as the latitude 45, must not have reached the
    // session yet.
    EXPECT_EQ(rig.state.siteName, "Greenwich") << c.keys;
    EXPECT_FALSE(fs::exists(rig.dir.path / "GEOLOC.CRD")) << c.keys;
  }
  // Asked again, the good values are taken; the refusal is gone.
  DialogRig rig("NM95{Enter}45{Enter}400{Enter}-10{Enter}abc{Enter}12{Enter}");
  // 95, 400 and abc are refused in turn, and 45, -10 and 12 answer the repeated questions. Values
  // already taken are not asked for again.
  ASSERT_TRUE(SiteDialog(*rig.console, rig.state, rig.places));
  EXPECT_NEAR(rig.state.siteLatitude / kRad, 45, 1e-12);
  EXPECT_NEAR(rig.state.siteLongitude / kRad, -10, 1e-12);
  EXPECT_NEAR(rig.state.siteHeight * 1e9, 12, 1e-9);
  EXPECT_EQ(rig.Screen().find("Refused"), std::string::npos) << rig.Screen();
  EXPECT_EQ(ReadSite(rig.dir.str() + "GEOLOC.CRD").name, "Custom Site");
}

// Esc at a value keeps the previous site, in the session and on disk, and says so.
TEST(SiteDialog, EscAtAManualValueKeepsThePreviousSite) {
  // The Esc comes after a refusal, while the latitude is being asked a second time.
  DialogRig rig("NM95{Enter}{Esc}");
  EXPECT_FALSE(SiteDialog(*rig.console, rig.state, rig.places));
  EXPECT_NE(rig.Screen().find("Kept: Greenwich"), std::string::npos) << rig.Screen();
  EXPECT_EQ(rig.state.siteName, "Greenwich");
  EXPECT_NEAR(rig.state.siteLatitude / kRad, 51.477811, 1e-12);
  EXPECT_FALSE(fs::exists(rig.dir.path / "GEOLOC.CRD"));
}
