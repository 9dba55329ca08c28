// The core holds shared types; this unit keeps the library non-empty.
#include "core/body_set.h"
#include "core/dynamical_options.h"
#include "core/errors.h"
#include "core/math_helpers.h"
#include "core/session_state.h"

#include <fcntl.h>
#include <sys/stat.h>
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
                              bool cfgOwnWritable) {
  if (!userDir.empty() && userCopyExists) return userDir + name;
  if (!forWriting || cfgOwnWritable || userDir.empty()) return cfgDir + name;
  return userDir + name;
}

bool DataFolderIsTheUsers(const std::string& cfgDir) {
  const std::string dir = cfgDir.empty() ? std::string(".") : cfgDir;
  // Write access alone would not do: root may write anywhere, and an
  // installed /usr/share/travo/CFG written by root gives every user root's
  // site (and an upgrade takes it back). The installed layout is nobody's:
  // root's settings go to root's own folder too.
  std::error_code ec;
  const std::string real = std::filesystem::weakly_canonical(dir, ec).string();
  const std::string installed = "/share/travo/CFG";
  std::string trimmed = real;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  if (!ec && trimmed.size() >= installed.size() &&
      trimmed.compare(trimmed.size() - installed.size(), installed.size(), installed) == 0)
    return false;
  struct stat st{};
  return ::stat(dir.c_str(), &st) == 0 && st.st_uid == ::geteuid() &&
         ::faccessat(AT_FDCWD, dir.c_str(), W_OK, AT_EACCESS) == 0;
}

std::string SettingPath(const std::string& cfgDir, const std::string& name, bool forWriting) {
  const std::string userDir = UserConfigDir();
  std::error_code ec;
  const bool userCopy = !userDir.empty() && std::filesystem::exists(userDir + name, ec);
  const bool own = DataFolderIsTheUsers(cfgDir);
  const std::string path = ChooseSettingPath(cfgDir, userDir, name, forWriting, userCopy, own);
  if (forWriting && path == userDir + name && !userDir.empty())
    std::filesystem::create_directories(userDir, ec);  // a failure shows in the write
  return path;
}

}  // namespace travo
