// The star catalogue's magnitude prompt with a stand-in editor, on a small
// catalogue written for each test.
#include <erfa.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scripted_console.h"
#include "scratch_files.h"
#include "star_fixture.h"
#include "catalog/star_records.h"
#include "catalog/stars.h"
#include "core/errors.h"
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

namespace {

using star_fixture::Encode;
using star_fixture::Fixture;
using star_fixture::Ordinals;
using star_fixture::Star;

}  // namespace

// ---------------------------------------------------------------- the prompt

namespace {

// An editor stand-in: a shell script that records its arguments and writes
// the filter file it is given (its only argument).
std::string WriteEditorScript(const TempDir& d, const std::string& filterText) {
  // The script sits in the test's own folder beside its argument record, so both go when the
  // TempDir is removed.
  const fs::path script = d.path / "editor.sh";
  WriteWholeFile(script, "#!/bin/sh\n"
                    "echo \"$#\" > '" + (d.path / "editor.args").string() + "'\n"
                    "printf '%s\\n' \"$1\" >> '" + (d.path / "editor.args").string() + "'\n"
                    "printf '" + filterText + "' > \"$1\"\n");
  ::chmod(script.c_str(), 0755);
  return script.string();
}

// Sets an environment variable for the life of the object and puts the earlier state back at the
// end of the scope, also when a failed ASSERT returns early. The object must stay alive until the
// code that reads the variable has run.
struct EnvVar {
  std::string name;
  std::string old;
  bool had;
  EnvVar(const std::string& n, const std::string& v) : name(n) {
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may no longer be valid once the variable is changed.
    const char* o = std::getenv(n.c_str());
    had = o != nullptr;
    if (had) old = o;
    ::setenv(n.c_str(), v.c_str(), 1);
  }
  // An unset variable and an empty one are different states, so a variable that did not exist
  // before is removed rather than set to an empty string.
  ~EnvVar() {
    if (had) ::setenv(name.c_str(), old.c_str(), 1);
    else ::unsetenv(name.c_str());
  }
};

}  // namespace

TEST(StarPrompt, ShowsTheLimitAndLoadsWithTheRegionFromTheEditor) {
  Fixture f;
  // A work directory whose name a shell would split and run: the editor must
  // still get the file name as one argument.
  const fs::path work = f.dir.path / "my work; touch pwned";
  fs::create_directories(work);
  WriteWholeFile(f.dir.path / "CFG/FILTER.STR", "RA 12 12\nDec 0 90\n");
  // The doubled backslashes leave a backslash and an n in the string, which the script's printf
  // turns into line breaks. No runEditor is given in this test, so the editor has to come from
  // VISUAL.
  EnvVar visual("VISUAL", WriteEditorScript(f.dir, "RA (h) 6.75 0.5\\nDec (deg) -16.7 1\\n"));

  SessionState state;
  state.binDir = f.bin();
  state.cfgDir = f.cfg();
  StarCatalogue c;
  SizeStarCatalogue(state.binDir, c);
  // One typed line carries both the limit, 9, and the switch /f that asks for the region filter.
  auto console = ScriptedConsole("9/f{Enter}");
  StarPromptOptions options;
  options.workDir = work.string();
  ASSERT_TRUE(LoadStarCatalogue(*console, state, c, options));
  EXPECT_EQ(Ordinals(c), (std::vector<int>{1}));  // only the star inside the region
  EXPECT_EQ(console->Width(), 80);
  EXPECT_EQ(console->Height(), 25);

  // Had a shell read the path unquoted, it would have cut the command at the semicolon and split
  // the rest at the space: the script would count 2 arguments, the first ending in "my".
  std::istringstream args(ReadWholeFile(f.dir.path / "editor.args"));
  std::string count, file;
  std::getline(args, count);
  std::getline(args, file);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(file, (work / "FILTER.STR").string());
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(work / "pwned"));
  EXPECT_EQ(c.constellations[1], "And");
  EXPECT_EQ(c.catalogueLimit, MagnitudeCode(8.9) - 31);
}

// First use of the region filter through a link planted at FILTER.STR: the
// link's target is neither written nor handed to the editor; the fault names
// the file.
TEST(StarPrompt, APlantedLinkAtTheRegionFilterIsRefused) {
  Fixture f;
  const fs::path work = f.dir.path / "work";
  fs::create_directories(work);
  // A usable filter file is in CFG, so the refusal below cannot be put down to a missing one.
  WriteWholeFile(f.dir.path / "CFG/FILTER.STR", "RA 12 12\nDec 0 90\n");
  const fs::path victim = f.dir.path / "victim.txt";
  WriteWholeFile(victim, "the victim's own text\n");
  fs::create_symlink(victim, work / "FILTER.STR");
  SessionState state;
  state.binDir = f.bin();
  state.cfgDir = f.cfg();
  StarCatalogue c;
  SizeStarCatalogue(state.binDir, c);
  auto console = ScriptedConsole("9/f{Enter}");
  StarPromptOptions options;
  options.workDir = work.string();
  bool edited = false;
  options.runEditor = [&](const std::string&) { edited = true; return 0; };
  EXPECT_FALSE(LoadStarCatalogue(*console, state, c, options));
  EXPECT_FALSE(edited);
  EXPECT_EQ(ReadWholeFile(victim), "the victim's own text\n");
  bool named = false;
  // Rows count from 1, and the whole screen is searched so that the test does not depend on the
  // row where the message lands.
  for (int r = 1; r <= console->Height(); ++r)
    named = named || console->RowText(r).find("FILTER.STR: a link (not followed)") != std::string::npos;
  EXPECT_TRUE(named);
}

