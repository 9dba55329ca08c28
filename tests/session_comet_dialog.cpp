// The comet selection dialog and key "*" through a scripted console, on a
// small library written for each test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "scripted_console.h"
#include "scratch_files.h"
#include "comet_library.h"
#include "catalog/comets.h"
#include "core/errors.h"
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

using comet_library::Comet;

}  // namespace

// The blocks share one library and one state, and their order matters: the first checks that
// cometTemp is still false, the second sets it, so the later ones start from a fresh SessionState.
TEST(CometDialog, FindsWritesAndCancels) {
  TempDir d;
  fs::create_directories(d.path / "BIN");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before any dialog opens it. The order written gives the record numbers checked below: 1P is 1,
  // Hale-Bopp is 2.
  std::ofstream(d.path / "BIN" / kCometLibraryFile, std::ios::binary)
      << EncodeCometRecord(Comet("1P", "Halley")) << EncodeCometRecord(Comet("C/1995 O1", "Hale-Bopp"));
  SessionState s;
  s.binDir = d.str() + "BIN/";
  CometDialogOptions o;
  o.workDir = d.str();
  {
    // A miss does not end the dialog: it prompts again, and the 0 then cancels.
    auto console = ScriptedConsole("wirtanen{Enter}0{Enter}");
    EXPECT_FALSE(SelectComet(*console, s, o).written);
    EXPECT_TRUE(ScreenHas(*console, "Comet wirtanen not in Library"));
    EXPECT_EQ(console->RowText(9).substr(12, 9), " Comet ? ");
    EXPECT_FALSE(s.cometTemp);
  }
  {
    // Part of a name in lower case is enough. "hale" passes over record 1, since Halley has a
    // second l where Hale-Bopp has an e.
    auto console = ScriptedConsole("wirtanen{Enter}hale{Enter}");
    const CometSelection sel = SelectComet(*console, s, o);
    EXPECT_TRUE(sel.written);
    EXPECT_EQ(sel.record, 2);
    EXPECT_EQ(sel.shortName, "Hale-Bopp");
    EXPECT_TRUE(s.cometTemp);
    EXPECT_EQ(ReadWholeFile(d.path / "COMET.TMP"), CometTmpText(Comet("C/1995 O1", "Hale-Bopp")));
  }
  {
    SessionState t;
    t.binDir = s.binDir;
    // The selection above left COMET.TMP behind; unless it is removed, the last check of this
    // block would fail even though the cancel wrote nothing.
    fs::remove(d.path / "COMET.TMP");
    auto console = ScriptedConsole("0{Enter}");
    EXPECT_FALSE(SelectComet(*console, t, o).written);
    EXPECT_FALSE(t.cometTemp);
    EXPECT_FALSE(fs::exists(d.path / "COMET.TMP"));
  }
  {
    // The session's own line editor stands in for the console's.
    SessionState t;
    t.binDir = s.binDir;
    CometDialogOptions edited = o;
    int calls = 0;
    edited.readLine = [&](platform::Console&, int maxLength) {
      EXPECT_EQ(maxLength, 40);
      // The first answer has outer blanks and a lower-case p, yet must find 1P. A second prompt
      // would get an empty line, and the call count would show it.
      return ++calls == 1 ? std::string(" 1p ") : std::string();
    };
    // With no keys scripted, the name can come only from the callback.
    auto console = ScriptedConsole("");
    const CometSelection sel = SelectComet(*console, t, edited);
    EXPECT_TRUE(sel.written);
    EXPECT_EQ(sel.record, 1);
    EXPECT_EQ(calls, 1);
  }
  {
    SessionState t;
    t.binDir = d.str() + "none/";
    auto console = ScriptedConsole("halley{Enter}");
    EXPECT_FALSE(SelectComet(*console, t, o).written);
    EXPECT_TRUE(ScreenHas(*console, "ERROR 53 is in SelectComet at line"));
  }
}

TEST(CometKey, AddedCometReloadsThroughDatTmp) {
  TempDir d;
  fs::create_directories(d.path / "BIN");
  std::ofstream(d.path / "BIN" / kCometLibraryFile, std::ios::binary)
      << EncodeCometRecord(Comet("1P", "Halley", 0.586));
  SessionState s;
  s.binDir = d.str() + "BIN/";
  CometDialogOptions o;
  o.workDir = d.str();
  {
    auto console = ScriptedConsole("{Enter}");
    // Marker text, put on the screen first so that its absence afterwards shows the clearing.
    console->PrintAt(3, 3, "ephemeris");
    const LibraryKeyResult r = AddCometKey(*console, s, files::kSolarMass, o);
    EXPECT_FALSE(r.added);
    EXPECT_FALSE(ScreenHas(*console, "ephemeris"));  // cancelled: the screen is cleared
    EXPECT_EQ(s.reloadFromTemp, kOff);
  }
  auto console = ScriptedConsole("halley{Enter}");
  const LibraryKeyResult r = AddCometKey(*console, s, files::kSolarMass, o);
  ASSERT_TRUE(r.added) << r.message;
  EXPECT_EQ(r.cometShortName, "Halley");
  EXPECT_EQ(s.reloadFromTemp, kOn);
  EXPECT_TRUE(s.cometTemp);
  BodySet b;
  // The 13 bodies counted as present make the comet number 14, the index used in the checks below.
  b.Allocate(40);
  b.bodyCount = 13;
  s.majorCount = b.majorCount = 13;
  std::vector<int> colours;
  const files::ReadFileResult rr = files::ReadFile(s, b, r.reloadFile, colours);
  ASSERT_TRUE(rr.ok) << rr.message;
  EXPECT_EQ(b.bodyCount, 14);
  EXPECT_EQ(b.name[14].substr(0, 2), "1P");
  EXPECT_EQ(b.mass[14], 0);          // a comet is massless
  EXPECT_NE(b.nonGravFlag[14], 0);   // the radius flag marks it for the cometary forces
  // The state is the comet's: |r| from the elements at the epoch.
  const double rGm = std::sqrt(static_cast<double>(b.x[14] * b.x[14] + b.y[14] * b.y[14] + b.z[14] * b.z[14]));
  // The 0.586 given to the library record serves as the least distance from the Sun in au: 0.586 *
  // 149.6 is about 87.7 million km, and the 1 % slack lowers the bound to about 86.8. There is no
  // upper bound here.
  EXPECT_GT(rGm, 0.586 * 149.6 * 0.99);
}
