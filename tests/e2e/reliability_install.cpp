// The program as a package installs it: PREFIX/bin/travo with the data in
// PREFIX/share/travo and nothing beside the executable. Started from any
// directory without TRAVO11DIR it finds its data there, and `--version`
// names the release. The manual page the package carries documents every
// option `--help` lists.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/wait.h>

#include <regex>
#include <string>

#include "travo_run.h"

namespace {

namespace fs = e2e::fs;

// Output and exit status of a command line.
std::string Capture(const std::string& command, int& status) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  status = ::pclose(p);
  return out;
}

TEST(ReliabilityInstall, AnInstalledProgramFindsItsDataUnderShare) {
  e2e::TravoRun run = e2e::MakeRun("install", true);
  const fs::path prefix = run.root / "usr";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share/travo");
  fs::copy_file(TRAVO_BIN, prefix / "bin/travo");
  for (const char* d : {"BIN", "ASC", "IMG", "CFG"})
    fs::create_directory_symlink(fs::path(TRAVO_BUILD_DIR) / d, prefix / "share/travo" / d);
  const std::string travo = (prefix / "bin/travo").string();

  int status = -1;
  const std::string version = Capture("env -u TRAVO11DIR '" + travo + "' --version", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(version, "travo " TRAVO_VERSION "\n");

  const std::string session = Capture(
      "cd '" + run.cwd.string() + "' && env -u TRAVO11DIR '" + travo + "' --headless --dump '" +
          run.dump.string() +
          "' --keys-text '{Enter}{Enter}12024.0315{Enter}1{Enter} {Esc}{Esc}' 2>&1",
      status);
  ASSERT_EQ(status, 0) << session;
  // The data set was found and loaded: the ephemeris of the next day is shown.
  EXPECT_GT(run.Find("TT:  2024/03/16"), 0);
  EXPECT_TRUE(fs::exists(run.cwd / "FINAL.SLF"));
}

// The package: make-deb.sh builds it from this build, check-deb.sh installs
// it into a scratch root and checks it, the path viewer included; a package
// without the viewer is refused by the check.
TEST(ReliabilityInstall, ThePackageShipsThePathViewerAndTheCheckInsistsOnIt) {
  int status = -1;
  Capture("command -v dpkg-deb >/dev/null 2>&1", status);
  if (status != 0) GTEST_SKIP() << "no dpkg-deb here";
  e2e::TravoRun run = e2e::MakeRun("install-deb", true);
  const std::string src = TRAVO_SOURCE_DIR;
  const std::string out = (run.root / "deb").string();
  std::string deb = Capture("'" + src + "/packaging/make-deb.sh' '" TRAVO_BUILD_DIR "' '" + out +
                                "' 2>&1",
                            status);
  ASSERT_EQ(status, 0) << deb;
  while (!deb.empty() && deb.back() == '\n') deb.pop_back();
  deb = deb.substr(deb.find_last_of('\n') + 1);
  const std::string contents = Capture("dpkg-deb -c '" + deb + "'", status);
  EXPECT_NE(contents.find("./usr/bin/travo-paths"), std::string::npos) << contents;
  EXPECT_NE(contents.find("./usr/bin/travo-mkdata"), std::string::npos) << contents;
  EXPECT_NE(contents.find("./usr/share/man/man1/travo-mkdata.1.gz"), std::string::npos) << contents;
  const std::string check = Capture("'" + src + "/packaging/check-deb.sh' '" + deb + "' 2>&1", status);
  EXPECT_EQ(status, 0) << check;

  // The same package without the viewer.
  const std::string tree = (run.root / "tree").string();
  const std::string broken = (run.root / "broken.deb").string();
  Capture("dpkg-deb -R '" + deb + "' '" + tree + "' && rm '" + tree +
              "/usr/bin/travo-paths' && sed -i '/usr\\/bin\\/travo-paths/d' '" + tree +
              "/DEBIAN/md5sums' && dpkg-deb --root-owner-group -b '" + tree + "' '" + broken +
              "' >/dev/null 2>&1",
          status);
  ASSERT_EQ(status, 0);
  const std::string refused = Capture("'" + src + "/packaging/check-deb.sh' '" + broken + "' 2>&1", status);
  EXPECT_NE(status, 0);
  EXPECT_NE(refused.find("no /usr/bin/travo-paths"), std::string::npos) << refused;
}

TEST(ReliabilityInstall, TheManualPageDocumentsEveryOption) {
  int status = -1;
  const std::string help = Capture(std::string("'") + TRAVO_BIN + "' --help", status);
  ASSERT_EQ(status, 0);
  const std::string page = e2e::ReadText(fs::path(TRAVO_SOURCE_DIR) / "man/travo.1");
  ASSERT_FALSE(page.empty());
  const std::regex option("(^|[ ,])(--[a-z][a-z-]*)");
  int options = 0;
  for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it) {
    std::string roff = (*it)[2];
    // roff writes each "-" of an option as "\-".
    std::string escaped;
    for (char c : roff) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(page.find(escaped), std::string::npos) << roff << " is not in man/travo.1";
    ++options;
  }
  EXPECT_GE(options, 6);  // --headless --keys --keys-text --dump --help --version
}

}  // namespace
