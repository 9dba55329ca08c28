// --check: every data set is re-read with the program's own loader and every
// record is compared with the reference ephemeris; the masses and names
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
#include "core/time_origins.h"
#include "data_set_kinds.h"
#include "files/data_set.h"
#include "mkdata.h"

namespace mkdata {

namespace {

// The records are states on the program's own dynamics: they follow the
// reference positions to within the fit and the integration from the nearest
// anchor, not to the metre. The limits are what a sound build gives, with a
// margin (km): the inner planets and the Moon 1.5; the Earth 3 (the
// reference's heliocentric Earth scatters by 0.6 km rms about any smooth
// orbit); the planets-only sets' Earth-Moon barycentre 25 (their model holds
// the Moon's pull on it in one term); Mars and the giants 30 (the sets
// without Ceres, Pallas and Vesta cannot hold Mars closer); Pluto 100; the
// minor planets 250. A wrong body, unit or anchor is off by far more.
// Velocities differ from the reference's by its compression ripples (up to
// 25 mm/s in the Sun's heliocentric frame): 5 cm/s.
double PositionLimitKm(RefBody b) {
  switch (b) {
    case RefBody::kMercury: case RefBody::kVenus: case RefBody::kMoon:
      return 1.5;
    case RefBody::kEarth:
      return 3;
    case RefBody::kEmb:
      return 25;
    case RefBody::kMars: case RefBody::kJupiter: case RefBody::kSaturn: case RefBody::kUranus:
    case RefBody::kNeptune:
      return 30;
    case RefBody::kPluto:
      return 100;
    default:
      return 250;
  }
}
constexpr double kVelocityLimitKms = 5e-5;

struct BodyResult {
  double maxKm = 0, sumKm2 = 0, maxVelocity = 0;  // km, km^2, km/s
  int worstE = 0;
};

struct KindResult {
  int records = 0;
  std::vector<BodyResult> bodies;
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
  res.bodies.assign(static_cast<size_t>(n), BodyResult{});
  for (int r = 0; r < scan.recordCount; ++r) {
    const int e = scan.epochs[static_cast<size_t>(r)];
    double loadEpoch = e;
    bool startAtRecord = false;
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
      ReferenceState(k.bodies[static_cast<size_t>(j - 1)], e + travo::kJulianDayRecordOrigin, ref);
      const double dp = std::sqrt(std::pow(double(bodies.x[i]) - ref[0], 2) +
                                  std::pow(double(bodies.y[i]) - ref[1], 2) +
                                  std::pow(double(bodies.z[i]) - ref[2], 2)) * 1e6;
      const double dv = std::sqrt(std::pow(double(bodies.vx[i]) - ref[3], 2) +
                                  std::pow(double(bodies.vy[i]) - ref[4], 2) +
                                  std::pow(double(bodies.vz[i]) - ref[5], 2));
      BodyResult& b = res.bodies[static_cast<size_t>(j - 1)];
      if (dp > b.maxKm) b.maxKm = dp, b.worstE = e;
      b.sumKm2 += dp * dp;
      b.maxVelocity = std::fmax(b.maxVelocity, dv);
    }
  }
  (void)ctx;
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
    bool good = true;
    std::printf("kind %d: %d records; distance from the reference, km: largest (rms), "
                "largest velocity difference mm/s\n", k.kind, res.records);
    for (size_t j = 0; j < k.bodies.size(); ++j) {
      const BodyResult& b = res.bodies[j];
      const double limit = PositionLimitKm(k.bodies[j]);
      const bool ok = b.maxKm <= limit && b.maxVelocity <= kVelocityLimitKms;
      good = good && ok;
      std::printf("  %-8s %9.3f (%7.3f) at E = %8d, %6.2f mm/s%s\n", ConstantsOf(k.bodies[j]).name,
                  b.maxKm, std::sqrt(b.sumKm2 / res.records), b.worstE, b.maxVelocity * 1e6,
                  ok ? "" : "  FAILED (limit exceeded)");
    }
    allGood = allGood && good;
    std::fflush(stdout);
  }
  std::printf(allGood ? "check passed: every data set follows the reference ephemeris within its limits\n"
                      : "check FAILED\n");
  return allGood ? 0 : 1;
}

}  // namespace mkdata
