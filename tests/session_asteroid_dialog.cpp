// The asteroid selection dialog and key "+" through a scripted console, on a
// small library written for each test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "scripted_console.h"
#include "scratch_files.h"
#include "asteroid_library.h"
#include "catalog/asteroids.h"
#include "core/errors.h"
#include "engine/engine.h"
#include "engine_bodies.h"
#include "files/kepler.h"
#include "files/saved_state.h"
#include "files/state_text.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/key_script.h"
#include "session/catalog_dialogs.h"

namespace fs = std::filesystem;
using namespace travo;
using namespace travo::catalog;
using namespace travo::session;

using scratch::ReadWholeFile;
using scratch::TempDir;
using scratch::WriteWholeFile;

using scripted::ScriptedConsole;
using scripted::ScreenHas;

namespace {

using asteroid_library::Source;
using asteroid_library::WriteLibrary;

}  // namespace

// ---------------------------------------------------------------- dialog

TEST(AsteroidDialog, NumbersNamesRangesListsAndMisses) {
  // The library holds six asteroids and no uncertainty records. Each test builds its own library
  // in a fresh directory, so nothing written by one test can be found by the next.
  TempDir d;
  WriteLibrary(d, 30, {2, 3, 5, 7, 20, 21}, {}, 0);
  // The list mixes a number with a name and ends in a blank line, which must add no asteroid.
  WriteWholeFile(d.path / "PICK.LST", "20\nrock21\n\n");
  SessionState s;
  s.binDir = d.str() + "BIN/";
  AsteroidDialogOptions o;
  o.workDir = d.str();
  o.seed = 1;
  // Entries that find something: 2 by number, rock7 by name whatever its case, 3-6 and pick.lst,
  // typed in lower case for PICK.LST on disk. The range takes just 3 and 5, since 4 and 6 are not
  // in the library. The entries 4 and 99 are misses that leave the dialog open, and the last empty
  // entry ends it. That makes 1 + 1 + 2 + 2 = 6 asteroids.
  auto console = ScriptedConsole("2{Enter}rock7{Enter}4{Enter}3-6{Enter}pick.lst{Enter}99{Enter}{Enter}");
  const AsteroidSelection sel = SelectAsteroids(*console, s, 13, o);
  EXPECT_EQ(sel.written, 6);   // 2, 7, 3, 5, 20, 21
  EXPECT_TRUE(ScreenHas(*console, "Asteroid 99 not in Library"));
  // The found list keeps the order of entry, not of number: 7 comes before 3. Numbers are
  // right-aligned in six columns and names are padded to nine.
  const std::string found = ReadWholeFile(d.path / "FOUNDAST.LST");
  EXPECT_EQ(found,
            "     2 Rock2    \n     7 Rock7    \n     3 Rock3    \n     5 Rock5    \n"
            "    20 Rock20   \n    21 Rock21   \n");
  const std::string ast = ReadWholeFile(d.path / "AST.TMP");
  // One line for the whole file plus four for each asteroid gives 25 line ends.
  EXPECT_EQ(std::count(ast.begin(), ast.end(), '\n'), 1 + 6 * 4);
}

