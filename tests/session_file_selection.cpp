// The screen side of the saved-state files: the data-file selection on a
// headless console, and the messages of reading and converting shown on the
// lines after the cursor.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "files/saved_state.h"
#include "platform/console.h"
#include "saved_state_fixture.h"
#include "session/file_selection.h"

namespace fs = std::filesystem;
using namespace travo;
using namespace travo::files;
using namespace travo::session;

namespace {

using saved_state_fixture::kTwoAsteroids;

// Drives the data-file dialog and the message printers with input queued beforehand, then checks
// the returned values and the console's rows. Events are pushed before the call, so a script has
// to end with a key that closes the dialog, here Enter or Esc. Tests on this fixture write their
// files into its scratch directory and hand that directory, or paths in it, to the code under
// test. The message tests start with the cursor left in the middle of row 5, so a report has to
// open its own line on row 6.
class SavedState : public saved_state_fixture::ScratchDirTest {
 protected:
  SavedState() : ScratchDirTest("travo_sel_") {}
};

// 99 columns leave room for the comet names, which start at column 87, and 26 rows leave rows 4 to
// 25 for a list.
std::unique_ptr<platform::Console> Headless() {
  platform::ConsoleOptions opt;
  opt.headless = true;
  auto con = platform::MakeConsole(opt);
  con->Resize(99, 26);
  return con;
}
// Queues one event per character, so "ro\r" makes three. A two-character key such as "\0Q" would
// be split here and has to be pushed as its own event.
void Keys(platform::Console& c, const std::string& keys) {
  for (char k : keys) {
    platform::InputEvent e;
    e.key = std::string(1, k);
    c.PushEvent(e);
  }
}

TEST_F(SavedState, SelectDataFileTypingClickingAndEsc) {
  Write("DEMO.SLX", kTwoAsteroids);
  Write("ROCKS.SLX", kTwoAsteroids);
  // One byte is enough: the dialog returns this file by name further down, whatever it contains.
  Write("FULL.SLF", "x");
  auto con = Headless();
  const std::string d = dir.string();

  // The list at column 67 from row 4; Enter takes the default.
  Keys(*con, "\r");
  EXPECT_EQ(SelectDataFile(*con, 10, 5, false, "DEMO.SLX", false, d), "DEMO.SLX");
  // substr counts from 0 and screen columns from 1, so offset 66 is column 67.
  EXPECT_EQ(con->RowText(4).substr(66, 8), "DEMO.SLX");
  EXPECT_EQ(con->RowText(5).substr(66, 9), "ROCKS.SLX");
  EXPECT_NE(con->RowText(10).find(" Data File:     DEMO.SLX"), std::string::npos);
  EXPECT_EQ(con->At(10, 6).fg, 15);

  // Typing replaces the default and narrows the list.
  Keys(*con, "ro\r");
  // Lower-case "ro" finds ROCKS.SLX, so the match ignores case.
  EXPECT_EQ(SelectDataFile(*con, 10, 5, false, "DEMO.SLX", false, d), "ROCKS.SLX");

  // A click on a listed name puts it in the answer.
  platform::InputEvent click;
  click.kind = platform::InputEvent::Kind::Click;
  // Row 5 holds the second name, and ROCKS.SLX covers columns 67 to 75, so column 70 falls inside
  // it.
  click.row = 5, click.col = 70;
  con->PushEvent(click);
  Keys(*con, "\r");
  EXPECT_EQ(SelectDataFile(*con, 10, 5, false, "DEMO.SLX", false, d), "ROCKS.SLX");

  Keys(*con, "\x1b");
  EXPECT_EQ(SelectDataFile(*con, 10, 5, false, "DEMO.SLX", false, d), "");
  Keys(*con, "XNOSUCH\r");
  EXPECT_EQ(SelectDataFile(*con, 10, 5, false, "DEMO.SLX", false, d), "");
  // With 11 characters this is within the length limit, so it is the path that gets it refused.
  Keys(*con, "../DEMO.SLX\r");
  EXPECT_EQ(SelectDataFile(*con, 10, 5, false, "DEMO.SLX", false, d), "");

  // Why Enter gave no file; Esc and an accepted name leave the reason empty.
  struct {
    const char* keys;
    const char* result;
    const char* refusal;
  } reasons[] = {
      {"\x1b", "", ""},
      {"XNOSUCH\r", "", "File not found: XNOSUCH.SLX"},
      {"../DEMO.SLX\r", "", "File names are 6 to 12 characters, without a path: ../DEMO.SLX"},
      {"\b\r", "", "No file name given"},
      {"ro\r", "ROCKS.SLX", ""},  // typed text naming no file takes the first listed name
      {"\r", "DEMO.SLX", ""},
  };
  // In the "\b" row a single backspace removes the whole default. Had it removed one character,
  // DEMO.SL would remain and the reason could not be a missing name.
  for (const auto& c : reasons) {
    // Starting from "stale" shows that the call itself empties the reason after Esc or an accepted
    // name.
    std::string refusal = "stale";
    Keys(*con, c.keys);
    EXPECT_EQ(SelectDataFile(*con, 10, 5, false, "DEMO.SLX", false, d, nullptr, &refusal), c.result)
        << c.keys;
    EXPECT_EQ(refusal, c.refusal) << c.keys;
  }

  // "7.": the full files.
  Keys(*con, "\r");
  // The default may lack its extension: with the full-file flag set, "FULL" comes back as
  // FULL.SLF.
  EXPECT_EQ(SelectDataFile(*con, 10, 5, false, "FULL", true, d), "FULL.SLF");
  EXPECT_EQ(con->RowText(4).substr(66, 8), "FULL.SLF");

  // Comet mode: the names given, 20 columns further right, narrowed by typing.
  const std::vector<std::string> comets = {"1P/Halley", "2P/Encke"};
  Keys(*con, "2\r");
  EXPECT_EQ(SelectDataFile(*con, 10, 5, true, "", false, d, &comets), "2P/Encke");
  // The ninth character has to be blank: 2P/Encke has 8 characters and 1P/Halley 9, so a "y" left
  // over from the longer name would fail here.
  EXPECT_EQ(con->RowText(4).substr(86, 9), "2P/Encke ");
  EXPECT_NE(con->RowText(10).find(" Comet:         2P/Encke"), std::string::npos);
}

// With 30 names in 22 rows the last page starts at index 30 - 22 = 8. Page Down stops there
// instead of moving a full 22 names, so the click on row 4 picks F08 and not F22.
TEST_F(SavedState, SelectDataFileScrollsALongList) {
  for (int k = 0; k < 30; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02d.SLX", k);
    Write(name, kTwoAsteroids);
  }
  auto con = Headless();  // rows 4..25: 22 names at a time
  platform::InputEvent pgdn;
  // The length 2 is needed: without it the string would end at the NUL and the key would be empty.
  pgdn.key = std::string("\0Q", 2);
  con->PushEvent(pgdn);
  platform::InputEvent click;
  click.kind = platform::InputEvent::Kind::Click;
  click.row = 4, click.col = 67;
  con->PushEvent(click);
  Keys(*con, "\r");
  EXPECT_EQ(SelectDataFile(*con, 2, 1, false, "F00.SLX", false, dir.string()), "F08.SLX");
}

// ------------------------------------------------------------- messages

std::unique_ptr<platform::Console> ConsoleAtRow5() {
  auto con = Headless();
  con->Locate(5, 10);
  con->Print("before");
  return con;
}

// Looks through the whole screen, since a check that a text is absent would miss it on another row
// if it read row 6 alone.
bool ScreenHas(const platform::Console& con, const std::string& text) {
  for (int row = 1; row <= con.Height(); ++row)
    if (con.RowText(row).find(text) != std::string::npos) return true;
  return false;
}

TEST(FileMessages, ReadingShowsTheWarningThenTheErrorEachOnItsOwnLine) {
  ReadFileResult r;
  r.warning = kFinstatMismatchText;
  r.ok = false;
  r.message = "Error in ReadFile 62";
  auto con = ConsoleAtRow5();
  ShowReadFileMessages(*con, r);
  EXPECT_EQ(con->RowText(6).substr(0, r.warning.size()), r.warning);
  EXPECT_EQ(con->RowText(7).substr(0, r.message.size()), r.message);

  auto quiet = ConsoleAtRow5();
  ShowReadFileMessages(*quiet, ReadFileResult{});  // read without a word to say
  EXPECT_EQ(quiet->RowText(6), std::string(99, ' '));
  // With nothing to report the cursor stays put as well, so no empty line is added.
  EXPECT_EQ(quiet->CursorRow(), 5);
}

TEST_F(SavedState, ReadingAMissingFileSaysSo) {
  SessionState s;
  s.majorCount = 2;
  s.bodyCapacity = 20;
  BodySet b;
  b.Allocate(20);
  b.bodyCount = 2;
  std::vector<int> colours;
  auto con = ConsoleAtRow5();
  const ReadFileResult r = ReadFileShown(s, b, Path("NONE.SLX"), colours, con.get());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errorNumber, 53);
  EXPECT_EQ(con->RowText(6).substr(0, 20), "Error in ReadFile 53");
  // A failed read leaves the caller's body count as it was.
  EXPECT_EQ(b.bodyCount, 2);
}

