// Start-up decisions that do not need the screen: the command line, where
// the data directories are, the step the command tail asks for, the random
// body colours, and the menu's click map and library label.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "session/command_line.h"
#include "session/driver.h"
#include "session/main_menu.h"

namespace travo::session {
namespace {

// One tail is read in two ways: a run of one to eight letters X gives the halvings, a number n
// gives the capacity n - 1. So 16 gives 15, the smallest accepted capacity, while 15 would give 14
// and falls back to 8016. Options and their values are taken out first: in the last row --headless
// and --dump d go, 300 stays, and the capacity is 299.
TEST(CommandTailTest, StepHalvingsAndBodyCapacity) {
  const struct {
    std::vector<std::string> args;
    int halvings, capacity;
  } cases[] = {
      {{"XXX"}, 3, 8016},
      {{"xxx"}, 3, 8016},  // the tail is upper-cased
      {{"X"}, 1, 8016},
      {{"XXXXXXXX"}, 8, 8016},
      {{"XXXXXXXXX"}, 0, 8016},  // nine letters: not a step request
      {{"XXA"}, 0, 8016},
      {{"20001"}, 0, 20000},
      {{"10"}, 0, 8016},    // capacity 9 is below 15
      {{"16"}, 0, 15},
      {{"15"}, 0, 8016},
      {{"-5"}, 0, 8016},
      {{"/tmp"}, 0, 8016},  // a path
      {{}, 0, 8016},
      {{"  500  "}, 0, 499},
      {{"--headless", "300", "--dump", "d"}, 0, 299},
  };
  // Both readers see each tail, which shows that a step request leaves the capacity at its default
  // and that a number requests no halving.
  for (const auto& c : cases) {
    const CommandLine cl = ParseCommandLine(c.args);
    ASSERT_TRUE(cl.error.empty()) << cl.error;
    EXPECT_EQ(StepHalvingsFromTail(cl.tail), c.halvings) << cl.tail;
    EXPECT_EQ(BodyCapacityFromTail(cl.tail), c.capacity) << cl.tail;
  }
  // A number too large to convert raises the overflow error; it does not fall back to 8016 as the
  // small values do. FAIL covers a normal return, and an exception of another type would escape
  // the catch and fail the test too.
  try {
    BodyCapacityFromTail("1E20");
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), kErrOverflow);
  }
}

TEST(CommandLineTest, Options) {
  CommandLine cl = ParseCommandLine(
      {"--headless", "--keys", "k.txt", "--keys-text={Esc}", "--dump", "out", "XX"});
  EXPECT_TRUE(cl.error.empty());
  EXPECT_TRUE(cl.console.headless);
  EXPECT_EQ(cl.console.keysFile, "k.txt");
  EXPECT_EQ(cl.console.keysText, "{Esc}");
  EXPECT_EQ(cl.console.dumpDir, "out");
  EXPECT_EQ(cl.tail, "XX");
  EXPECT_FALSE(cl.help);
  EXPECT_FALSE(cl.deltaTPolynomials);
  EXPECT_TRUE(ParseCommandLine({"--deltat-poly", "XX"}).deltaTPolynomials);

  EXPECT_TRUE(ParseCommandLine({"-h"}).help);
  EXPECT_TRUE(ParseCommandLine({"--help"}).help);
  EXPECT_EQ(ParseCommandLine({"--dump"}).error, "option --dump needs a value");
  // --threads N: 1..1024; nothing else is a thread count.
  EXPECT_EQ(ParseCommandLine({"--threads", "3", "20001"}).threads, 3);
  EXPECT_EQ(ParseCommandLine({"--threads=1024"}).threads, 1024);
  EXPECT_EQ(ParseCommandLine({}).threads, 0);
  for (const char* bad : {"0", "1025", "-2", "x", "2.5", ""})
    EXPECT_EQ(ParseCommandLine({"--threads", bad}).error, "--threads needs a number of threads from 1 to 1024") << bad;
  EXPECT_EQ(ParseCommandLine({"--colour"}).error, "unknown option --colour");
  // After "--" everything is a word.
  cl = ParseCommandLine({"--", "--headless"});
  EXPECT_FALSE(cl.console.headless);
  EXPECT_EQ(cl.tail, "--HEADLESS");
  // The text of --keys-text may start with a dash.
  EXPECT_EQ(ParseCommandLine({"--keys-text", "-1{Enter}"}).console.keysText, "-1{Enter}");
}

// Letters X on the command line halve the initial step (the rule itself: engine_jump).
TEST(InitialStepTest, FromTheCommandTail) {
  engine::InitialStepInputs fromTail;
  fromTail.stepHalvings = StepHalvingsFromTail(ParseCommandLine({"XXX"}).tail);
  EXPECT_DOUBLE_EQ(engine::ChooseInitialStep(fromTail).step, 0.5);
  EXPECT_EQ(engine::ChooseInitialStep(fromTail).runOrder, 7);
}

