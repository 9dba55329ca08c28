// The core holds shared types; this unit keeps the library non-empty.
#include "core/body_set.h"
#include "core/dynamical_options.h"
#include "core/errors.h"
#include "core/math_helpers.h"
#include "core/session_state.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace travo {

namespace {
// $variable/travo/ when the variable holds an absolute path, else
// $HOME/fallback/travo/; "" when neither is set.
std::string XdgTravoDir(const char* variable, const char* fallback) {
  const char* xdg = std::getenv(variable);
  if (xdg && *xdg == '/') return std::string(xdg) + "/travo/";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/" + fallback + "/travo/";
  return "";
}
}  // namespace

std::string UserConfigDir() { return XdgTravoDir("XDG_CONFIG_HOME", ".config"); }

std::string UserDataDir() { return XdgTravoDir("XDG_DATA_HOME", ".local/share"); }

std::string LibraryDir(const std::string& binDir, const std::string& fileName) {
  const std::string user = UserDataDir();
  std::error_code ec;
  if (!user.empty() && std::filesystem::is_regular_file(user + "BIN/" + fileName, ec)) return user + "BIN/";
  return binDir;
}

std::string ChooseSettingPath(const std::string& cfgDir, const std::string& userDir,
                              const std::string& name, bool forWriting, bool userCopyExists,
                              bool cfgWritable) {
  if (!userDir.empty() && userCopyExists) return userDir + name;
  if (!forWriting || cfgWritable || userDir.empty()) return cfgDir + name;
  return userDir + name;
}

std::string SettingPath(const std::string& cfgDir, const std::string& name, bool forWriting) {
  const std::string userDir = UserConfigDir();
  std::error_code ec;
  const bool userCopy = !userDir.empty() && std::filesystem::exists(userDir + name, ec);
  const bool writable = ::access((cfgDir.empty() ? std::string(".") : cfgDir).c_str(), W_OK) == 0;
  const std::string path = ChooseSettingPath(cfgDir, userDir, name, forWriting, userCopy, writable);
  if (forWriting && path == userDir + name && !userDir.empty())
    std::filesystem::create_directories(userDir, ec);  // a failure shows in the write
  return path;
}

}  // namespace travo
