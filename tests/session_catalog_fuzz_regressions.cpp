// Inputs that broke the catalogue readers and their prompts, kept as small
// fixtures.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "catalog/asteroids.h"
#include "core/session_state.h"
#include "scratch_files.h"
#include "scripted_console.h"
#include "session/catalog_dialogs.h"

using namespace travo;
using namespace travo::catalog;
using namespace travo::session;

namespace {

// A clone count typed far beyond the body capacity ("1/C 999999999") used to
// be generated in full before the room was checked: billions of orbits, the
// memory exhausted. Now it is refused at once, and a count too long for an
// int saturates instead of overflowing the conversion.
TEST(CatalogFuzzRegressions, HugeCloneCountsAreRefusedBeforeAnyIsMade) {
  EXPECT_EQ(ParseAsteroidEntry("1/C 999999999").clones, 999999999);
  EXPECT_EQ(ParseAsteroidEntry("1/C 99999999999999999999").clones,
            std::numeric_limits<int>::max());
  EXPECT_EQ(ParseAsteroidEntry("1/K -5").clones, 3);
  EXPECT_EQ(ParseAsteroidEntry("1/L").clones, 3);

  scratch::TempDir d;
  std::filesystem::create_directories(d.path / "BIN");
  AsteroidSource src;
  src.number = 1;
  src.name = "Rock1";
  src.H = 7.5;
  src.diameterKm = 100;
  src.albedo = 0.2;
  src.elements = AsteroidElements{0.1, 5, 100, 200, 2.5, 300};
  scratch::WriteWholeFile(d.path / "BIN" / kAsteroidLibraryFile,
                          EncodeAsteroidLibrary(-2459800.5, {MakeAsteroidRecord(src)}, 1));
  std::vector<UncertaintyRecord> u(2);
  u[1].flag = 1;
  u[1].sigma.fill(1000);
  scratch::WriteWholeFile(d.path / "BIN" / kUncertaintyFile, EncodeUncertaintyFile(u));

  SessionState s;
  s.binDir = d.str() + "BIN/";
  AsteroidDialogOptions o;
  o.workDir = d.str();
  o.seed = 1;
  const auto start = std::chrono::steady_clock::now();
  auto console = scripted::ScriptedConsole("1/C 3{Enter}1/C 999999999{Enter}{Enter}");
  const AsteroidSelection sel = SelectAsteroids(*console, s, 13, o);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(scripted::ScreenHas(*console, "No room for more bodies"));
  // The refused entry added nothing to the one taken before it.
  EXPECT_EQ(sel.written, 3);
  // Not a timing target: generating the refused clones took minutes and gigabytes.
  EXPECT_LT(seconds, 30.0);
}

}  // namespace