TEST(AsteroidDialog, CancelFilterAndCapacity) {
  TempDir d;
  WriteLibrary(d, 10, {1, 2, 3, 4}, {1, 2, 3, 4}, 4);
  SessionState s;
  s.binDir = d.str() + "BIN/";
  AsteroidDialogOptions o;
  o.workDir = d.str();
  o.seed = 3;
  {
    auto console = ScriptedConsole("0{Enter}");
    EXPECT_EQ(SelectAsteroids(*console, s, 13, o).written, 0);
    EXPECT_FALSE(fs::exists(d.path / "AST.TMP"));
  }
  {
    // The editor leaves a filter of numbers 2..3 behind.
    std::string edited;
    o.runEditor = [&](const std::string& path) {
      edited = path;
      AsteroidFilter f = DefaultAsteroidFilter();
      f.lower[7] = 2;
      f.upper[7] = 3;
      WriteWholeFile(path, AsteroidFilterText(f));
      return 0;
    };
    auto console = ScriptedConsole("1-4/F{Enter}{Enter}");
    EXPECT_EQ(SelectAsteroids(*console, s, 13, o).written, 2);
    EXPECT_EQ(edited, (d.path / "FILTER.AST").string());
    EXPECT_EQ(ReadWholeFile(d.path / "FOUNDAST.LST"), "     2 Rock2    \n     3 Rock3    \n");
  }
  {
    // No FILTER.AST in the work directory: the template of CFG/ is copied
    // there first; the editor here leaves it as it is.
    fs::remove(d.path / "FILTER.AST");
    fs::create_directories(d.path / "CFG");
    AsteroidFilter f = DefaultAsteroidFilter();
    f.lower[7] = 3;
    WriteWholeFile(d.path / "CFG" / "FILTER.AST", AsteroidFilterText(f));
    SessionState t = s;
    t.cfgDir = d.str() + "CFG/";
    AsteroidDialogOptions quiet = o;
    quiet.runEditor = [](const std::string&) { return 0; };
    auto console = ScriptedConsole("1-4/F{Enter}{Enter}");
    EXPECT_EQ(SelectAsteroids(*console, t, 13, quiet).written, 2);
    EXPECT_EQ(ReadWholeFile(d.path / "FOUNDAST.LST"), "     3 Rock3    \n     4 Rock4    \n");
  }
  {
    // A link planted at FILTER.AST is refused and named; its target is not
    // written and the editor is not started on it.
    fs::remove(d.path / "FILTER.AST");
    const fs::path victim = d.path / "victim.txt";
    WriteWholeFile(victim, "the victim's own text\n");
    fs::create_symlink(victim, d.path / "FILTER.AST");
    bool edited = false;
    AsteroidDialogOptions watched = o;
    watched.runEditor = [&](const std::string&) { edited = true; return 0; };
    auto console = ScriptedConsole("1-4/F{Enter}{Enter}");
    EXPECT_EQ(SelectAsteroids(*console, s, 13, watched).written, 0);
    EXPECT_TRUE(ScreenHas(*console, "FILTER.AST: a link (not followed)"));
    EXPECT_FALSE(edited);
    EXPECT_EQ(ReadWholeFile(victim), "the victim's own text\n");
    fs::remove(d.path / "FILTER.AST");
  }
  {
    // Clones: 4 of each of two asteroids; room for 5 bodies only takes the first.
    s.bodyCapacity = 13 + 3 + 5;
    auto console = ScriptedConsole("1-2/C 4{Enter}{Enter}");
    const AsteroidSelection sel = SelectAsteroids(*console, s, 13, o);
    EXPECT_EQ(sel.written, 4);
    EXPECT_EQ(sel.clones, 4);
    EXPECT_EQ(sel.cloneMode, 0);
    EXPECT_TRUE(ScreenHas(*console, "No room for more bodies"));
  }
  {
    // A missing library is the dialog's own error.
    SessionState t;
    t.binDir = d.str() + "nowhere/";
    auto console = ScriptedConsole("1{Enter}{Enter}");
    EXPECT_EQ(SelectAsteroids(*console, t, 13, o).written, 0);
    EXPECT_TRUE(ScreenHas(*console, "ERROR 53 is in SelectAsteroids at line"));
  }
}

// Clones asked for where there are no uncertainties: the nominal orbit only,
// and a line saying why (for the whole library: where they come from).
TEST(AsteroidDialog, ClonesWithoutUncertaintiesSayWhy) {
  const std::string noLibrary =
      "No clones: the library has no uncertainties (travo-mkdata --astorb astorb.dat)";
  struct Case {
    const char* label;
    // This and the next field go to WriteLibrary. With {2} and 2, asteroid 2 can be cloned while
    // 433 has no record.
    std::vector<int> sigmaNumbers;
    int covered;
    // Deletes the uncertainty file after the library is written; the dialog must answer as it does
    // for a file without records.
    bool removeFile;
    const char* keys;
    // Without uncertainties this counts the nominal orbits, one per asteroid found. With them it
    // is the clone count itself: 2/C5 gives 5, not 5 plus the nominal orbit.
    int written;
    std::string message;  // "" : no "No clones" line at all
  };
  const Case cases[] = {
      {"no records", {}, 0, false, "433/C5{Enter}{Enter}", 1, noLibrary},
      {"no file", {}, 0, true, "433/C5{Enter}{Enter}", 1, noLibrary},
      {"range, no records", {}, 0, false, "2-3/K 4{Enter}{Enter}", 2, noLibrary},
      {"asteroid not covered", {2}, 2, false, "433/C5{Enter}{Enter}", 1,
       "No clones: asteroid 433 has no uncertainty record"},
      {"covered", {2}, 2, false, "2/C5{Enter}{Enter}", 5, ""},
      {"no clones asked", {}, 0, false, "433{Enter}{Enter}", 1, ""},
  };
  for (const Case& c : cases) {
    TempDir d;
    WriteLibrary(d, 500, {2, 3, 433}, c.sigmaNumbers, c.covered);
    if (c.removeFile) fs::remove(d.path / "BIN" / kUncertaintyFile);
    SessionState s;
    s.binDir = d.str() + "BIN/";
    AsteroidDialogOptions o;
    o.workDir = d.str();
    o.seed = 5;
    auto console = ScriptedConsole(c.keys);
    EXPECT_EQ(SelectAsteroids(*console, s, 13, o).written, c.written) << c.label;
    if (c.message.empty()) {
      EXPECT_FALSE(ScreenHas(*console, "No clones")) << c.label;
    } else {
      EXPECT_TRUE(ScreenHas(*console, c.message)) << c.label;
    }
  }
}

