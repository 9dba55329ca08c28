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

// A data folder that is not the user's, though the user may write in it
// (root may write anywhere; a group-writable CFG): the user's own folder.
TEST(UserSettings, AWritableFolderOfAnotherOwnerIsNotTheUsers) {
  const fs::path dir = fs::temp_directory_path() / ("travo-owner-" + std::to_string(::getpid()));
  fs::create_directories(dir / "cfg");
  const std::string cfg = (dir / "cfg").string() + "/";
  EXPECT_TRUE(travo::DataFolderIsTheUsers(cfg));
  // Someone else's folder, writable by all.
  ASSERT_EQ(::chmod((dir / "cfg").c_str(), 0777), 0);
  const uid_t other = ::geteuid() == 0 ? 65534 : ::geteuid();
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((dir / "cfg").c_str(), other, other), 0);
    EXPECT_EQ(::access((dir / "cfg").c_str(), W_OK), 0);  // root may write there...
    EXPECT_FALSE(travo::DataFolderIsTheUsers(cfg));       // ...but it is not root's
    ::setenv("XDG_CONFIG_HOME", (dir / "xdg").c_str(), 1);
    EXPECT_EQ(travo::SettingPath(cfg, "GEOLOC.CRD", true), (dir / "xdg/travo/GEOLOC.CRD").string());
    EXPECT_TRUE(fs::is_directory(dir / "xdg/travo"));
    EXPECT_EQ(travo::SettingPath(cfg, "GEOLOC.CRD", false), cfg + "GEOLOC.CRD");  // read as shipped
    ::unsetenv("XDG_CONFIG_HOME");
  }
  // An installed package's data folder is nobody's, its owner's neither.
  fs::create_directories(dir / "usr/share/travo/CFG");
  EXPECT_FALSE(travo::DataFolderIsTheUsers((dir / "usr/share/travo/CFG/").string()));
  EXPECT_TRUE(travo::DataFolderIsTheUsers((dir / "usr/share/travo/").string()));
  fs::remove_all(dir);
}
