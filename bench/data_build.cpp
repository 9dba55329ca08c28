// Times the data build and the data-set loader.
// Usage: bench_data_build [BUILD_DIR]     (default: build)
// Runs BUILD_DIR/travo-mkdata into a scratch directory and reports its wall
// time (the target is well under a minute), then times ScanDataSet and
// LoadDataSet on every kind of the scratch copy.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_args.h"
#include "core/body_set.h"
#include "core/session_state.h"
#include "files/data_set.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

static double Seconds(Clock::time_point a, Clock::time_point b) {
  // A duration of double counts in seconds by default, so fractions survive: 1500 ms comes back as
  // 1.5.
  return std::chrono::duration<double>(b - a).count();
}

constexpr char kUsage[] =
    "usage: bench_data_build [BUILD_DIR]\n"
    "Wall time of BUILD_DIR/travo-mkdata (default BUILD_DIR: build) into a scratch\n"
    "directory, then of ScanDataSet and LoadDataSet on every data-set kind it made.\n";

int main(int argc, char** argv) {
  // Options other than help exit here with status 2, before the scratch directory is touched.
  bench::CheckArgs(argc, argv, kUsage, true);
  const std::string build = argc > 1 ? argv[1] : "build";
  const fs::path scratch = fs::temp_directory_path() / "travo_bench_data";
  // Clears what an earlier run left, so the kinds timed below come from this build alone.
  fs::remove_all(scratch);
  const std::string command = build + "/travo-mkdata --out " + scratch.string() + " > /dev/null";
  // The interval includes starting the shell that std::system uses, not just the builder.
  const auto t0 = Clock::now();
  const int rc = std::system(command.c_str());
  const auto t1 = Clock::now();
  if (rc != 0) {
    std::fprintf(stderr, "travo-mkdata failed (%d)\n", rc);
    return 1;
  }
  std::printf("data build: %.2f s wall\n", Seconds(t0, t1));

  travo::SessionState s;
  s.binDir = (scratch / "BIN").string() + "/";
  s.ascDir = (scratch / "ASC").string() + "/";
  travo::BodySet bodies;
  // Allocated once outside the timed loop and reused by each load.
  bodies.Allocate(s.bodyCapacity);
  std::vector<int> colours;
  for (int kind = 1; kind <= 6; ++kind) {
    const auto a = Clock::now();
    const auto scan = travo::files::ScanDataSet(s, kind);
    const auto b = Clock::now();
    const int loads = 200;
    for (int i = 0; i < loads; ++i) {
      // Spreads the loads evenly from first record to last. Multiplying before dividing keeps the
      // integer index exact at both ends: with 1001 epochs, i = 0 gives 0, i = 100 gives 502 and i
      // = 199 gives 1000. With fewer than 200 epochs some repeat.
      double epoch = scan.epochs[static_cast<size_t>(i) * (scan.epochs.size() - 1) / (loads - 1)];
      bool start = false;
      travo::files::LoadDataSet(s, kind, epoch, scan.epochs, bodies, colours, start);
    }
    const auto c = Clock::now();
    // The load figure is a mean: 0.5 s for the 200 loads prints as 2.500 ms each.
    std::printf("kind %d: scan of %d records %.2f ms, load %.3f ms each\n", kind, scan.recordCount,
                1e3 * Seconds(a, b), 1e3 * Seconds(b, c) / loads);
  }
  fs::remove_all(scratch);
  return 0;
}
