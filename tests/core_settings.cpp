// Where the user's settings are read and written: the shipped CFG files of a
// directory one may write, the user's copies in $XDG_CONFIG_HOME/travo/
// otherwise (an installed package), and those copies first once they exist.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/session_state.h"

namespace fs = std::filesystem;

TEST(UserSettings, TheRuleOfWhereASettingGoes) {
  struct Case {
    bool forWriting, userCopy, cfgWritable;
    const char* userDir;
    const char* expected;
  } cases[] = {
      {false, false, true, "/u/", "/c/GEOLOC.CRD"},   // shipped file read
      {false, false, false, "/u/", "/c/GEOLOC.CRD"},  // read-only data: still read from there
      {true, false, true, "/u/", "/c/GEOLOC.CRD"},    // a checkout: rewritten in place
      {true, false, false, "/u/", "/u/GEOLOC.CRD"},   // /usr/share: the user's copy is made
      {false, true, false, "/u/", "/u/GEOLOC.CRD"},   // and read first from then on
      {true, true, true, "/u/", "/u/GEOLOC.CRD"},     // and rewritten there
      {true, false, false, "", "/c/GEOLOC.CRD"},      // no home: the write says why it fails
  };
  for (const Case& c : cases)
    EXPECT_EQ(travo::ChooseSettingPath("/c/", c.userDir, "GEOLOC.CRD", c.forWriting, c.userCopy,
                                       c.cfgWritable),
              c.expected)
        << c.forWriting << c.userCopy << c.cfgWritable << c.userDir;
}

TEST(UserSettings, XdgConfigHomeAndHome) {
  const fs::path dir = fs::temp_directory_path() / ("travo-xdg-" + std::to_string(::getpid()));
  fs::create_directories(dir / "cfg");
  ::setenv("XDG_CONFIG_HOME", (dir / "xdg").c_str(), 1);
  EXPECT_EQ(travo::UserConfigDir(), (dir / "xdg").string() + "/travo/");
  const std::string cfg = (dir / "cfg").string() + "/";
  // Writable CFG and no user copy: the shipped file, and no directory made.
  EXPECT_EQ(travo::SettingPath(cfg, "DELTAT.COF", true), cfg + "DELTAT.COF");
  EXPECT_FALSE(fs::exists(dir / "xdg"));
  // A user copy is read and written first.
  fs::create_directories(dir / "xdg" / "travo");
  std::ofstream(dir / "xdg" / "travo" / "DELTAT.COF") << "1\n2\n3\n";
  EXPECT_EQ(travo::SettingPath(cfg, "DELTAT.COF", false), (dir / "xdg/travo/DELTAT.COF").string());
  EXPECT_EQ(travo::SettingPath(cfg, "DELTAT.COF", true), (dir / "xdg/travo/DELTAT.COF").string());
  // A relative XDG_CONFIG_HOME is ignored, as the base-directory rules say: HOME's .config.
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  ::setenv("HOME", dir.c_str(), 1);
  EXPECT_EQ(travo::UserConfigDir(), dir.string() + "/.config/travo/");
  ::unsetenv("XDG_CONFIG_HOME");
  fs::remove_all(dir);
}
