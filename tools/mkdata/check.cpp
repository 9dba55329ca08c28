// --check: every data set is re-read with the program's own loader and sampled
// records are compared with the reference ephemeris; the masses and names
// loaded for each body must be its own.
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/body_set.h"
#include "core/errors.h"
#include "core/session_state.h"
#include "data_set_kinds.h"
#include "files/data_set.h"
#include "mkdata.h"

namespace mkdata {

namespace {

constexpr double kPositionLimitGm = 1e-9;   // 1 m
constexpr double kVelocityLimitKms = 1e-6;  // 1 mm/s
constexpr int kSamples = 200;               // records per data set, spread over the span

struct KindResult {
  int records = 0, sampled = 0;
  double maxPosition = 0, maxVelocity = 0;  // Gm, km/s
};

KindResult CheckKind(const Context& ctx, travo::SessionState& s, const DataSetKind& k) {
  KindResult res;
  const travo::files::DataSetScan scan = travo::files::ScanDataSet(s, k.kind);
  res.records = scan.recordCount;
  const int expected = (k.lastE - k.firstE) / k.spacing + 1;
  if (scan.recordCount != expected)
    throw std::runtime_error("kind " + std::to_string(k.kind) + ": " +
                             std::to_string(scan.recordCount) + " records, expected " +
                             std::to_string(expected));
  travo::BodySet bodies;
  bodies.Allocate(64);
  std::vector<int> colours;
  const int n = static_cast<int>(k.bodies.size());
  for (int sample = 0; sample <= kSamples; ++sample) {
    // Evenly spread records, the first and the last included, then the one at E = 0.
    const long r = sample < kSamples
                       ? static_cast<long>(sample) * (scan.recordCount - 1) / (kSamples - 1)
                       : (0 - k.firstE) / k.spacing;
    if (r < 0 || r >= scan.recordCount) continue;
    const int e = scan.epochs[static_cast<size_t>(r)];
    double loadEpoch = e;
    travo::Flag startAtRecord = travo::kOff;
    const auto load =
        travo::files::LoadDataSet(s, k.kind, loadEpoch, scan.epochs, bodies, colours, startAtRecord);
    if (load.bodyCount != n || loadEpoch != e || load.remainingInterval != 0)
      throw std::runtime_error("kind " + std::to_string(k.kind) + ": record " + std::to_string(r) +
                               " not loaded as asked");
    for (int j = 1; j <= n; ++j) {
      const int i = travo::files::DataSetBodyIndex(k.kind, j, n);
      const BodyConstants& c = ConstantsOf(k.bodies[static_cast<size_t>(j - 1)]);
      const long double mass = MassFromGm(c.gm);
      if (fabsl(bodies.mass[i] - mass) > mass * 1e-15L || bodies.name[i].rfind(c.name, 0) != 0)
        throw std::runtime_error("kind " + std::to_string(k.kind) + ": body " + std::to_string(i) +
                                 " has the parameters of another body");
      double ref[6];
      ReferenceState(k.bodies[static_cast<size_t>(j - 1)], e + 2451545.5, ref);
      const double dp = std::sqrt(std::pow(double(bodies.x[i]) - ref[0], 2) +
                                  std::pow(double(bodies.y[i]) - ref[1], 2) +
                                  std::pow(double(bodies.z[i]) - ref[2], 2));
      const double dv = std::sqrt(std::pow(double(bodies.vx[i]) - ref[3], 2) +
                                  std::pow(double(bodies.vy[i]) - ref[4], 2) +
                                  std::pow(double(bodies.vz[i]) - ref[5], 2));
      if (ctx.verbose && (dp >= kPositionLimitGm || dv >= kVelocityLimitKms))
        std::printf("  kind %d, E = %d, file position %d: %.3g m, %.3g mm/s\n", k.kind, e, j,
                    dp * 1e9, dv * 1e6);
      res.maxPosition = std::fmax(res.maxPosition, dp);
      res.maxVelocity = std::fmax(res.maxVelocity, dv);
    }
    ++res.sampled;
  }
  return res;
}

}  // namespace

int CheckPlanetaryDataSets(const Context& ctx) {
  travo::SessionState s;
  s.binDir = (std::filesystem::path(ctx.outDir) / "BIN").string() + "/";
  s.ascDir = (std::filesystem::path(ctx.outDir) / "ASC").string() + "/";
  OpenReference(ctx.ephePath);
  bool allGood = true;
  for (const DataSetKind& k : DataSetKinds()) {
    KindResult res;
    try {
      res = CheckKind(ctx, s, k);
    } catch (const travo::RunError& e) {
      std::printf("kind %d: FAILED: %s\n", k.kind,
                  (travo::FormatError(e.number(), "LoadDataSet", e.line()) + " (" + e.what() + ")").c_str());
      allGood = false;
      continue;
    } catch (const std::exception& e) {
      std::printf("kind %d: FAILED: %s\n", k.kind, e.what());
      allGood = false;
      continue;
    }
    const bool good = res.maxPosition < kPositionLimitGm && res.maxVelocity < kVelocityLimitKms;
    allGood = allGood && good;
    std::printf("kind %d: %d records, %d sampled, largest difference %.3g m in position, "
                "%.3g mm/s in velocity: %s\n",
                k.kind, res.records, res.sampled, res.maxPosition * 1e9, res.maxVelocity * 1e6,
                good ? "agrees" : "FAILED (limits 1 m, 1 mm/s)");
  }
  std::printf(allGood ? "check passed: every data set agrees with the reference ephemeris\n"
                      : "check FAILED\n");
  return allGood ? 0 : 1;
}

}  // namespace mkdata