TEST(StarPrompt, PromptTextAndDefault) {
  Fixture f;
  SessionState state;
  state.binDir = f.bin();
  state.cfgDir = f.cfg();
  StarCatalogue c;
  SizeStarCatalogue(state.binDir, c);
  auto console = ScriptedConsole("{Enter}");
  ASSERT_TRUE(LoadStarCatalogue(*console, state, c, {}));
  EXPECT_NE(console->RowText(25).find("Enter Max Magnitude of Stars (0.1-8.9) [default = 7.0] "),
            std::string::npos)
      << console->RowText(25);
  EXPECT_EQ(c.limitCode, kDefaultLimitCode);
  // A bare Enter gives the default limit, which leaves star 4 out.
  EXPECT_EQ(Ordinals(c), (std::vector<int>{1, 2, 3, 5, 6}));
}

TEST(StarPrompt, SelectionSwitchWithoutItsFileIsIgnored) {
  Fixture f;
  // The working folder is separate from the fixture's folder, so a SelStar.dat in CFG and one in
  // the working folder can be told apart.
  TempDir work;
  SessionState state;
  state.binDir = f.bin();
  state.cfgDir = f.cfg();
  StarCatalogue c;
  SizeStarCatalogue(state.binDir, c);
  WriteWholeFile(f.dir.path / "CFG/SelStar.dat", "");  // the shipped example is not the user's list
  // No number comes before the switch, so the default limit applies and the result must equal that
  // of a bare Enter.
  auto console = ScriptedConsole("/S{Enter}");
  StarPromptOptions options;
  options.workDir = work.str();
  ASSERT_TRUE(LoadStarCatalogue(*console, state, c, options));
  EXPECT_EQ(Ordinals(c), (std::vector<int>{1, 2, 3, 5, 6}));

  WriteWholeFile(work.path / "SelStar.dat", "6\n2\n");
  // The first script is used up, hence a new console. The state and catalogue are reused, so this
  // load must replace the five stars of the first one, and the switch must also work in lower
  // case.
  console = ScriptedConsole("8/s{Enter}");
  ASSERT_TRUE(LoadStarCatalogue(*console, state, c, options));
  // The file lists 6 before 2, yet the stars are expected in ascending order.
  EXPECT_EQ(Ordinals(c), (std::vector<int>{2, 6}));
}

namespace {
// A backend with a person at the keyboard (not scripted), nothing typed.
class TypedAheadBackend : public platform::Backend {
 public:
  // Reports waiting input at every call, as if a key had been pressed before the prompt came up.
  bool HasInput() const override { return true; }
};
}  // namespace

TEST(StarPrompt, AKeyTypedAheadTakesTheDefault) {
  Fixture f;
  SessionState state;
  state.binDir = f.bin();
  state.cfgDir = f.cfg();
  StarCatalogue c;
  SizeStarCatalogue(state.binDir, c);
  platform::Console console(std::make_unique<TypedAheadBackend>());
  console.Resize(81, 26);
  platform::InputEvent key;
  key.key = "x";
  // The queued event gives the console a real key to go with what HasInput reports; "x" is no
  // magnitude, so the limit checked below can only be the default.
  console.PushEvent(key);
  ASSERT_TRUE(LoadStarCatalogue(console, state, c, {}));  // returns without reading a line
  EXPECT_EQ(c.limitCode, kDefaultLimitCode);
  EXPECT_EQ(c.count, 5);
}

TEST(StarPrompt, MissingCatalogueIsReportedNotThrown) {
  TempDir d;
  SessionState state;
  state.binDir = d.str();
  state.cfgDir = d.str();
  StarCatalogue c;
  // Sizing must also get through a folder without a catalogue, since an exception here would fail
  // the test before the load could report anything.
  SizeStarCatalogue(state.binDir, c);
  auto console = ScriptedConsole("{Enter}");
  EXPECT_FALSE(LoadStarCatalogue(*console, state, c, {}));
  // The search text stops before the line number, so the test holds when that number changes.
  EXPECT_NE(console->RowText(25).find("ERROR 53 is in LoadStarCatalogue at line "), std::string::npos)
      << console->RowText(25);
  EXPECT_EQ(c.count, 0);
}
