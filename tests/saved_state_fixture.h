// A scratch directory per test for the saved-state readers, and a small
// minor-body file to read.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace saved_state_fixture {

// A directory under the temporary directory named prefix + the test's name,
// emptied at set-up and removed at tear-down.
class ScratchDirTest : public ::testing::Test {
 protected:
  explicit ScratchDirTest(std::string prefix) : prefix_(std::move(prefix)) {}
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          (prefix_ + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string Path(const std::string& name) const { return (dir / name).string(); }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }

  std::filesystem::path dir;

 private:
  std::string prefix_;
};

// Two main-belt bodies: heliocentric Gm, km/s.
inline const char* const kTwoAsteroids =
    "2451545.5\n"
    "0 0.0005 5.1 0  Juno\n"
    "300.1 -120.5 20.25\n"
    "5.5 16.25 -1.125\n"
    "0 0 0 3\n"
    "0.00002 0.0002 4.5 1.5e-9  Hygiea\n"
    "-400 220 1\n"
    "-7.5 -14 2.25\n"
    "0 12.5 7 10\n";

}  // namespace saved_state_fixture