// ---------------------------------------------------------------- key "+"

TEST(AsteroidKey, AddedBodiesReloadThroughDatTmp) {
  TempDir d;
  WriteLibrary(d, 10, {1, 6}, {}, 0);
  SessionState s;
  s.binDir = d.str() + "BIN/";
  AsteroidDialogOptions o;
  o.workDir = d.str();
  {
    auto console = ScriptedConsole("{Enter}");
    const LibraryKeyResult r = AddAsteroidsKey(*console, s, 13, files::kSolarMass, o);
    EXPECT_FALSE(r.added);
    EXPECT_EQ(s.reloadFromTemp, kOff);
  }
  s.cometTemp = true;
  auto console = ScriptedConsole("1{Enter}6{Enter}{Enter}");
  const LibraryKeyResult r = AddAsteroidsKey(*console, s, 13, files::kSolarMass, o);
  ASSERT_TRUE(r.added) << r.message;
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(r.reloadFile, d.str() + "DAT.TMP");
  EXPECT_EQ(s.reloadFromTemp, kOn);
  EXPECT_FALSE(s.cometTemp);
  // The session's reader takes the state file after the current bodies.
  BodySet b;
  b.Allocate(40);
  b.bodyCount = 13;
  s.majorCount = b.majorCount = 13;
  std::vector<int> colours;
  const files::ReadFileResult rr = files::ReadFile(s, b, r.reloadFile, colours);
  ASSERT_TRUE(rr.ok) << rr.message;
  EXPECT_EQ(rr.count, 2);
  EXPECT_EQ(b.bodyCount, 15);
  EXPECT_EQ(b.name[14].substr(0, 5), "Rock1");
  EXPECT_NEAR(static_cast<double>(b.mass[14]), 0.000934875, 1e-12);
  EXPECT_EQ(b.name[15].substr(0, 5), "Rock6");
  EXPECT_EQ(b.nonGravFlag[15], 0);
}

// Unnumbered bodies (records after the numbered ones, named by their packed
// designation) are found by either form of the designation and written under
// the readable one with number 0; a number or a range never picks them.
TEST(AsteroidDialog, ProvisionalDesignationsAreNamedInEitherForm) {
  TempDir d;
  fs::create_directories(d.path / "BIN");
  std::vector<AsteroidRecord> records(12);
  for (auto& r : records) r.name = std::string(9, ' ');
  const AsteroidElements el{0.2, 7.0, 100.0, 200.0, 2.7, 300.0};
  records[2] = MakeAsteroidRecord(Source(3, "Juno", el));
  records[9] = MakeAsteroidRecord(Source(10, "1974 FV1", el));  // numbered, unnamed
  records[10] = MakeAsteroidRecord(Source(11, "K22O15U", el));
  records[11] = MakeAsteroidRecord(Source(12, "K07Tf8A", el));
  WriteWholeFile(d.path / "BIN" / kAsteroidLibraryFile, EncodeAsteroidLibrary(-2459800.5, records, 0));
  SessionState s;
  s.binDir = d.str() + "BIN/";
  AsteroidDialogOptions o;
  o.workDir = d.str();
  o.seed = 1;
  auto console = ScriptedConsole(
      "K22O15U{Enter}2007 TA418{Enter}1974FV1{Enter}10-12{Enter}11{Enter}{Enter}");
  const AsteroidSelection sel = SelectAsteroids(*console, s, 13, o);
  // 2022 OU15 (typed packed), 2007 TA418, 1974 FV1 by its designation, then
  // 10 alone from the range. (A packed form typed with a lower-case cycle
  // letter, as K07Tf8A, is upper-cased by the prompt: the readable form
  // names it.)
  EXPECT_EQ(sel.written, 4);
  EXPECT_TRUE(ScreenHas(*console, "Asteroid 11 not in Library"));
  EXPECT_EQ(ReadWholeFile(d.path / "FOUNDAST.LST"),
            "     0 2022 OU15\n     0 2007TA418\n    10 1974 FV1 \n    10 1974 FV1 \n");
  const std::string ast = ReadWholeFile(d.path / "AST.TMP");
  EXPECT_NE(ast.find(" 0  2022 OU15 \n"), std::string::npos) << ast;
  // The fourth line of each body ends with its number: 0 for unnumbered ones.
  EXPECT_NE(ast.find("  0\n"), std::string::npos) << ast;
  EXPECT_NE(ast.find("  10\n"), std::string::npos) << ast;
}
