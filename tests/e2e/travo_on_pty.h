// The real program on a 100 x 30 pseudo-terminal in a run directory, with
// the display variables cleared so that it keeps to the terminal.
#pragma once
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <sys/wait.h>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "pty_child.h"

namespace e2e {

class TravoOnPty : public pty_test::PtyChild {
 public:
  // lang: the child's LANG, with LC_ALL and LC_CTYPE unset (nullptr: the
  // locale of the test's environment). asanOptions: the child's ASAN_OPTIONS.
  // args: the program's arguments; env: more variables of the child's.
  explicit TravoOnPty(const std::filesystem::path& cwd, const char* lang = nullptr,
                      const char* asanOptions = "detect_leaks=0",
                      std::vector<std::string> args = {},
                      const std::vector<std::pair<std::string, std::string>>& env = {}) {
    struct winsize size{};
    size.ws_row = 30;
    size.ws_col = 100;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
      if (::chdir(cwd.c_str()) != 0) ::_exit(126);
      ::setenv("TERM", "xterm-256color", 1);
      if (lang != nullptr) {
        ::setenv("LANG", lang, 1);
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_CTYPE");
      }
      ::unsetenv("DISPLAY");
      ::unsetenv("WAYLAND_DISPLAY");
      ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
      ::setenv("TRAVO11DIR", TRAVO_BUILD_DIR, 1);
      ::setenv("ASAN_OPTIONS", asanOptions, 1);
      for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) ::dup2(null, 2);
      std::vector<char*> argv = {const_cast<char*>(TRAVO_BIN)};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(TRAVO_BIN, argv.data());
      ::_exit(127);
    }
    Adopt(pid, master);
  }
};

// Compiles the locale `name` (e.g. "de_DE.UTF-8") from its source with
// localedef into dir, for LOCPATH=dir; true when dir/name is there after.
inline bool GenerateLocale(const std::filesystem::path& dir, const std::string& name) {
  const std::filesystem::path out = dir / name;
  if (std::filesystem::exists(out)) return true;
  std::filesystem::create_directories(dir);
  const std::string source = name.substr(0, name.find('.'));
  const std::string command = "localedef -i " + source + " -f UTF-8 '" + out.string() + "' >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) && std::filesystem::exists(out);
}

}  // namespace e2e
