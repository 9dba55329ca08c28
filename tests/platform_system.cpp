// Operating-system services: time-zone offsets from the system's rules, file
// listing, and starting programs without a shell.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/system.h"

using namespace travo::platform;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // A null value removes the variable for the test, which is different from setting it to an empty
  // string.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    // The text is copied, because the pointer from getenv may no longer be valid once the variable
    // is changed. had_ records whether there was a value, so that an unset variable is unset again
    // and not left empty.
    if (had_) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
    // Makes the C library read TZ again; the destructor does the same after putting the old value
    // back.
    tzset();
  }
  ~ScopedEnv() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
    tzset();
  }

 private:
  // Only the pointer is kept, so the name must outlive this object, as string literals do.
  const char* name_;
  bool had_;
  std::string old_;
};

// The tm structure counts years from 1900 and months from 0. timegm reads it as UTC whatever TZ
// says, where mktime would apply the zone under test.
std::time_t Utc(int year, int month, int day, int hour) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  return timegm(&t);
}

// Returns a directory that exists and is empty, even if an earlier run left files in it.
fs::path TempDir(const std::string& name) {
  fs::path dir =
      fs::temp_directory_path() / ("travo_system_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The temporary stream is destroyed at the end of the statement, so the file is written and closed
// on return. An existing file is emptied first.
void Touch(const fs::path& p, const std::string& content = "") { std::ofstream(p) << content; }

// A moment given in UTC and the offset expected then, in hours, positive east of Greenwich. It is
// a double because some zones are off by half an hour, such as 5.5 for Kolkata.
struct ZoneCase {
  const char* tz;
  int year, month, day, hour;
  double hours;
};

}  // namespace

class TimeZone : public testing::TestWithParam<ZoneCase> {};

TEST_P(TimeZone, OffsetFollowsTheSystemRulesForTheDate) {
  const ZoneCase& p = GetParam();
  ScopedEnv tz("TZ", p.tz);
  EXPECT_DOUBLE_EQ(UtcOffsetHours(Utc(p.year, p.month, p.day, p.hour)), p.hours) << p.tz;
}

INSTANTIATE_TEST_SUITE_P(
    Zones, TimeZone,
    testing::Values(ZoneCase{"Europe/Berlin", 2026, 1, 15, 12, 1.0},
                    ZoneCase{"Europe/Berlin", 2026, 7, 15, 12, 2.0},
                    // EU summer time 2026 starts on 29 March at 01:00 UTC
                    ZoneCase{"Europe/Berlin", 2026, 3, 29, 0, 1.0},
                    ZoneCase{"Europe/Berlin", 2026, 3, 29, 2, 2.0},
                    ZoneCase{"UTC", 2026, 7, 15, 12, 0.0},
                    ZoneCase{"America/New_York", 2026, 1, 15, 12, -5.0},
                    ZoneCase{"America/New_York", 2026, 7, 15, 12, -4.0},
                    ZoneCase{"Asia/Kolkata", 2026, 7, 15, 12, 5.5}));

TEST(Files, ExistenceAndSize) {
  const fs::path dir = TempDir("files");
  Touch(dir / "a.bin", "12345");
  EXPECT_TRUE(FileExists((dir / "a.bin").string()));
  EXPECT_EQ(FileSize((dir / "a.bin").string()), 5);
  EXPECT_FALSE(FileExists((dir / "b.bin").string()));
  EXPECT_EQ(FileSize((dir / "b.bin").string()), -1);
  EXPECT_EQ(FileSize(dir.string()), -1);  // a directory is not a file
  fs::remove_all(dir);
}

TEST(Files, ListingMatchesThePatternIgnoringCase) {
  const fs::path dir = TempDir("list");
  // The last two names must not match *.SLX: "slx" has no dot, and "x.slx.bak" goes on after the
  // extension.
  for (const char* name : {"FINAL.SLX", "mine.slx", "Other.Slx", "FINAL.SLF", "slx", "x.slx.bak"})
    Touch(dir / name);
  fs::create_directories(dir / "dir.slx");  // directories are not listed
  // Matching ignores case but the sorting does not: capitals come before small letters, so
  // "mine.slx" is last.
  EXPECT_EQ(ListFiles(dir.string(), "*.SLX"),
            (std::vector<std::string>{"FINAL.SLX", "Other.Slx", "mine.slx"}));
  EXPECT_EQ(ListFiles(dir.string(), "final.sl?"),
            (std::vector<std::string>{"FINAL.SLF", "FINAL.SLX"}));
  // A missing directory gives an empty list and no exception.
  EXPECT_TRUE(ListFiles((dir / "missing").string(), "*").empty());
  fs::remove_all(dir);
}

TEST(Programs, ArgumentsReachTheProgramUntouchedByAnyShell) {
  const fs::path dir = TempDir("run");
  // A shell would split this name at the spaces and the semicolon and run the part in $(). Passed
  // as one argument, it is just an odd file name.
  const std::string odd = (dir / "a b; touch pwned $(id).txt").string();
  EXPECT_EQ(RunProgram({"touch", odd}), 0);
  EXPECT_TRUE(fs::exists(odd));
  EXPECT_FALSE(fs::exists(dir / "pwned"));
  // The program's own exit status is passed on, while -1 means that nothing could be started, also
  // for an empty command.
  EXPECT_EQ(RunProgram({"false"}), 1);
  EXPECT_EQ(RunProgram({"/nonexistent/program"}), -1);
  EXPECT_EQ(RunProgram({}), -1);
  fs::remove_all(dir);
}

TEST(Programs, EditorComesFromVisualThenEditorThenTheDefault) {
  {
    ScopedEnv visual("VISUAL", "vim -n");
    ScopedEnv editor("EDITOR", "nano");
    // VISUAL wins over EDITOR, and its value is split at the space into the program and its
    // argument.
    EXPECT_EQ(EditorCommand(), (std::vector<std::string>{"vim", "-n"}));
  }
  {
    // An empty VISUAL counts as not set, so EDITOR is used.
    ScopedEnv visual("VISUAL", "");
    ScopedEnv editor("EDITOR", "nano");
    EXPECT_EQ(EditorCommand(), (std::vector<std::string>{"nano"}));
  }
  {
    ScopedEnv visual("VISUAL", nullptr);
    ScopedEnv editor("EDITOR", nullptr);
    EXPECT_EQ(EditorCommand(), (std::vector<std::string>{"editor"}));
  }
}

TEST(Programs, EditorGetsTheFileAsOneArgumentAndIsWaitedFor) {
  const fs::path dir = TempDir("edit");
  const fs::path file = dir / "FILTER AST;x";
  ScopedEnv visual("VISUAL", nullptr);
  ScopedEnv editor("EDITOR", "touch");  // stands in for an editor: creates the file
  EXPECT_EQ(RunEditor(file.string()), 0);
  EXPECT_TRUE(fs::exists(file));  // already there: RunEditor waited
  fs::remove_all(dir);
}

TEST(Programs, ExecutablePathIsThisTest) {
  const std::string path = ExecutablePath();
  // The expected name is that of the built test binary, so renaming that binary means changing it
  // here too.
  EXPECT_EQ(fs::path(path).filename(), "test_platform_system");
  EXPECT_TRUE(fs::path(path).is_absolute());
}

TEST(Clock, MonotonicAndWallClockAdvanceWithSleep) {
  System& s = RealSystem();
  const double m0 = s.MonotonicSeconds(), w0 = s.WallClockSeconds();
  s.SleepMilliseconds(20);
  const double m1 = s.MonotonicSeconds(), w1 = s.WallClockSeconds();
  // This test sleeps in real time. Both limits lie a little under the 20 ms asked for, with more
  // room for the wall clock, which the system may adjust meanwhile.
  EXPECT_GE(m1 - m0, 0.019);
  EXPECT_GE(w1 - w0, 0.015);
  // Ties the wall clock to time(), which counts whole seconds, hence the wide tolerance.
  EXPECT_NEAR(w0, static_cast<double>(std::time(nullptr)), 2.0);
}
