// The user's own asteroid library ($XDG_DATA_HOME/travo/BIN, written by
// travo-mkdata from an MPCORB.DAT) is read before the built one: an
// unnumbered body of it is named by its designation at the asteroid prompt,
// and reports carry it under that designation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "travo_run.h"

namespace {

namespace fs = e2e::fs;

TEST(SessionUserLibrary, AnUnnumberedBodyOfTheUsersLibraryIsNamedAndReported) {
  e2e::TravoRun run = e2e::MakeRun("userlib", true);
  // The fixture's MPCORB.DAT: Eros, Ganymed, (613858) and 1927 LA (unnumbered).
  const fs::path home = run.root / "data-home";  // XDG_DATA_HOME of the runs
  const std::string import = "XDG_DATA_HOME='" + home.string() + "' '" TRAVO_BUILD_DIR "/travo-mkdata' --mpcorb '" +
                             std::string(TRAVO_SOURCE_DIR) + "/tests/fixtures/libraries/MPCORB.DAT' > '" +
                             (run.root / "mkdata.log").string() + "' 2>&1";
  ASSERT_EQ(std::system(import.c_str()), 0) << e2e::ReadText(run.root / "mkdata.log");
  ASSERT_TRUE(fs::exists(home / "travo" / "BIN" / "ASTEREL2.BIN"));
  // The built library in BIN/ has no 1927 LA: only the user's can give it.
  // Menu 8, the designation, the library's epoch (Enter) and a 1-day step;
  // then Earth against every body within 500 million km to 2025.
  e2e::Start(run, "{Enter}{Enter}81927 LA{Enter}{Enter}{Enter}{Enter}YS3{Enter}500000{Enter}2025.0101{Enter}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_GT(run.Find("1927 LA  "), 0) << "not on the ephemeris screen";
  bool reported = false;
  // "    -3      0   DATE ..." the Earth and the body, number 0, its name last.
  for (const std::string& line : e2e::ReportLines(run, "MINDIST.DAT"))
    if (line.rfind("    -3      0 ", 0) == 0 && line.find("Earth     1927 LA  ") != std::string::npos)
      reported = true;
  EXPECT_TRUE(reported) << e2e::ReadText(run.cwd / "MINDIST.DAT");
  EXPECT_NE(e2e::ReadText(run.cwd / "CLOSAPP.LST").find("    0  1927 LA"), std::string::npos)
      << e2e::ReadText(run.cwd / "CLOSAPP.LST");
}

}  // namespace