TEST(FileMessages, IterationLimitIsReportedOnItsOwnLine) {
  ConvertResult c;
  c.tooManyIterations = true;
  c.tooManyIterationsCount = 1;
  auto con = ConsoleAtRow5();
  ShowConvertMessages(*con, c);
  EXPECT_EQ(con->RowText(6).substr(0, 22), kTooManyIterationsText);
  // The report ends with a line break, which leaves the cursor at the start of row 7.
  EXPECT_EQ(con->CursorRow(), 7);
  EXPECT_EQ(con->CursorCol(), 1);
}

// Unlike ReadFileShown, the conversion keeps error 53 off the screen and returns it in the result
// alone, while a file that breaks off early is reported in both.
TEST_F(SavedState, ConversionFaultsAreShownUnlessTheFileIsMissing) {
  SessionState s;
  auto missing = ConsoleAtRow5();
  const ConvertResult none = ConvertElementFileShown(s, false, Path("NONE.SLE"), Path("DAT.TMP"),
                                                     kSolarMass, nullptr, missing.get());
  EXPECT_EQ(none.errorNumber, 53);
  EXPECT_FALSE(ScreenHas(*missing, "ConvertElementFile"));

  Write("CUT.SLE", "-2451545.5\n0 0.0005 5.1 0  Juno\n0.1 10\n");  // ends inside the elements
  auto cut = ConsoleAtRow5();
  const ConvertResult c = ConvertElementFileShown(s, false, Path("CUT.SLE"), Path("DAT.TMP"),
                                                  kSolarMass, nullptr, cut.get());
  ASSERT_FALSE(c.ok);
  EXPECT_EQ(c.errorNumber, 62);
  EXPECT_EQ(cut->RowText(6).substr(0, c.message.size()), c.message);
  EXPECT_NE(c.message.find("ERROR 62 is in ConvertElementFile at line"), std::string::npos);
}

}  // namespace
