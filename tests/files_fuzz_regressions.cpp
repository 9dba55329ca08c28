// Inputs the fuzz targets found to break the file readers, each kept as a
// small fixture: the readers must answer them as bad input (a run-time error
// or a partial read), never with undefined behaviour. The sanitizer build
// (make test-asan) turns any relapse into a failure.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/body_set.h"
#include "core/session_state.h"
#include "files/saved_state.h"
#include "scratch_files.h"

using namespace travo;
using namespace travo::files;

namespace {

ReadFileResult ReadText(const std::string& text, bool full, BodySet& b, std::vector<int>& colours) {
  scratch::TempDir dir("travo-fuzzreg");
  const std::string path = dir.str() + (full ? "CASE.SLF" : "CASE.SLX");
  scratch::WriteWholeFile(path, text);
  SessionState s;
  s.bodyCapacity = 40;
  s.fullStateFile = full ? kOn : kOff;
  b.Allocate(40);
  return ReadFile(s, b, path, colours);
}

// A colour code after a name far beyond the six digits of three percent
// pairs: only the last six digits count, and a huge or infinite code is no
// overflow.
TEST(FilesFuzzRegressions, ColourCodesBeyondSixDigits) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(ColourFromCode(1e50), ColourFromCode(std::fmod(1e50, 1e6)));
  EXPECT_EQ(ColourFromCode(4200000000990099.0), ColourFromCode(990099.0));  // exact in a double
  EXPECT_EQ(ColourFromCode(inf), 0);
  EXPECT_EQ(ColourFromCode(990099), 255 + 256 * 0 + 65536 * 255);

  // The fuzz target's case: a full state file whose Sun carries the code 1e50.
  BodySet b;
  std::vector<int> colours;
  const ReadFileResult r = ReadText(
      " 2.4598005E+06\n 3.0\n 1.989E+06  6.957E-01  0.0  0.0  Sun      1e50\n"
      " 0 0 0\n 0 0 0\n", true, b, colours);
  EXPECT_EQ(r.count, 1);
  EXPECT_TRUE(r.coloursInNames);
  ASSERT_GE(colours.size(), 1u);
  EXPECT_GE(colours[0], 0);
  EXPECT_LE(colours[0], 0xFFFFFF);
}

}  // namespace
