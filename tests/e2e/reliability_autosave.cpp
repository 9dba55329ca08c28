// The autosave of a long run survives a kill -9: the real program integrates
// for centuries, is killed with SIGKILL after its autosave has happened, and
// FINSTAT.SLF / FINSTAT.BIN are then complete, one save, the right state
// (against the Swiss Ephemeris), and a new session resumes from them ("7.").
//
// The autosave comes every 300 s of wall-clock time. The program runs under
// libfaketime with its clocks going 200 times faster, so the 300 s pass in
// 1.5 s of real time and nothing inside the program is changed for the test.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <swephexp.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/travo_run.h"

namespace {

using e2e::TravoRun;
namespace fs = e2e::fs;

constexpr const char* kFakeTime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
constexpr double kGmPerAu = 149.597870700;
constexpr int kBodies = 14;                  // the Sun and the 13 bodies of kind 3
constexpr double kStartJD = 2451544.5;       // 2000 January 1.0
constexpr double kTargetJD = 2780263.5;      // 2900 January 1.0

// One body of a full state file: the parameter line's name and the state.
struct Body {
  std::string name;
  double state[6] = {};  // Gm, km/s
};
struct StateFile {
  double jd = 0, step = 0;
  std::vector<Body> bodies;
  bool complete = false;  // every line there and every field a number
  unsigned long long stamp = 0;  // the autosave's stamp after its end marker (0 none)
};

bool ParseNumbers(const std::string& line, int count, double* out) {
  std::istringstream in(line);
  for (int k = 0; k < count; ++k)
    if (!(in >> out[k])) return false;
  return true;
}

// FINSTAT.SLF: JD, step, then per body a parameter line (mass, radius,
// magnitude, solar term, name), the position line and the velocity line;
// the autosave ends with "-count stamp".
StateFile ReadStateFile(const std::string& text, int bodies) {
  StateFile f;
  std::vector<std::string> lines = e2e::Lines(text);
  const size_t entries = static_cast<size_t>(2 + 3 * bodies);
  if (lines.size() == entries + 1) {
    std::istringstream marker(lines.back());
    int count = 0;
    if (!(marker >> count >> f.stamp) || count != -bodies) return f;
    lines.pop_back();
  }
  if (lines.size() != entries || text.back() != '\n') return f;
  double v[4];
  if (!ParseNumbers(lines[0], 1, &f.jd) || !ParseNumbers(lines[1], 1, &f.step)) return f;
  for (int i = 0; i < bodies; ++i) {
    Body b;
    const std::string& p = lines[2 + 3 * i];
    std::istringstream in(p);
    for (double& x : v)
      if (!(in >> x)) return f;
    in >> b.name;
    if (!ParseNumbers(lines[3 + 3 * i], 3, b.state) ||
        !ParseNumbers(lines[4 + 3 * i], 3, b.state + 3))
      return f;
    f.bodies.push_back(b);
  }
  f.complete = true;
  return f;
}

const Body* Find(const StateFile& f, const std::string& name) {
  for (const Body& b : f.bodies)
    if (b.name == name) return &b;
  return nullptr;
}

// The Swiss Ephemeris' heliocentric J2000 (ICRS) equatorial position, Gm.
void SwePosition(double jdTT, int body, double out[3]) {
  static char path[] = "/usr/share/libswe/ephe";
  swe_set_ephe_path(path);
  double x[6];
  char err[AS_MAXCH] = {0};
  const int flags = swe_calc(jdTT, body,
                             SEFLG_SWIEPH | SEFLG_HELCTR | SEFLG_XYZ | SEFLG_EQUATORIAL |
                                 SEFLG_J2000 | SEFLG_NONUT | SEFLG_TRUEPOS | SEFLG_NOABERR |
                                 SEFLG_NOGDEFL | SEFLG_ICRS,
                             x, err);
  ASSERT_GE(flags, 0) << err;
  ASSERT_TRUE(flags & SEFLG_SWIEPH) << "the Swiss Ephemeris fell back to an analytical theory";
  for (int k = 0; k < 3; ++k) out[k] = x[k] * kGmPerAu;
}

// Distance in km between a body of the file and the Swiss Ephemeris.
// A session starts from a data-set record whose velocities carry the
// compression ripples of the Swiss Ephemeris; over centuries that alone
// drifts by 100 to 200 km a year, so the bound grows with the years run.
double AllowedKm(const StateFile& f) { return 400 * std::fabs(f.jd - kStartJD) / 365.25; }
double ErrorKm(const StateFile& f, const std::string& name, int sweBody) {
  const Body* b = Find(f, name);
  if (b == nullptr) return 1e30;
  double ref[3];
  SwePosition(f.jd, sweBody, ref);
  return 1e6 * std::hypot(b->state[0] - ref[0], b->state[1] - ref[1], b->state[2] - ref[2]);
}

// Starts travo in run.cwd with the real data, its clocks sped up; returns the pid.
pid_t StartFast(const TravoRun& run, const std::string& keys) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(run.cwd.c_str()) != 0) ::_exit(126);
    std::freopen("/dev/null", "r", stdin);
    std::freopen((run.root / "stderr.txt").c_str(), "w", stderr);
    ::setenv("TRAVO11DIR", run.prog.c_str(), 1);
    ::setenv("LD_PRELOAD", kFakeTime, 1);
    ::setenv("FAKETIME", "+0 x200", 1);
    // A sanitizer build's runtime must come first; the preload is intended here.
    ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0", 1);
    std::vector<std::string> args = {TRAVO_BIN, "--headless", "--dump", run.dump.string(),
                                     "--keys-text", keys};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(TRAVO_BIN, argv.data());
    ::_exit(127);
  }
  return pid;
}