// The rules apply in this order: a tail or current directory ending in USERDATA, the program file
// in the current directory, the environment variable, the executable's directory. The last row
// shows that USERDATA in the middle of the current directory does not count.
TEST(ProgramDirTest, Rules) {
  const char* env = "/opt/travo";
  const char* envSlash = "/opt/travo/";
  const char* empty = "";
  const struct {
    const char* tail;
    const char* cwd;
    bool here;
    // Null stands for an unset variable. An empty one is treated alike: both rows fall through to
    // the executable's directory.
    const char* envDir;
    const char* exe;
    const char* programDir;
  } cases[] = {
      {"", "/home/u/work", true, env, "/usr/bin/travo", ""},
      {"", "/home/u/work", false, env, "/usr/bin/travo", "/opt/travo/"},
      {"", "/home/u/work", false, envSlash, "/usr/bin/travo", "/opt/travo/"},
      // Neither here nor named: beside the executable, not the root directory.
      {"", "/home/u/work", false, nullptr, "/srv/travo/build/travo", "/srv/travo/build/"},
      {"", "/home/u/work", false, empty, "/srv/travo/build/travo", "/srv/travo/build/"},
      {"", "/home/u/work", false, nullptr, "", ""},
      // USERDATA wins over everything, in the tail or the current directory.
      {"/HOME/U/USERDATA", "/home/u/USERDATA", true, env, "/usr/bin/travo", "../"},
      {"", "/home/u/UserData", true, env, "/usr/bin/travo", "../"},
      {"XXUSERDATA", "/home/u", false, env, "/usr/bin/travo", "../"},
      {"", "/home/u/USERDATA/sub", false, nullptr, "/usr/bin/travo", "/usr/bin/"},
  };
  for (const auto& c : cases) {
    ProgramDirInputs in;
    in.tail = c.tail;
    in.currentDir = c.cwd;
    in.programFileHere = c.here;
    in.envDir = c.envDir;
    in.executablePath = c.exe;
    // A null pointer must not be streamed as a C string, hence the replacement word.
    EXPECT_EQ(ProgramDirFor(in), c.programDir) << c.cwd << " " << (c.envDir ? c.envDir : "unset");
  }
  SessionState s;
  // The prefix is passed with its closing slash, which all non-empty results in the table above
  // carry too.
  SetDirectories(s, "../");
  EXPECT_EQ(s.binDir, "../BIN/");
  EXPECT_EQ(s.ascDir, "../ASC/");
  EXPECT_EQ(s.imgDir, "../IMG/");
  EXPECT_EQ(s.cfgDir, "../CFG/");
}

TEST(RandomColoursTest, OnlyBodiesFrom32AndWithinTheirRange) {
  Session session;
  session.random.seed(7);
  // The value -1 marks entries that were not written; the first 32 must still hold it afterwards.
  session.bodyColours.assign(5000, -1);
  RandomBodyColours(session);
  for (int i = 0; i < 32; ++i) ASSERT_EQ(session.bodyColours[static_cast<size_t>(i)], -1);
  int lowest = 255, highest = 0;
  for (size_t i = 32; i < session.bodyColours.size(); ++i) {
    const int c = session.bodyColours[i];
    for (int component : {c & 255, (c >> 8) & 255, (c >> 16) & 255}) {
      ASSERT_GE(component, 25);
      ASSERT_LE(component, 255);
      lowest = std::min(lowest, component);
      highest = std::max(highest, component);
    }
    // This check also catches an entry left at -1: its three components all read 255 and pass the
    // range test, but its top byte is not zero.
    ASSERT_EQ(c >> 24, 0);
  }
  // Spread over the range, not a constant.
  EXPECT_LT(lowest, 30);
  // The 4968 coloured bodies give 14904 components. Spread evenly over 25 to 255, about 320 of
  // them would fall into the five values at either end, so both bounds leave a wide margin.
  EXPECT_GT(highest, 250);
}

// Rows 10 to 18 give the digit row - 9, followed by 0, X and Esc on rows 19 to 21. Columns 32 and
// 54 are the outermost that count; the rows and columns just outside give an empty key.
TEST(MainMenuMapTest, ClicksAndLabel) {
  const struct {
    int row, col;
    const char* key;
  } cases[] = {{10, 32, "1"}, {14, 54, "5"}, {18, 40, "9"}, {19, 32, "0"}, {20, 33, "X"},
               {21, 54, "\x1b"}, {9, 40, ""}, {22, 40, ""}, {10, 31, ""}, {10, 55, ""},
               {8, 32, ""}};
  for (const auto& c : cases) EXPECT_EQ(MenuClickKey(c.row, c.col), c.key) << c.row << "," << c.col;

  // The fifth label repeats the first: four steps of NextLibrarySource lead back to source 0. The
  // blanks belong to the labels, which all have a width of nine.
  const char* const labels[] = {" Average ", " Astorb  ", " AstDys  ", " TwinLib ", " Average "};
  int source = 0;
  for (const char* label : labels) {
    EXPECT_EQ(LibrarySourceLabel(source), label);
    EXPECT_EQ(LibrarySourceLabel(source).size(), 9u);
    source = NextLibrarySource(source);
  }
}

}  // namespace
}  // namespace travo::session
