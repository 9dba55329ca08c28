// How the data sets' anchors are chosen: one anchor of a kind fitted to the
// reference ephemeris (JPL DE431 through the Swiss Ephemeris) over an arc of
// days either side, then integrated as a session does from that state, with
// its distance from the reference at intervals, per body, in km (heliocentric;
// the Moon geocentric). The same from the reference's own state (--raw) shows
// what the fit removes.
//
// Usage: bench_anchor_fit [--kind K] [--epoch E] [--arc DAYS] [--years Y]
//                         [--every YEARS] [--iterations N] [--raw]
//   E: days from JD 2451545.5 (a multiple of the kind's record spacing).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "dynamics.h"
#include "mkdata.h"
#include "reference.h"

using namespace mkdata;

int main(int argc, char** argv) {
  int kind = 1, epoch = 0, arc = -1, iterations = 3;
  double years = 50, every = 5;
  bool raw = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::puts("usage: bench_anchor_fit [--kind K] [--epoch E] [--arc DAYS] [--years Y]\n"
                "                        [--every YEARS] [--iterations N] [--raw]\n"
                "  fits one anchor of data-set kind K at E (days from JD 2451545.5) to the\n"
                "  reference ephemeris over +-DAYS (default: the builder's arc), integrates it\n"
                "  Y years both ways as a session does and prints the distance from the\n"
                "  reference every YEARS, per body, in km; --raw starts from the reference state.");
      return 0;
    }
    if (i + 1 >= argc && a != "--raw") {
      std::fprintf(stderr, "bench_anchor_fit: %s needs a value (try --help)\n", a.c_str());
      return 2;
    }
    if (a == "--kind") kind = std::atoi(argv[++i]);
    else if (a == "--epoch") epoch = std::atoi(argv[++i]);
    else if (a == "--arc") arc = std::atoi(argv[++i]);
    else if (a == "--years") years = std::atof(argv[++i]);
    else if (a == "--every") every = std::atof(argv[++i]);
    else if (a == "--iterations") iterations = std::atoi(argv[++i]);
    else if (a == "--raw") raw = true;
    else {
      std::fprintf(stderr, "bench_anchor_fit: unknown argument %s (try --help)\n", a.c_str());
      return 2;
    }
  }
  if (kind < 1 || kind > 6) {
    std::fprintf(stderr, "bench_anchor_fit: kind 1..6\n");
    return 2;
  }
  const DataSetKind& k = DataSetKinds()[static_cast<size_t>(kind - 1)];
  if (arc < 0) arc = AnchorArcDays(k);
  OpenReference("/usr/share/libswe/ephe");
  Context ctx;
  ctx.outDir = (std::filesystem::temp_directory_path() / "bench-anchor-fit").string();
  const KindBodies kb = WriteKindParameters(ctx, k);
  RecordState start = ReferenceRecord(k, epoch);
  const int threads = static_cast<int>(std::thread::hardware_concurrency());
  if (!raw) {
    const FitResult fit = FitAnchor(kb, epoch, arc, iterations, threads);
    std::printf("kind %d, anchor E = %d, fitted over +-%d days (%d iterations); residual rms/max km:\n",
                kind, epoch, arc, fit.iterations);
    for (size_t j = 0; j < k.bodies.size(); ++j)
      std::printf("  %-8s %9.4f %9.4f\n", ConstantsOf(k.bodies[j]).name, fit.rmsKm[j], fit.maxKm[j]);
    start = fit.state;
  } else {
    std::printf("kind %d, E = %d, the reference's own state\n", kind, epoch);
  }
  // Records every `every` years (rounded to the spacing) from this one anchor.
  const int stepDays = std::max(k.spacing, static_cast<int>(std::lround(every * 365.25 / k.spacing)) * k.spacing);
  const int count = static_cast<int>(years * 365.25 / stepDays);
  std::vector<int> anchors = {epoch};
  std::printf("%8s", "years");
  for (RefBody b : k.bodies) std::printf(" %9.9s", ConstantsOf(b).name);
  std::printf("\n");
  for (int sign : {+1, -1}) {
    DataSetKind span = k;
    span.spacing = stepDays;
    span.firstE = sign > 0 ? epoch : epoch - count * stepDays;
    span.lastE = sign > 0 ? epoch + count * stepDays : epoch;
    KindBodies kb2 = kb;
    kb2.kind = span;
    const std::vector<RecordState> recs = FillRecords(kb2, {sign > 0 ? span.firstE : span.lastE}, {start}, 1);
    for (int m = 1; m <= count; ++m) {
      const size_t r = static_cast<size_t>(sign > 0 ? m : count - m);
      const int e = span.firstE + static_cast<int>(r) * stepDays;
      const RecordState ref = ReferenceRecord(k, e);
      std::printf("%8.1f", (e - epoch) / 365.25);
      for (size_t j = 0; j < k.bodies.size(); ++j) {
        double d2 = 0;
        for (int c = 0; c < 3; ++c) d2 += std::pow(recs[r][j * 6 + c] - ref[j * 6 + c], 2);
        std::printf(" %9.3f", std::sqrt(d2) * 1e6);
      }
      std::printf("\n");
      std::fflush(stdout);
    }
  }
  std::filesystem::remove_all(ctx.outDir);
  return 0;
}