std::string Erase(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "{Backspace}";
  return s;
}

TEST(ReliabilityAutosave, SurvivesAKillAndResumes) {
  ASSERT_TRUE(fs::exists(kFakeTime)) << "libfaketime is missing (scripts/bootstrap installs it)";
  TravoRun run = e2e::MakeRun("autosave", true);
  const fs::path slf = run.cwd / "FINSTAT.SLF", bin = run.cwd / "FINSTAT.BIN";

  // DE406 from 2000 January 1, then a jump of 900 years.
  const pid_t pid = StartFast(run, "{Enter}{Enter}32000.0101{Enter}1{Enter}J2900.0101{Enter}{Esc}{Esc}");
  bool saved = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int wstatus = 0;
  bool exited = false;
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(slf) && fs::exists(bin)) {
      saved = true;
      break;
    }
    if (::waitpid(pid, &wstatus, WNOHANG) == pid) {
      exited = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A moment after the save, while the run goes on.
  if (saved) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  if (!exited) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &wstatus, 0);
  }
  ASSERT_TRUE(saved) << e2e::ReadText(run.root / "stderr.txt");
  ASSERT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGKILL)
      << "the run ended before it was killed";
  // Not at its end: the jump's FINAL files were never written.
  const std::string finalSlf = e2e::ReadText(run.cwd / "FINAL.SLF");
  EXPECT_EQ(finalSlf.find("2.7802635"), std::string::npos);

  // Complete files of one save.
  const std::string text = e2e::ReadText(slf);
  const std::string raw = e2e::ReadText(bin);
  const StateFile f = ReadStateFile(text, kBodies);
  ASSERT_TRUE(f.complete) << text;
  // The records, then the trailer with the same stamp as the text's.
  ASSERT_EQ(raw.size(), static_cast<size_t>(kBodies) * 60 + 16);
  EXPECT_EQ(raw.substr(kBodies * 60, 8), "TRVSTAMP");
  unsigned long long binStamp = 0;
  for (int k = 0; k < 8; ++k)
    binStamp |= static_cast<unsigned long long>(static_cast<unsigned char>(raw[kBodies * 60 + 8 + k]))
                << (8 * k);
  EXPECT_NE(f.stamp, 0u);
  EXPECT_EQ(binStamp, f.stamp);
  EXPECT_GT(f.jd, kStartJD);
  EXPECT_LT(f.jd, kTargetJD);
  for (int i = 0; i < kBodies; ++i)
    for (int k = 0; k < 6; ++k) {
      long double v = 0;
      std::memcpy(&v, raw.data() + 60 * i + 10 * k, 10);
      const double t = f.bodies[static_cast<size_t>(i)].state[k];
      EXPECT_LE(std::fabs(static_cast<double>(v) - t), 1e-14 * std::fabs(t))
          << f.bodies[static_cast<size_t>(i)].name << " component " << k;
    }
  // The state is the solar system's at the saved epoch.
  EXPECT_LT(ErrorKm(f, "Mars", SE_MARS), AllowedKm(f));
  EXPECT_LT(ErrorKm(f, "Jupiter", SE_JUPITER), AllowedKm(f));

  // A new session from the autosave: "7.", FINSTAT.SLF, the output step, and
  // the rest of the jump.
  int year = 0, month = 0, day = 0;
  double hour = 0;
  swe_revjul(f.jd, SE_GREG_CAL, &year, &month, &day, &hour);
  char date[32];
  std::snprintf(date, sizeof date, "TT:  %04d/%02d/%02d", year, month, day);

  // The same pair with the binary of another save (what a kill between the
  // two renames leaves): the session starts from the text and says so.
  {
    TravoRun damaged = e2e::MakeRun("autosave-damaged", true);
    e2e::WriteText(damaged.cwd / "FINSTAT.SLF", text);
    std::string other = raw;
    other[kBodies * 60 + 8] = static_cast<char>(other[kBodies * 60 + 8] ^ 0x5A);
    e2e::WriteText(damaged.cwd / "FINSTAT.BIN", other);
    e2e::Start(damaged, "{Enter}{Enter}7" + Erase(12) + "FINSTAT{Enter}1{Enter}{Esc}{Esc}");
    ASSERT_EQ(damaged.status, 0) << damaged.stderrText;
    const int shown = damaged.Find("FINSTAT.BIN is of another save");
    ASSERT_GT(shown, 0);
    EXPECT_NE(e2e::ReadText(damaged.ScreenPath(shown, ".txt")).find(date), std::string::npos);
  }
  fs::remove_all(run.dump);
  e2e::Start(run, "{Enter}{Enter}7" + Erase(12) + "FINSTAT{Enter}1{Enter}J2900.0101{Enter}{Esc}{Esc}");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const int resumed = run.Find(date);
  ASSERT_GT(resumed, 0) << "no ephemeris at the autosave's date " << date;
  EXPECT_NE(run.Dump(resumed).At(3, 1, 60).find("FINSTAT"), std::string::npos);
  ASSERT_GT(run.Find("TT:  2900/01/01", resumed), 0);

  const StateFile end = ReadStateFile(e2e::ReadText(run.cwd / "FINAL.SLF"), kBodies);
  ASSERT_TRUE(end.complete);
  EXPECT_DOUBLE_EQ(end.jd, kTargetJD);
  EXPECT_LT(ErrorKm(end, "Mars", SE_MARS), AllowedKm(end));
  EXPECT_LT(ErrorKm(end, "Jupiter", SE_JUPITER), AllowedKm(end));

  // The same jump without the interruption: the resumed session carries on
  // from the 80-bit autosave on the same step grid (measured: 3 to 80 m
  // apart after six centuries, the geocentric Moon and the Earth the most).
  TravoRun straight = e2e::MakeRun("autosave-straight", true);
  e2e::Start(straight, "{Enter}{Enter}32000.0101{Enter}1{Enter}J2900.0101{Enter}{Esc}{Esc}");
  ASSERT_EQ(straight.status, 0) << straight.stderrText;
  const StateFile ref = ReadStateFile(e2e::ReadText(straight.cwd / "FINAL.SLF"), kBodies);
  ASSERT_TRUE(ref.complete);
  ASSERT_DOUBLE_EQ(ref.jd, kTargetJD);
  for (int i = 1; i < kBodies; ++i) {
    const Body& a = end.bodies[static_cast<size_t>(i)];
    const Body& b = ref.bodies[static_cast<size_t>(i)];
    const double km = 1e6 * std::hypot(a.state[0] - b.state[0], a.state[1] - b.state[1],
                                       a.state[2] - b.state[2]);
    EXPECT_LT(km, 1.0) << a.name << ": resumed and uninterrupted sessions part";
  }
}

}  // namespace
