// travo-mkdata --obscodes: the Minor Planet Center's observatory list, as a
// user downloads it, becomes CFG/OBSCODES.DIS and CFG/OBSCODES.NAM, which the
// site dialog's lookup then reads.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "catalog/sites.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, so missing output shows up as a failed
// comparison and not as an exception.
std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ObservatoryImport, BuilderConvertsTheListAndTheLookupFindsIt) {
  // The process id keeps test processes running at the same time out of each other's output
  // directory.
  const fs::path out = fs::temp_directory_path() / ("travo-obscodes-" + std::to_string(::getpid()));
  // Leftovers under a reused process id must go, or the checks could read an older run's files.
  fs::remove_all(out);
  const std::string command = std::string(TRAVO_BUILD_DIR) + "/travo-mkdata --only sites --out " +
                              out.string() + " --obscodes " + TRAVO_SOURCE_DIR +
                              "/tests/fixtures/obscodes.txt > /dev/null";
  // The result is a wait status, not an exit code, so WIFEXITED has to hold before WEXITSTATUS
  // means anything.
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  const std::string dis = Read(out / "CFG/OBSCODES.DIS");
  // Three observatories with parallax constants; the header, the geocentre
  // and the spacecraft have none.
  EXPECT_EQ(dis,
            "000  0.778730  0.624110   0.00000\n"
            "568  0.337250  0.941710 204.52780\n"
            "E10 -0.520060  0.851620 149.07000\n");
  EXPECT_NE(Read(out / "CFG/OBSCODES.NAM").find("568 Mauna Kea"), std::string::npos);
  travo::catalog::Site site;
  ASSERT_TRUE(travo::catalog::LookUpObservatory((out / "CFG").string() + "/", "568", site));
  EXPECT_EQ(site.name, "Mauna Kea");
  // The latitude is in radians and geodetic. The geocentric angle atan(0.33725 / 0.94171) is about
  // 19.70 degrees, so the 0.01 degree tolerance tells the two apart.
  EXPECT_NEAR(site.latitude * 180 / 3.14159265358979, 19.826, 0.01);
  fs::remove_all(out);
}

TEST(ObservatoryImport, MissingListIsAClearError) {
  const fs::path out = fs::temp_directory_path() / ("travo-obscodes-missing-" + std::to_string(::getpid()));
  const std::string command = std::string(TRAVO_BUILD_DIR) + "/travo-mkdata --only sites --out " +
                              out.string() + " --obscodes /nonexistent/ObsCodes.html 2>/dev/null >/dev/null";
  const int status = std::system(command.c_str());
  // Death by a signal does not count as the expected error.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
  fs::remove_all(out);
}

}  // namespace
