// Times the minor-body libraries: their build, loading, the name search over
// every record, clone generation and the element files.
// Usage: bench_minor_libraries [BUILD_DIR] [MPCORB_FILE]     (default: build)
// Runs BUILD_DIR/travo-mkdata --only asteroids / comets into a scratch
// directory (with --mpcorb when a file is given, to time the integration of
// elements at other epochs), then times the library operations on the result.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_args.h"
#include "catalog/asteroids.h"
#include "catalog/comets.h"
#include "core/text.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace travo::catalog;
using travo::Trim;
using travo::Upper;

static double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

constexpr char kUsage[] =
    "usage: bench_minor_libraries [BUILD_DIR] [MPCORB_FILE]\n"
    "Times the asteroid and comet library builds (BUILD_DIR/travo-mkdata, default BUILD_DIR:\n"
    "build; --mpcorb MPCORB_FILE when given), loading, name searches and clone generation.\n";

int main(int argc, char** argv) {
  bench::CheckArgs(argc, argv, kUsage, true);
  const std::string build = argc > 1 ? argv[1] : "build";
  const std::string mpcorb = argc > 2 ? argv[2] : "";
  const fs::path scratch = fs::temp_directory_path() / "travo_bench_minor";
  fs::remove_all(scratch);
  for (const char* only : {"asteroids", "comets"}) {
    std::string command = build + "/travo-mkdata --out " + scratch.string() + " --only " + only;
    if (!mpcorb.empty() && std::string(only) == "asteroids") command += " --mpcorb " + mpcorb;
    const auto t0 = Clock::now();
    const int rc = std::system(command.c_str());
    const auto t1 = Clock::now();
    if (rc != 0) {
      std::fprintf(stderr, "travo-mkdata --only %s failed (%d)\n", only, rc);
      return 1;
    }
    std::printf("build %-9s %.2f s wall\n", only, Seconds(t0, t1));
  }
  const std::string bin = (scratch / "BIN").string() + "/";

  auto a = Clock::now();
  const AsteroidLibrary lib = LoadAsteroidLibrary(bin);
  auto b = Clock::now();
  std::printf("load ASTEREL2.BIN: %d records, %.1f ms\n", lib.recordCount, 1e3 * Seconds(a, b));

  // The name scan of the dialog: every record, the last name matched.
  a = Clock::now();
  int found = 0, present = 0;
  for (int n = 1; n <= lib.recordCount; ++n) {
    if (!lib.Present(n)) continue;
    ++present;
    if (Trim(Upper(lib.Record(n).name)) == "NO SUCH NAME") found = n;
  }
  b = Clock::now();
  std::printf("name scan over %d asteroids: %.1f ms (found %d)\n", present, 1e3 * Seconds(a, b), found);

  // 1000 clones of Ceres (nominal only when the library has no uncertainties).
  LibraryRandom random(1);
  a = Clock::now();
  std::vector<SelectedAsteroid> clones = MakeClones(lib, 1, 1000, 1, random);
  const std::string text = AstTmpText(lib, clones);
  b = Clock::now();
  std::printf("%zu clone(s) of (1) and their AST.TMP text (%zu bytes): %.2f ms\n", clones.size(),
              text.size(), 1e3 * Seconds(a, b));

  a = Clock::now();
  const CometLibrary comets = LoadCometLibrary(bin);
  const int halley = FindComet(comets, "HALLEY");
  const int last = FindComet(comets, "NO SUCH COMET");
  b = Clock::now();
  std::printf("COMETS.BIN: %d records, load and two searches %.2f ms (Halley at %d, miss %d)\n",
              comets.recordCount, 1e3 * Seconds(a, b), halley, last);
  fs::remove_all(scratch);
  return 0;
}
