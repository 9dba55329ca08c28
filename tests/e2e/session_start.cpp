// The real program from launch to the main menu and out again: the title
// screen, the frame, the menu cell for cell, its keys and clicks, quitting,
// the start-up errors and where the data directories are found.
#include <gtest/gtest.h>

#include "travo_run.h"

namespace {

using e2e::TravoRun;
using e2e::Screen;

// The lambda runs once to repeat the bar 79 times between the corners, giving 81 characters, the
// full screen width. Each of these characters takes three bytes in UTF-8, so the string is 243
// bytes long: count cells and bytes apart when changing it.
const std::string kTop = "╔" + [] {
  std::string s;
  for (int i = 0; i < 79; ++i) s += "═";
  return s;
}() + "╗";
// Reuses the bar of kTop: skip the 3 bytes of its corner, take 79 * 3 = 237 bytes. A start or
// length that is not a multiple of 3 would cut a character in two. kTop has to stay defined above,
// as globals of one source file are initialised in order.
const std::string kBottom = "╚" + kTop.substr(3, 79 * 3) + "╝";

// Size, border characters and border colours of the 81 x 26 screen. A failed ASSERT leaves this
// helper but not the calling test, which goes on with its own checks.
void ExpectFrame(const Screen& s) {
  ASSERT_EQ(s.Rows(), 26);
  ASSERT_EQ(s.Columns(), 81);
  EXPECT_EQ(s.Row(1), kTop);
  EXPECT_EQ(s.Row(26), kBottom);
  for (int r = 2; r <= 25; ++r) {
    EXPECT_EQ(s.At(r, 1, 1), "║") << "row " << r;
    EXPECT_EQ(s.At(r, 81, 1), "║") << "row " << r;
  }
  EXPECT_TRUE(s.Coloured(1, 1, 81, 14, 1));
  EXPECT_TRUE(s.Coloured(26, 1, 81, 14, 1));
}

// Samples the banner by its first and last line and the two overlays on row 4. The lines between
// are compared by the full-screen Diff in the tests that build an ExpectedScreen.
void ExpectBanner(const Screen& s) {
  EXPECT_EQ(s.At(2, 14, 25), "#### BANNER LINE ONE ####");
  EXPECT_EQ(s.At(5, 14, 25), "#### BANNER LINE FOUR ###");
  EXPECT_TRUE(s.Coloured(2, 14, 25, 11, 1));
  EXPECT_EQ(s.At(4, 48, 3), "ext");
  EXPECT_EQ(s.At(4, 69, 1), "9");
  EXPECT_TRUE(s.Coloured(4, 48, 3, 11, 1));
}

// A piece of text and the cell where it starts, rows and columns counted from 1. The text must be
// plain ASCII: the checks take its byte length as its width in cells and widen it char by char.
struct Text {
  int row, col, fg;
  const char* text;
};

// Read by both ExpectMenu and MenuScreen, so an item is changed in one place. The click tests
// depend on these rows too: row 18 is the comet library, row 21 is Quit. Trailing blanks, as after
// "Reload Stars", are compared and must have the item's colour.
const Text kMenuTexts[] = {
    {8, 32, 14, "Select Option"},
    {10, 32, 10, "1.     DE421"},
    {11, 32, 10, "2.     DE421, Planets only"},
    {12, 32, 13, "3.     DE406"},
    {13, 32, 13, "4.     DE406, Planets only"},
    {14, 32, 13, "5.     406sh, no minor pl."},
    {15, 32, 15, "6.     Min. Bodies File"},
    {16, 32, 15, "7.     Full N-body File"},
    {17, 32, 11, "8.     Asteroid Library"},
    {18, 32, 11, "9.     Comet Library"},
    {19, 32, 9, "0.     Reload Stars "},
    {20, 32, 12, "X.     Extra Options"},
    {21, 32, 14, "Esc.   Quit"},
};

// Looks at the known places and ignores the remaining cells, so it also accepts a menu with an
// error line on row 24, for which a comparison with MenuScreen would report a difference. The
// label must be padded to its 9 cells, columns 57 to 65.
void ExpectMenu(const Screen& s, const std::string& label = " Average ") {
  ExpectFrame(s);
  ExpectBanner(s);
  for (const Text& t : kMenuTexts) {
    const int n = static_cast<int>(std::string(t.text).size());
    EXPECT_EQ(s.At(t.row, t.col, n), t.text);
    EXPECT_TRUE(s.Coloured(t.row, t.col, n, t.fg, 1)) << t.text;
  }
  EXPECT_EQ(s.At(17, 57, 9), label);
  EXPECT_TRUE(s.Coloured(17, 57, 9, 6, 0));
}

// The menu as Part of the screen conventions prescribe it, every cell.
e2e::ExpectedScreen MenuScreen(const std::u32string& label = U" Average ") {
  // Width comes first here, while Put takes row before column.
  e2e::ExpectedScreen e(81, 26);
  e.Frame();
  const char32_t* const banner[] = {U"#### BANNER LINE ONE ####", U"#### BANNER LINE TWO ####",
                                    U"#### BANNER LINE THREE ##", U"#### BANNER LINE FOUR ###"};
  for (int i = 0; i < 4; ++i) e.Put(2 + i, 14, banner[i], 11);
  e.Put(4, 48, U"ext", 11);
  e.Put(4, 69, U"9", 11);
  for (const Text& t : kMenuTexts) {
    std::u32string text;
    // Widening one char to one cell is right for ASCII; a multi-byte UTF-8 character would be
    // spread over several wrong cells.
    for (const char* p = t.text; *p; ++p) text += static_cast<char32_t>(*p);
    e.Put(t.row, t.col, text, t.fg);
  }
  // The label is the one text with an explicit last argument, as its colours are 6 and 0 where the
  // items have 1 as the second.
  e.Put(17, 57, label, 6, 0);
  return e;
}

// The screen left after quitting: blanks throughout, in colours 7 and 0. The colours matter, since
// a blank screen still in the menu's colours has to be refused.
bool IsShutdownScreen(const Screen& s) {
  for (int r = 1; r <= s.Rows(); ++r)
    if (s.Row(r) != std::string(static_cast<size_t>(s.Columns()), ' ') ||
        !s.Coloured(r, 1, s.Columns(), 7, 0))
      return false;
  return true;
}

TEST(SessionStart, TitleThenMenuThenQuit) {
  TravoRun run = e2e::MakeRun("title");
  e2e::Start(run, "{Enter}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  // Dumps are numbered from 1: the title, the menu after Enter, the cleared screen after Esc.
  ASSERT_EQ(run.Dumps(), 3);

  const Screen title = run.Dump(1);
  ExpectFrame(title);
  ExpectBanner(title);
  // Row 23 is two pieces: the first has 22 characters from column 12 and ends at 33, the second
  // starts at 35. Column 34 belongs to neither, so the full comparison wants it blank.
  const Text kTitleTexts[] = {
      {7, 15, 11, "High Precision Ephemerides by Numerical Integration"},
      {23, 12, 11, "Welcome to Travo 11.09"},
      {23, 35, 11, "(December 2011), a free astronomy suite"},
      {12, 11, 14, "Simultaneous"},
      {13, 11, 14, "transit of Venus"},
      {14, 11, 14, "and solar eclipse"},
      {12, 52, 14, "predicted by TRAVO"},
      {13, 52, 14, "for JD 7284529 TT"},
      {14, 52, 14, "(April 5, 15232)"},
      {25, 29, 14, "Press a key to continue ..."},
  };
  // Filled from the same table as the single checks below. Those name the text that is wrong; the
  // final Diff, empty when the screens agree, finds stray cells between the texts.
  e2e::ExpectedScreen expected(81, 26);
  expected.Frame();
  const char32_t* const banner[] = {U"#### BANNER LINE ONE ####", U"#### BANNER LINE TWO ####",
                                    U"#### BANNER LINE THREE ##", U"#### BANNER LINE FOUR ###"};
  for (int i = 0; i < 4; ++i) expected.Put(2 + i, 14, banner[i], 11);
  expected.Put(4, 48, U"ext", 11);
  expected.Put(4, 69, U"9", 11);
  for (const Text& t : kTitleTexts) {
    const int n = static_cast<int>(std::string(t.text).size());
    EXPECT_EQ(title.At(t.row, t.col, n), t.text);
    EXPECT_TRUE(title.Coloured(t.row, t.col, n, t.fg, 1)) << t.text;
    std::u32string text;
    for (const char* p = t.text; *p; ++p) text += static_cast<char32_t>(*p);
    expected.Put(t.row, t.col, text, t.fg);
  }
  EXPECT_EQ(expected.Diff(title), "");
  // The graphics area of the animation is dumped with the title.
  EXPECT_TRUE(e2e::fs::exists(run.dump / "picture-0001.png"));

  ExpectMenu(run.Dump(2));
  EXPECT_EQ(MenuScreen().Diff(run.Dump(2)), "");  // cell for cell, colours included
  EXPECT_TRUE(IsShutdownScreen(run.Dump(3)));
  // That message is printed when the keys run out, as FinishedScriptEndsCleanly shows. Its absence
  // proves that Esc ended the program and not the end of the script.
  EXPECT_EQ(run.stderrText.find("key script ended"), std::string::npos);
  // Nothing is written at exit.
  EXPECT_TRUE(e2e::fs::is_empty(run.cwd));
}

TEST(SessionStart, ClickOnQuitQuitsLikeEsc) {
  TravoRun run = e2e::MakeRun("clickquit");
  // Clicks are row, then column. "Esc.   Quit" covers columns 32 to 42 of row 21, so column 40 is
  // on the item.
  e2e::Start(run, "{Enter}{Click 21,40}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  EXPECT_TRUE(IsShutdownScreen(run.Last()));
  EXPECT_EQ(run.stderrText.find("key script ended"), std::string::npos);
}

TEST(SessionStart, LibraryLabelCyclesThroughItsFourValues) {
  TravoRun run = e2e::MakeRun("label");
  // A click just right of the label changes nothing.
  e2e::Start(run, "{Enter}{Click 17,57}{Click 17,61}{Click 17,66}{Click 17,65}{Click 17,60}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  // One entry per dump from the first menu on. " AstDys  " stands twice because the third click,
  // at column 66, is one past the label's last column 65; the click at 65 then moves on to "
  // TwinLib ".
  const char* const expected[] = {" Average ", " Astorb  ", " AstDys  ", " AstDys  ", " TwinLib ",
                                  " Average "};
  for (int i = 0; i < 6; ++i) {
    const Screen s = run.Dump(2 + i);
    EXPECT_EQ(s.At(17, 57, 9), expected[i]) << "after " << i << " clicks";
    EXPECT_TRUE(s.Coloured(17, 57, 9, 6, 0));
    std::u32string label;
    for (const char* p = expected[i]; *p; ++p) label += static_cast<char32_t>(*p);
    EXPECT_EQ(MenuScreen(label).Diff(s), "") << "after " << i << " clicks";
  }
}

// The library choices without their library files (the fixture has none)
// come back to the menu with the dialog's error line.
TEST(SessionStart, LibraryChoicesWithoutTheirFilesComeBackWithTheError) {
  // The notices stop before the line number, so the test does not depend on its value.
  struct Case {
    const char* keys;
    const char* notice;
  };
  // The click at column 54 is beyond the item's text, which ends at column 51, and still chooses
  // it. Column 55 is already outside, as OtherKeysAndClicksAreIgnored checks on row 12.
  const Case cases[] = {
      {"8", "ERROR 53 is in SelectAsteroids at line "},
      {"9", "ERROR 53 is in SelectComet at line "},
      {"{Click 18,54}", "ERROR 53 is in SelectComet at line "},
  };
  for (const Case& c : cases) {
    TravoRun run = e2e::MakeRun("choice");
    e2e::Start(run, std::string("{Enter}") + c.keys + "{Esc}");
    ASSERT_EQ(run.status, 0) << c.keys << run.stderrText;
    // Title, menu, menu with the error, cleared screen: the failed choice adds no dump of a
    // dialog.
    ASSERT_EQ(run.Dumps(), 4) << c.keys;
    const Screen menu = run.Dump(3);
    ExpectMenu(menu);
    const int n = static_cast<int>(std::string(c.notice).size());
    EXPECT_EQ(menu.At(24, 3, n), c.notice) << c.keys;
    EXPECT_TRUE(menu.Coloured(24, 3, n, 12, 1));
    EXPECT_TRUE(IsShutdownScreen(run.Dump(4)));
  }
}

// "0." reloads the star catalogue: its prompt on a cleared screen, then the menu.
TEST(SessionStart, ReloadStarsAsksTheMagnitudeAgain) {
  // This run asks for the star magnitude after the title, hence the second Enter before the menu
  // is reached.
  for (const char* key : {"0", "{Click 19,40}"}) {
    TravoRun run = e2e::MakeRun("reload", true);
    e2e::Start(run, std::string("{Enter}{Enter}") + key + "5.5{Enter}{Esc}");
    ASSERT_EQ(run.status, 0) << key << run.stderrText;
    const std::string prompt = "Enter Max Magnitude of Stars (0.1-9.0) [default = 7.0] ";
    const int first = run.Find(prompt);
    ASSERT_GT(first, 0) << key;
    // The same prompt was already shown at the start. Searching from the dump after the first menu
    // that follows it makes sure that this is the prompt of the reload.
    const int second = run.Find(prompt, run.Find("Select Option", first) + 1);
    ASSERT_GT(second, 0) << key;
    const Screen reload = run.Dump(second);
    EXPECT_EQ(reload.At(1, 1, 20), std::string(20, ' ')) << key;  // the menu was cleared
    EXPECT_GT(run.Find("Select Option", second), second) << key;
  }
}

TEST(SessionStart, OtherKeysAndClicksAreIgnored) {
  TravoRun run = e2e::MakeRun("ignored");
  // A function key, a letter, a click on the empty row above item 1, a click
  // right of the items, a right click on an item: all ignored.
  e2e::Start(run, "{Enter}{F1}q{Click 9,40}{Click 12,55}{RightClick 15,35}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  // Ignored input is dumped as well: title and menu, five inputs without effect, then the cleared
  // screen, 2 + 5 + 1 = 8. Dumps 3 to 7 must equal dump 2 in text and in colours.
  ASSERT_EQ(run.Dumps(), 8);
  const std::string menu = e2e::ReadText(run.ScreenPath(2, ".txt"));
  for (int n = 3; n <= 7; ++n) {
    EXPECT_EQ(e2e::ReadText(run.ScreenPath(n, ".txt")), menu) << n;
    EXPECT_EQ(e2e::ReadText(run.ScreenPath(n, ".col")), e2e::ReadText(run.ScreenPath(2, ".col")));
  }
  EXPECT_TRUE(IsShutdownScreen(run.Dump(8)));
}

TEST(SessionStart, ExtraOptionsOpensAndTheMenuIsRedrawn) {
  for (const char* open : {"X", "x", "{Click 20,32}"}) {
    TravoRun run = e2e::MakeRun("extra");
    // Esc closes the panel and returns to the menu (dump 4). The 8 that follows must reach the
    // menu again, and answers with the missing library's error (dump 5).
    e2e::Start(run, std::string("{Enter}") + open + "{Esc}8{Esc}");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const Screen panel = run.Dump(3);
    EXPECT_EQ(panel.At(9, 27, 28), " A. Moon Tid. Accel: Default") << open;
    EXPECT_EQ(panel.At(18, 27, 29), " Esc.                 Accept ");
    ExpectMenu(run.Dump(4));
    // The digit keys work as before.
    EXPECT_EQ(run.Dump(5).At(24, 3, 30), "ERROR 53 is in SelectAsteroids");
  }
}

TEST(SessionStart, FinishedScriptEndsCleanly) {
  TravoRun run = e2e::MakeRun("ended");
  e2e::Start(run, "{Enter}");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.stderrText.find("travo: key script ended"), std::string::npos);
  ExpectMenu(run.Last());
}

// A missing or short start-up file: MAIN's error line, a diagnostic, the end.
TEST(SessionStart, MissingStartUpFilesEndWithMainsError) {
  struct Case {
    const char* file;
    size_t keepBytes;  // the file is cut to this size; npos removes it
    const char* message;
    const char* reason;  // the line under it begins so
  };
  // PRECDAT.BIN is here twice to tell the two errors apart: 53 when the file is gone, 62 when it
  // is there but too short.
  const Case cases[] = {
      {"ASC/TITLE.110", std::string::npos, "ERROR 53 is in MAIN at line ", "File not found: "},
      {"ASC/COLORS.DAT", std::string::npos, "ERROR 53 is in MAIN at line ", "File not found: "},
      {"BIN/PRECDAT.BIN", std::string::npos, "ERROR 53 is in MAIN at line ", "File not found: "},
      {"BIN/PRECDAT.BIN", 20030, "ERROR 62 is in MAIN at line ", "The file ends before its data do: "},
      {"ASC/COLORS.DAT", 30, "ERROR 62 is in MAIN at line ", "COLORS.DAT: "},
  };
  for (const Case& c : cases) {
    TravoRun run = e2e::MakeRun("missing");
    const e2e::fs::path file = run.prog / c.file;
    if (c.keepBytes == std::string::npos) {
      e2e::fs::remove(file);
    } else {
      // The old content is read completely before the file is rewritten. keepBytes must be below
      // the file's size, or substr returns all of it and nothing is cut.
      e2e::WriteText(file, e2e::ReadText(file).substr(0, c.keepBytes));
    }
    e2e::Start(run, "{Enter}{Enter}{Esc}");
    EXPECT_EQ(run.status, 1) << c.file;
    const Screen last = run.Last();
    // Counted from the bottom, so the check does not need the height of the screen on which the
    // program stopped. With 26 rows these are rows 24 and 25.
    EXPECT_EQ(last.At(last.Rows() - 2, 2, static_cast<int>(std::string(c.message).size())), c.message)
        << c.file;
    EXPECT_EQ(last.At(last.Rows() - 1, 2, static_cast<int>(std::string(c.reason).size())), c.reason)
        << c.file << ": " << last.Row(last.Rows() - 1);
    EXPECT_NE(run.stderrText.find(c.message), std::string::npos) << run.stderrText;
  }
}

// The site is read at every return to the menu; a missing site file keeps
// the previous site and the menu shows the error.
TEST(SessionStart, MissingSiteFileIsShownOnTheMenu) {
  TravoRun run = e2e::MakeRun("site");
  e2e::fs::remove(run.prog / "CFG/GEOLOC.CRD");
  e2e::Start(run, "{Enter}{Esc}");
  // Unlike the start-up files above, a missing site file does not stop the program: it ends with 0
  // after Esc.
  EXPECT_EQ(run.status, 0) << run.stderrText;
  const Screen menu = run.Dump(2);
  ExpectMenu(menu);
  EXPECT_EQ(menu.At(24, 3, 38), "ERROR 53 is in ReadSessionSite at line");
}

TEST(SessionStart, MissingTitlePictureIsTheTitleScreensError) {
  TravoRun run = e2e::MakeRun("picture");
  e2e::fs::remove(run.prog / "IMG/TRECL000.PNG");
  e2e::Start(run, "{Enter}{Esc}");
  EXPECT_EQ(run.status, 0) << run.stderrText;
  const Screen title = run.Dump(1);
  // The 36 cells compared end within the word "line", before the number. The error stands above
  // the key prompt, which keeps its usual place on row 25.
  EXPECT_EQ(title.At(24, 3, 36), "ERROR 53 is in ShowTitleScreen at li");
  EXPECT_EQ(title.At(25, 29, 27), "Press a key to continue ...");
  ExpectMenu(run.Dump(2));
}

// No TRAVO11DIR and no program file here: the data beside the executable.
TEST(SessionStart, DataBesideTheExecutableWhenNothingElseSaysWhere) {
  const e2e::fs::path banner = e2e::fs::path(TRAVO_BIN).parent_path() / "ASC/TITLE.110";
  ASSERT_TRUE(e2e::fs::exists(banner)) << "the data directories are built beside travo";
  TravoRun run = e2e::MakeRun("exedir");
  e2e::Start(run, "{Enter}{Esc}", {}, false);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  // The expected line is read from the built file itself, so the test follows that file's content
  // and does not assume the fixture's banner.
  const std::string first = e2e::Lines(e2e::ReadText(banner)).at(0);
  EXPECT_EQ(run.Dump(1).At(2, 14, static_cast<int>(first.size())), first);
}

// A directory named ...USERDATA given as the first argument: the program
// changes to it and takes its data from the parent directory; what it writes
// (here the collision logs of the options panel) lands in USERDATA.
TEST(SessionStart, UserDataDirectoryArgument) {
  TravoRun run = e2e::MakeRun("userdata");
  // Written in mixed case on purpose of the check: the directory is recognised although the rule
  // is given as USERDATA.
  const e2e::fs::path userData = run.prog / "UserData";
  e2e::fs::create_directories(userData);
  e2e::Start(run, "{Enter}XI{Esc}{Esc}", {userData.string()}, false);
  ASSERT_EQ(run.status, 0) << run.stderrText;
  // The fixture's banner proves that the data came from run.prog, the parent of the directory
  // given.
  EXPECT_EQ(run.Dump(1).At(2, 14, 25), "#### BANNER LINE ONE ####");
  EXPECT_TRUE(e2e::fs::exists(userData / "COLLIS.LOG"));
  EXPECT_FALSE(e2e::fs::exists(run.cwd / "COLLIS.LOG"));
}

TEST(SessionStart, KeysFromAScriptFile) {
  TravoRun run = e2e::MakeRun("keysfile");
  const e2e::fs::path script = run.root / "keys.txt";
  e2e::WriteText(script, "# title, options, back, quit\n{Enter}\nX{Esc}\n{Esc}\n");
  e2e::Start(run, "", {"--keys", script.string()});
  ASSERT_EQ(run.status, 0) << run.stderrText;
  // Title, menu, panel, menu, cleared screen. The comment line and the line ends of the script
  // count as no keys; even an ignored key would have added a dump.
  ASSERT_EQ(run.Dumps(), 5);
  EXPECT_EQ(run.Dump(3).At(9, 27, 28), " A. Moon Tid. Accel: Default");
  ExpectMenu(run.Dump(4));
  EXPECT_TRUE(IsShutdownScreen(run.Dump(5)));
}

TEST(SessionStart, CommandLineErrorsAndHelp) {
  TravoRun run = e2e::MakeRun("badopt");
  e2e::Start(run, "{Esc}", {"--frobnicate"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.stderrText.find("unknown option --frobnicate"), std::string::npos);
  // The option is refused before the first screen is drawn. Status 2 sets command line errors
  // apart from the 1 of a failed start-up.
  EXPECT_EQ(run.Dumps(), 0);

  TravoRun bad = e2e::MakeRun("badscript");
  // A click needs a row and a column; with one number the whole script is refused.
  e2e::Start(bad, "{Click 3}");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.stderrText.find("key script"), std::string::npos);

  FILE* help = ::popen((std::string(TRAVO_BIN) + " --help").c_str(), "r");
  ASSERT_NE(help, nullptr);
  std::string text;
  char buffer[512];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, help)) text.append(buffer, n);
  // pclose gives the child's wait status, which is 0 when it exited normally with code 0. It comes
  // after the loop has read to the end, so the program is not cut off while still writing.
  EXPECT_EQ(::pclose(help), 0);
  for (const char* word : {"--headless", "--keys FILE", "--keys-text", "--dump DIR", "{Click row,col}",
                           "{Wait ms}", "TRAVO11DIR", "USERDATA", "XXXXXXXX"})
    EXPECT_NE(text.find(word), std::string::npos) << word;
}

}  // namespace
