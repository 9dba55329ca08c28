// The real program in a terminal whose locale writes decimal commas reads and
// writes every number as under the C locale: the date typed in the dialog,
// the screens, the pictures, the .OUT files and the FINAL state files are the
// same bytes. The locales are generated for the test (localedef into a
// temporary LOCPATH), so no installed locale is needed beyond the sources the
// locales package brings.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "travo_on_pty.h"
#include "travo_run.h"

namespace {

namespace fs = e2e::fs;

// Into the Ephemeris at 2024 March 15, three steps written to the .OUT files,
// a step, the site Zürich typed (UTF-8 read under the user's character type),
// the topocentric horizontal screen (rise, transit, set), the graphic window
// in the orbit view with its grid labelled and zoomed to half-AU labels
// ("0.5", "1.5"), then out.
const std::string kKeys =
    "{Enter}{Enter}12024.0315{Enter}1{Enter}FY3{Enter}J{Wait 3000} TGNLZ\u00FCrich{Enter}YZ WO#L+++{Esc}{Esc}{Esc}";

// The locales generated once for this program, in their own LOCPATH.
const fs::path& LocaleDir() {
  static const fs::path dir = [] {
    const fs::path d = fs::temp_directory_path() / ("travo-e2e-locales-" + std::to_string(::getpid()));
    fs::create_directories(d);
    e2e::RunRoots().push_back(d);
    return d;
  }();
  return dir;
}

// Every file of a directory (not its subfolders), name -> bytes.
std::map<std::string, std::string> Files(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = e2e::ReadText(entry.path());
  return files;
}

// The run under LANG = lang on a pseudo-terminal (the terminal backend sets
// its locale up; headless runs never do).
// The site it sets is written to a CFG/ of its own.
e2e::TravoRun RunOnPty(const std::string& tag, const std::string& lang) {
  e2e::TravoRun run = e2e::ScratchDataRun("locale-" + tag);
  e2e::TravoOnPty pty(run.cwd, lang.c_str(), "detect_leaks=0",
                      {"--dump", run.dump.string(), "--keys-text", kKeys},
                      {{"LOCPATH", LocaleDir().string()}, {"TRAVO11DIR", run.prog.string()}});
  const int status = pty.Wait(std::chrono::seconds(120));
  run.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The duration of the jump is the clock's, not the program's: its figure is
// masked, its form kept.
std::string Masked(const std::string& screen) {
  static const std::regex duration("jumped in [0-9.]+s");
  return std::regex_replace(screen, duration, "jumped in #.#s");
}

class DecimalCommaLocale : public testing::TestWithParam<const char*> {};

TEST_P(DecimalCommaLocale, NumbersAndFilesAreThoseOfTheCLocale) {
  const std::string lang = GetParam();
  ASSERT_TRUE(e2e::GenerateLocale(LocaleDir(), lang)) << "localedef could not make " << lang
                                << " (scripts/bootstrap installs the locales package)";
  const std::string tag = lang.substr(0, lang.find('.'));
  const e2e::TravoRun ref = RunOnPty(tag + "-ref", "C.UTF-8");
  const e2e::TravoRun run = RunOnPty(tag, lang);
  ASSERT_EQ(ref.status, 0);
  ASSERT_EQ(run.status, 0);

  // The date typed with a point is read as 2024 March 15 (a comma locale
  // used to stop at the point and start at 2024 January 1).
  EXPECT_NE(run.Find("TT:  2024/03/15"), 0);
  EXPECT_NE(run.Find("Rise  Trans.  Set"), 0);
  EXPECT_NE(run.Find("Alt =   409 m     Z\u00FCrich"), 0);

  // Same screens, colours and pictures, dump for dump.
  const std::map<std::string, std::string> refDumps = Files(ref.dump);
  const std::map<std::string, std::string> dumps = Files(run.dump);
  ASSERT_GT(refDumps.size(), 20u);
  ASSERT_EQ(dumps.size(), refDumps.size());
  int pictures = 0;
  for (const auto& [name, bytes] : refDumps) {
    ASSERT_EQ(dumps.count(name), 1u) << name;
    if (name.ends_with(".png")) ++pictures;
    if (name.ends_with(".txt")) EXPECT_EQ(Masked(dumps.at(name)), Masked(bytes)) << name;
    else EXPECT_TRUE(dumps.at(name) == bytes) << name << " differs";
  }
  EXPECT_GE(pictures, 1);

  // The files written, FINAL.SLF, FINAL.ELE, the .OUT files and the logs:
  // byte for byte.
  const std::map<std::string, std::string> refFiles = Files(ref.cwd);
  const std::map<std::string, std::string> files = Files(run.cwd);
  ASSERT_TRUE(refFiles.count("FINAL.SLF") && refFiles.count("FINAL.ELE") && refFiles.count("MARS.OUT"));
  ASSERT_EQ(files.size(), refFiles.size());
  for (const auto& [name, bytes] : refFiles) {
    ASSERT_EQ(files.count(name), 1u) << name;
    EXPECT_TRUE(files.at(name) == bytes) << name << " differs";
  }
  // The state's first line is the Julian Day of 2024 March 18.0 with a point.
  EXPECT_EQ(files.at("FINAL.SLF").substr(0, 23), " 2.4603875000000000E+06");
  // The site file: the coordinates with points, the name in UTF-8.
  const std::string site = e2e::ReadText(run.prog / "CFG/GEOLOC.CRD");
  EXPECT_EQ(site, e2e::ReadText(ref.prog / "CFG/GEOLOC.CRD"));
  EXPECT_NE(site.find("47.367"), std::string::npos) << site;
  EXPECT_NE(site.find("\nZ\u00FCrich"), std::string::npos) << site;
}

INSTANTIATE_TEST_SUITE_P(Locales, DecimalCommaLocale,
                         testing::Values("de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param, 2) + std::string(info.param + 3, 2);
                         });

}  // namespace
