// 8000 minor bodies from the asteroid library, through the program's own
// path (AST.TMP, its conversion to DAT.TMP, the major bodies carried to the
// library epoch and the bodies merged there), then 10 years of integration.
// Reports the time of the start, of the 10 years and the peak memory.
//
// The library built from kstars-data has no uncertainties, so it makes no
// clones: the 8000 bodies are its numbered asteroids taken in turn (each
// several times), which costs the integration the same as clones would.
//
// Usage: bench_library_run [BUILD_DIR]   (the directory holding BIN/ ASC/ CFG/)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_args.h"
#include "catalog/asteroids.h"
#include "core/time_origins.h"
#include "platform/backend.h"
#include "platform/key_script.h"
#include "session/driver.h"
#include "session/session_loop.h"

using namespace travo;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long PeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmHWM:") {
      status >> value;
      return value;
    }
  }
  return -1;
}

}  // namespace

constexpr char kUsage[] =
    "usage: bench_library_run [BUILD_DIR]\n"
    "8000 minor bodies from the asteroid library through the program's path, then 10 years\n"
    "of integration: time of the start, of the 10 years, and peak memory. BUILD_DIR holds\n"
    "BIN/ ASC/ CFG/ (default: the current directory).\n";

int main(int argc, char** argv) {
  bench::CheckArgs(argc, argv, kUsage, true);
  const std::string dir = std::filesystem::absolute(argc > 1 ? argv[1] : ".").string();
  const std::filesystem::path work = std::filesystem::temp_directory_path() /
                                     ("travo-bench-library-" + std::to_string(::getpid()));
  std::filesystem::create_directories(work);
  std::filesystem::current_path(work);

  platform::Console console(platform::MakeHeadlessBackend());
  console.SetScript(platform::ParseKeyScript("1{Enter}", false));  // the output-step question
  session::Session s;
  s.console = &console;
  session::SetDirectories(s.state, dir + "/");
  session::AllocateSessionArrays(s);
  session::LoadStartUpTables(s);

  const catalog::AsteroidLibrary lib = catalog::LoadAsteroidLibrary(s.state.binDir);
  // DE406 full set: 13 major bodies; a minor-body file may fill all slots
  // but majorCount + 3.
  const int wanted = s.state.bodyCapacity - 13 - 3;
  int present = 0;
  for (int n = 1; n <= lib.recordCount; ++n) present += lib.Present(n) ? 1 : 0;
  std::vector<catalog::SelectedAsteroid> list;
  for (int pass = 0; static_cast<int>(list.size()) < wanted && pass < 10; ++pass)
    for (int n = 5; n <= lib.recordCount && static_cast<int>(list.size()) < wanted; ++n)
      if (lib.Present(n)) {
        catalog::SelectedAsteroid a;
        a.number = n;
        a.record = lib.Record(n);
        list.push_back(a);
      }
  std::ofstream(work / "AST.TMP") << catalog::AstTmpText(lib, list);

  auto t0 = std::chrono::steady_clock::now();
  std::string notice;
  s.state.tabStep = 1;
  if (!session::StartFromStateFile(s, "AST.TMP", false, 2002, true, notice, false)) {
    std::fprintf(stderr, "start failed: %s\n", notice.c_str());
    return 1;
  }
  const double start = Seconds(t0);
  std::printf("%zu bodies from the library's %d asteroids + %d major bodies at JD %.1f: "
              "started in %.2f s\n",
              list.size(), present, s.bodies.majorCount, s.state.epoch + kJulianDayJ2000, start);

  s.state.tabStep = 3652.5;  // one output step of 10 years
  t0 = std::chrono::steady_clock::now();
  session::AdvanceOutputStep(s);
  const double run = Seconds(t0);
  std::printf("10 years (step %.0f d, %u threads): %.1f s, %.3f years/s; peak memory %.1f MiB\n",
              static_cast<double>(s.state.nominalStep), std::thread::hardware_concurrency(), run,
              10 / run, PeakKiB() / 1024.0);
  std::filesystem::current_path("/");
  std::filesystem::remove_all(work);
  return 0;
}
