// What a session without a display says and writes: the graphic view names
// the key that saves its picture and where it goes; "Display Paths" answered
// Y writes the path map as a PNG beside the reports and into --dump, and says
// where.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "travo_run.h"

namespace {

using e2e::TravoRun;

TEST(SessionNoDisplay, TheGraphicViewSaysHowToSaveItsPicture) {
  TravoRun run = e2e::MakeRun("no-display-w", true);
  e2e::Start(run, "{Enter}{Enter}12024.0315{Enter}{Enter}WI{Esc}{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const int said = run.Find("No display: key I");
  ASSERT_GT(said, 0);
  // Under the key menu, clear of its items, the view's centre and the status rows.
  const e2e::Screen s = run.Dump(said);
  const int rows = s.Rows();
  const size_t column = s.Row(1).find("Key   Action   Status");
  ASSERT_NE(column, std::string::npos);
  EXPECT_EQ(s.Row(rows - 4).substr(column, 21), "No display: key I    ");
  EXPECT_EQ(s.Row(rows - 2).substr(column, 21), "saves ./TRAVOnnn.PNG ");
  EXPECT_NE(s.Row(rows - 1).find("Prec. Nut. Aber. LTime"), std::string::npos);
  EXPECT_NE(e2e::ReadText(run.ScreenPath(said, ".txt")).find("TT:  2024/03/15"), std::string::npos);
  // ./ is the current directory, where I put the picture.
  EXPECT_TRUE(e2e::fs::exists(run.cwd / "TRAVO000.PNG"));
  EXPECT_TRUE(e2e::fs::exists(run.cwd / "TRAVO000.BMP"));
}

// The total solar eclipse of 2024 April 8 in a Moon-Sun search; Y at the
// question draws its ground track into OCCPATHS.PNG.
TEST(SessionNoDisplay, DisplayPathsWritesThePathMapAndSaysWhere) {
  TravoRun run = e2e::MakeRun("no-display-paths", true);
  e2e::Start(run, "{Enter}{Enter}12024.0401{Enter}1{Enter}YE1{Enter}2024.0415{Enter}{Wait 3000}"
                  "{Esc}Yx{Esc}{Esc}",
             {}, true, 120);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  ASSERT_TRUE(e2e::fs::exists(run.cwd / "SunMo000.OCC"));
  const std::string picture = e2e::ReadText(run.cwd / "OCCPATHS.PNG");
  ASSERT_GT(picture.size(), 1000u);
  EXPECT_EQ(picture.substr(1, 3), "PNG");
  EXPECT_EQ(e2e::ReadText(run.dump / "OCCPATHS.PNG"), picture);
  const int said = run.Find("No display to show the paths: the map is written to");
  ASSERT_GT(said, 0);
  const std::string text = e2e::ReadText(run.ScreenPath(said, ".txt"));
  EXPECT_NE(text.find((e2e::fs::absolute(run.cwd) / "OCCPATHS.PNG").string()), std::string::npos) << text;
  EXPECT_NE(text.find("and to " + (e2e::fs::absolute(run.dump) / "OCCPATHS.PNG").string()), std::string::npos)
      << text;
  EXPECT_NE(text.find("Press a key to continue"), std::string::npos);
}

// A Moon-star search leaves one path file per occulted star: the question
// at its end says how many were written and where (the files stay).
TEST(SessionNoDisplay, MoonStarSearchSaysHowManyPathFilesAndWhere) {
  TravoRun run = e2e::MakeRun("moon-star-paths", true);
  e2e::Start(run, "{Enter}{Enter}12024.0101{Enter}1{Enter}YX0.5{Enter}2024.0115{Enter}{Wait 6000}"
                  "{Esc}N{Esc}{Esc}",
             {}, true, 120);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  std::vector<std::string> names;
  for (const auto& e : e2e::fs::directory_iterator(run.cwd)) {
    const std::string n = e.path().filename().string();
    if (n.size() > 4 && n.substr(n.size() - 4) == ".OCC") names.push_back(n);
  }
  ASSERT_GT(names.size(), 2u);
  std::sort(names.begin(), names.end());
  const int question = run.Find("Display Paths (Y or N) ?");
  ASSERT_GT(question, 0);
  const std::string want = std::to_string(names.size()) + " path files were written to " +
                           e2e::fs::absolute(run.cwd).lexically_normal().string() + ": " + names.front() +
                           " ... " + names.back();
  EXPECT_NE(run.Dump(question).Row(12).find(want), std::string::npos) << run.Dump(question).Row(12);
}

}  // namespace
