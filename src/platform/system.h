// Operating-system services behind small functions, so tests can stand in.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/text.h"

namespace travo::platform {

class Console;

// Clock and sleep. RealSystem() is the machine's; a test may derive its own
// and hand it to Console::UseSystem.
class System {
 public:
  virtual ~System() = default;
  // Seconds since 1970-01-01 00:00 UTC, with the fraction.
  virtual double WallClockSeconds();
  // Seconds from an arbitrary origin, never going backwards.
  virtual double MonotonicSeconds();
  virtual void SleepMilliseconds(int milliseconds);
};
System& RealSystem();

// The local civil time's offset from UTC in hours (east positive) at the
// instant t, from the system's time-zone rules (TZ honoured), so daylight
// saving time is included when it applies on that date.
double UtcOffsetHours(std::time_t t);
double UtcOffsetHoursNow();

// Local calendar date and time of day now.
struct LocalTime {
  int year, month, day, hour, minute;
  double second;
};
LocalTime LocalTimeNow();

// The file-system questions of core/file_system.h, under their platform names.
using ::travo::FileExists;
using ::travo::FileSize;
using ::travo::ListFiles;
// dir/name (core/text.h), under its platform name.
using ::travo::JoinPath;
// Replaces a file with content through a temporary created exclusively
// beside it and a rename (core/safe_write.h), so the old file stays whole
// when the write fails or the program is stopped. False (the temporary
// removed, the old file as it was) when that cannot be done.
bool ReplaceFileContent(const std::string& path, const std::string& content);

// Runs a program with arguments (no shell: each argument is passed as it
// stands) and waits for it. With a console, its backend hands the terminal to
// the program meanwhile. Returns the exit status, or -1 when the program could
// not be started or did not exit normally.
int RunProgram(const std::vector<std::string>& argv, Console* console = nullptr);
// The editor command: $VISUAL, else $EDITOR, else "editor", split at blanks
// into the program and its own options.
std::vector<std::string> EditorCommand();
// Opens a file in the editor and waits; the file name is one argument.
int RunEditor(const std::string& file, Console* console = nullptr);

// Absolute path of the running executable ("" when unknown).
std::string ExecutablePath();

}  // namespace travo::platform
