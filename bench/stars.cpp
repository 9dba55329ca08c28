// Star catalogue loading: stars loaded per limiting magnitude and the time
// of a load (what start-up costs after the magnitude prompt).
// Usage: bench_stars [BUILD_DIR]   (the directory holding BIN/)
#include <chrono>
#include <cstdio>
#include <string>

#include "bench_args.h"
#include "catalog/stars.h"

constexpr char kUsage[] =
    "usage: bench_stars [BUILD_DIR]\n"
    "Star catalogue loads at limiting magnitudes 3 to 9: stars loaded and the best of five\n"
    "load times. BUILD_DIR holds BIN/ (default: the current directory).\n";

int main(int argc, char** argv) {
  bench::CheckArgs(argc, argv, kUsage, true);
  const std::string build = argc > 1 ? argv[1] : ".";
  travo::catalog::StarCatalogue sizing;
  travo::catalog::SizeStarCatalogue(build + "/BIN/", sizing);
  std::printf("limit  stars   load (ms, best of 5)\n");
  for (double limit : {3.0, 5.0, 6.0, 7.0, 8.0, 9.0}) {
    double best = 1e30;
    int count = 0;
    for (int run = 0; run < 5; ++run) {
      travo::catalog::StarCatalogue catalogue = sizing;
      travo::catalog::StarLoadInput input;
      input.binDir = build + "/BIN/";
      input.request.limitCode = static_cast<int>(limit * 40 + 0.5);
      const auto t0 = std::chrono::steady_clock::now();
      travo::catalog::LoadStars(input, catalogue);
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      if (ms < best) best = ms;
      count = catalogue.count;
    }
    std::printf("%5.1f  %6d  %8.1f\n", limit, count, best);
  }
  return 0;
}
