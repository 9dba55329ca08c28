/*
 * Wraps the system's clocks, time zone and processes in small functions. RunProgram lends the
 * terminal to a child process, waits, and takes it back; RunEditor adds the file to the words from
 * EditorCommand and goes through it. LocalTimeNow takes its time from RealSystem.
 */
#include "platform/system.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>


#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "core/safe_write.h"
#include "platform/backend.h"
#include "platform/console.h"

namespace travo::platform {

double System::WallClockSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

double System::MonotonicSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void System::SleepMilliseconds(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

System& RealSystem() {
  static System system;
  return system;
}

double UtcOffsetHours(std::time_t t) {
  // localtime_r is not required to read TZ itself, so tzset does it first.
  tzset();
  std::tm local{};
  if (!localtime_r(&t, &local)) return 0.0;
  return static_cast<double>(local.tm_gmtoff) / 3600.0;
}

double UtcOffsetHoursNow() { return UtcOffsetHours(std::time(nullptr)); }

LocalTime LocalTimeNow() {
  const double now = RealSystem().WallClockSeconds();
  const auto t = static_cast<std::time_t>(now);
  tzset();
  std::tm local{};
  localtime_r(&t, &local);
  // One clock reading gives both parts: for 1000.25, t is 1000 and the 0.25 is added back to the
  // seconds. tm counts years from 1900 and months from 0.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
          local.tm_sec + (now - static_cast<double>(t))};
}

bool ReplaceFileContent(const std::string& path, const std::string& content) {
  return ReplaceFile(path, content);
}

int RunProgram(const std::vector<std::string>& argv, Console* console) {
  if (argv.empty() || argv[0].empty()) return -1;
  std::vector<char*> args;
  // The pointers refer to the strings in argv, and the list is complete before the fork, so the
  // child needs no allocation.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  if (console) console->backend().Suspend();
  // Like system(): while the program runs, Ctrl-C and Ctrl-\ are its own and
  // do not end this one; the child gets the default actions back.
  struct sigaction ignore{}, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &oldInt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGQUIT, SIG_DFL);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int result = -1;
  if (pid > 0) {
    int status = 0;
    pid_t r;
    // A signal handled in this process can interrupt the wait; trying again ensures the child's
    // status is still collected.
    do {
      r = ::waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    // The child exits with 127 when execvp fails, so a program that itself ends with 127 also
    // gives -1, as does one killed by a signal.
    if (r == pid && WIFEXITED(status) && WEXITSTATUS(status) != 127) result = WEXITSTATUS(status);
  }
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);
  if (console) console->backend().Resume();
  return result;
}

std::vector<std::string> EditorCommand() {
  std::string command;
  for (const char* var : {"VISUAL", "EDITOR"}) {
    const char* value = std::getenv(var);
    // A variable that is set but empty counts as unset, so an empty VISUAL still lets EDITOR
    // decide.
    if (value && *value) {
      command = value;
      break;
    }
  }
  std::vector<std::string> words;
  std::istringstream in(command);
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty()) words.push_back("editor");
  return words;
}

int RunEditor(const std::string& file, Console* console) {
  std::vector<std::string> argv = EditorCommand();
  argv.push_back(file);
  return RunProgram(argv, console);
}

std::string ExecutablePath() {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "";
  // readlink adds no terminating NUL, so the string is built from the returned length.
  return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace travo::platform
