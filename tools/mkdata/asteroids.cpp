// BIN/ASTEREL2.BIN, BIN/MIBODIF2.BIN and CFG/FILTER.AST: the asteroid library.
//
// Sources: kstars-data's asteroids.dat (JPL small-body database: about 3 800
// numbered asteroids with H, diameter, albedo and elements), then, when given,
// MPCORB.DAT and astorb.dat, whose entries replace or add numbers. The
// library holds all elements at one epoch (the commonest epoch of the
// sources); elements at other epochs are integrated to it with the program's
// own integrator and force model among the Sun, planets, Moon and the three
// massive minor planets of the Swiss Ephemeris (DE431).
//
// Physical data: diameter from the source, else from H with the albedo
// (geometric albedo 0.14 when unknown); class from the albedo: below 0.10
// dark, carbonaceous (0, 1.8 g/cm^3), from 0.10 stony (1, 2.4 g/cm^3),
// unknown albedo 3 (the reader's default density of 2 g/cm^3). The metallic
// class 2 needs a spectral type that none of the sources carries.
//
// Uncertainties (only from the columns a source really has):
// - astorb.dat: the current ephemeris uncertainty CEU (arcsec) and its rate
//   (arcsec/day) at the CEU date, turned into km with the geocentric distance
//   at that date (Earth from the Swiss Ephemeris). They give the position
//   sigma at the library epoch and its growth per year, and in MIBODIF2.BIN
//   the along-track part of the orbit uncertainty: sigma(M) = sigma / a and
//   sigma(a) = 2/3 (growth per day) / n. The other four sigmas are not given
//   by the source and stay 0.
// - MPCORB.DAT: the uncertainty parameter U bounds the in-orbit longitude
//   runoff per decade (the MPC's table: 1.0", 4.4", 19.6" ... ); its upper
//   bound gives the growth per year; the position sigma stays unknown.
// - kstars-data: none (both codes "unknown", no MIBODIF2.BIN records).
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "catalog/designations.h"
#include "core/dynamical_options.h"
#include "core/math_helpers.h"
#include "engine/collisions.h"
#include "engine/engine.h"
#include "files/kepler.h"
#include "minor_bodies.h"
#include "mkdata.h"
#include "output.h"
#include "reference.h"

namespace mkdata {

using namespace travo;
using catalog::AsteroidRecord;
using catalog::UncertaintyRecord;

namespace {

constexpr double kArcsecPerRadian = 206264.80624709636;
constexpr double kAuKm = 149597870.700;
constexpr double kGaussK = 0.01720209895;  // rad/day for a = 1 AU

// Heliocentric equatorial J2000 position (Gm) of an element set at jd, by
// two-body motion (used only to scale angles into distances).
void TwoBodyPosition(const catalog::AsteroidElements& el, double epochJD, double jd, double p[3]) {
  files::OrbitalElements o;
  o.e = el.e;
  o.i = el.i;
  o.argPerihelion = el.argPerihelion;
  o.node = el.node;
  o.a = el.a;
  const double nDeg = kGaussK / std::pow(el.a, 1.5) * 180.0 / M_PI;
  double M = std::fmod(el.meanAnomaly + nDeg * (jd - epochJD), 360.0);
  if (M == 0) M = 1e-12;  // 0 would mean "not given"
  o.meanAnomaly = M;
  o.epoch = jd;
  files::KeplerContext ctx;
  ctx.AU = kAuKm * 1e-6L;
  const files::StateVector s = files::ElementsToState(o, ctx);
  p[0] = static_cast<double>(s.x);
  p[1] = static_cast<double>(s.y);
  p[2] = static_cast<double>(s.z);
}

// Upper bounds of the MPC's U classes: in-orbit longitude runoff, arcsec per decade.
constexpr double kRunoffBound[10] = {1.0, 4.4, 19.6, 86.5, 382, 1692, 7488, 33121, 146502, 648000};

int16_t SaturatedInt16(double v) {
  return static_cast<int16_t>(std::clamp(std::nearbyint(v), 0.0, 32767.0));
}

}  // namespace

void DeriveUncertainties(MinorPlanet& p, double libraryEpochJD, const std::string& ephePath) {
  const double aKm = p.src.elements.a * kAuKm;
  const double nRad = kGaussK / std::pow(p.src.elements.a, 1.5);
  if (p.mpcU >= 0 && p.mpcU <= 9) {
    p.src.growthKmPerYear = kRunoffBound[p.mpcU] / kArcsecPerRadian / 10.0 * aKm;
  }
  if (p.ceuArcsec < 0) return;
  (void)ephePath;  // opened once by the builder (reopening per asteroid costs the files)
  double earth[6], body[3];
  ReferenceState(RefBody::kEarth, p.ceuDateJD, earth);
  TwoBodyPosition(p.src.elements, p.epochJD, p.ceuDateJD, body);
  const double deltaKm =
      1e6 * std::sqrt(std::pow(body[0] - earth[0], 2) + std::pow(body[1] - earth[1], 2) +
                      std::pow(body[2] - earth[2], 2));
  const double kmPerArcsec = deltaKm / kArcsecPerRadian;
  const double atEpoch = std::max(p.ceuArcsec, p.ceuArcsec + p.ceuRate * (libraryEpochJD - p.ceuDateJD));
  p.src.sigmaKm = atEpoch * kmPerArcsec;
  const double growthPerDay = std::fabs(p.ceuRate) * kmPerArcsec;
  p.src.growthKmPerYear = growthPerDay * 365.25;
  p.hasSigmas = true;
  p.sigma = {};
  p.sigma[5] = p.src.sigmaKm / aKm * 180.0 / M_PI * catalog::kAngleScale;
  p.sigma[4] = 2.0 / 3.0 * growthPerDay / nRad / kAuKm * catalog::kAxisFractionScale;
}

// ---------------------------------------------------------------- epochs

namespace {

// The Sun, the planets, the Moon (slot 10, geocentric) and Ceres, Pallas and
// Vesta at jd, as the data set of kind 1 holds them.
const RefBody kMajorBodies[13] = {RefBody::kMercury, RefBody::kVenus,  RefBody::kEarth,
                                  RefBody::kMars,    RefBody::kJupiter, RefBody::kSaturn,
                                  RefBody::kUranus,  RefBody::kNeptune, RefBody::kPluto,
                                  RefBody::kMoon,    RefBody::kCeres,  RefBody::kPallas,
                                  RefBody::kVesta};
constexpr int kMajor = 13;
constexpr double kStepDays = 2.0;  // days; the results agree with 1-day steps to the km
constexpr int kOrderRow = 8;       // order 18

void UseJ2000FrameTerms(engine::ForceModel& m, const SessionState& s) {
  // The Sun's pole (IAU: RA 286.13 deg, Dec 63.87 deg) in the J2000 equator.
  const double ra = 286.13 * M_PI / 180, dec = 63.87 * M_PI / 180;
  m.sunPole[0] = std::cos(dec) * std::cos(ra);
  m.sunPole[1] = std::cos(dec) * std::sin(ra);
  m.sunPole[2] = std::sin(dec);
  const Real eps = s.obliquityJ2000 / 648000 * kPi;
  m.cosEps = cosl(eps);
  m.sinEps = sinl(eps);
}

// Numbered asteroids that are bodies of the set themselves (the program's
// list, catalog::kDataSetAsteroids): integrated in their own slot (with
// their source's elements), never as a second body on top of the first.
int OwnSlot(int number) {
  for (const catalog::DataSetAsteroid& a : catalog::kDataSetAsteroids) {
    if (a.number != number) continue;
    for (int i = 0; i < kMajor; ++i)
      if (std::string(ConstantsOf(kMajorBodies[i]).name) == a.name) return i + 1;
  }
  return 0;
}

void StateFromElements(const catalog::AsteroidElements& el, double epochJD, Real AU, double st[6]) {
  files::OrbitalElements oe;
  oe.e = el.e;
  oe.i = el.i;
  oe.argPerihelion = el.argPerihelion;
  oe.node = el.node;
  oe.a = el.a;
  oe.meanAnomaly = el.meanAnomaly == 0 ? 1e-12 : el.meanAnomaly;  // 0 means "not given"
  oe.epoch = epochJD;
  files::KeplerContext ctx;
  ctx.AU = AU;
  const files::StateVector sv = files::ElementsToState(oe, ctx);
  st[0] = static_cast<double>(sv.x), st[1] = static_cast<double>(sv.y), st[2] = static_cast<double>(sv.z);
  st[3] = static_cast<double>(sv.vx), st[4] = static_cast<double>(sv.vy), st[5] = static_cast<double>(sv.vz);
}

// One run carries every group on one side of the target: it starts at the
// group farthest from the target, adds each further group when the run
// reaches its epoch, and ends at the target, so the cost is the longest span,
// not the sum of the spans.
class ChainRun {
 public:
  ChainRun(int minorCount, double start, double target, const std::string& ephePath)
      : target_(target) {
    b_.Allocate(kMajor + minorCount + 4);
    s_.bodyCapacity = b_.bodyCapacity;
    s_.dataSetKind = 1;
    SetAstronomicalUnit(s_);
    const Real eps = s_.obliquityJ2000 / 648000 * kPi;
    s_.sinObliquityJ2000 = sinl(eps);
    s_.cosObliquityJ2000 = cosl(eps);
    engine::BindEngine(e_, b_, s_, o_, 0);
    b_.bodyCount = kMajor;
    b_.majorCount = s_.majorCount = kMajor;
    b_.earthIndex = s_.earthIndex = 3;
    b_.moonIndex = s_.moonIndex = 10;
    s_.direction = target >= start ? 1 : -1;
    s_.stepSize = s_.previousStepSize = kStepDays;
    OpenReference(ephePath);
    b_.mass[0] = MassFromGm(kSunGm);
    b_.radius[0] = kSunRadiusKm * 1e-6;
    for (int i = 1; i <= kMajor; ++i) {
      const BodyConstants& c = ConstantsOf(kMajorBodies[i - 1]);
      double st[6];
      ReferenceState(kMajorBodies[i - 1], start, st);
      b_.mass[i] = MassFromGm(c.gm);
      b_.radius[i] = c.radiusKm * 1e-6;
      b_.name[i] = c.name;
      SetHeliocentric(i, st);
    }
    engine::SetUpForceModel(e_.model, 1, b_.mass[0], s_);
    UseJ2000FrameTerms(e_.model, s_);
    engine::RecentreOnBarycentre(e_);
    engine::RescaleStepVelocities(e_, b_.bodyCount);
    t_ = start;
  }

  // Adds a group at the current epoch (its elements' epoch).
  void Add(std::vector<MinorPlanet*>& group) {
    for (MinorPlanet* p : group) {
      int slot = OwnSlot(p->src.number);
      if (slot == 0) {
        slot = ++b_.bodyCount;
        b_.mass[slot] = 0;
      }
      double st[6];
      StateFromElements(p->src.elements, t_, s_.AU, st);
      SetHeliocentric(slot, st);
      members_.push_back({p, slot});
    }
    engine::RescaleStepVelocities(e_, b_.bodyCount);  // scaledGM of the new slots
  }

  // Integrates to jd (on the run's side), landing on it exactly.
  void RunTo(double jd) {
    const double span = std::fabs(jd - t_);
    const long steps = static_cast<long>(std::floor(span / kStepDays + 1e-9));
    SetStep(kStepDays);
    for (long k = 0; k < steps; ++k) engine::IntegrateStep(e_, kOrderRow);
    const double rest = span - steps * kStepDays;
    if (rest > 1e-9) {
      SetStep(rest);
      engine::IntegrateStep(e_, kOrderRow);
    }
    days_ += span;
    t_ = jd;
  }

  // Osculating heliocentric elements of every member at the target.
  void Finish() {
    const Real h = s_.stepSize * s_.direction;
    for (const auto& [p, i] : members_) {
      files::StateVector sv;
      sv.x = b_.x[i] - b_.x[0];
      sv.y = b_.y[i] - b_.y[0];
      sv.z = b_.z[i] - b_.z[0];
      sv.vx = (b_.vx[i] - b_.vx[0]) / h / s_.kmsToGmPerDay;
      sv.vy = (b_.vy[i] - b_.vy[0]) / h / s_.kmsToGmPerDay;
      sv.vz = (b_.vz[i] - b_.vz[0]) / h / s_.kmsToGmPerDay;
      files::KeplerContext ctx;
      ctx.AU = s_.AU;
      const files::OsculatingElements oe =
          files::StateToElements(files::ElementPlane::kEclipticJ2000, 0, sv, ctx);
      catalog::AsteroidElements& el = p->src.elements;
      el.e = static_cast<double>(oe.e);
      el.i = static_cast<double>(oe.i);
      el.argPerihelion = static_cast<double>(oe.argPerihelion);
      el.node = static_cast<double>(oe.node);
      el.a = static_cast<double>(oe.a);
      el.meanAnomaly = static_cast<double>(oe.meanAnomaly);
      p->epochJD = target_;
    }
  }

  double Days() const { return days_; }

 private:
  void SetStep(double h) {
    if (static_cast<double>(s_.stepSize) == h) return;
    s_.previousStepSize = s_.stepSize;
    s_.stepSize = h;
    engine::RescaleStepVelocities(e_, b_.bodyCount);
    // The rescale multiplies by stepSize / previousStepSize: once only.
    s_.previousStepSize = s_.stepSize;
  }

  // Heliocentric state (Gm, km/s) into slot i of the running (barycentric) set.
  void SetHeliocentric(int i, const double st[6]) {
    const Real f = s_.stepSize * s_.direction * s_.kmsToGmPerDay;
    const bool moon = i == 10;  // geocentric, as the set holds it
    b_.x[i] = (moon ? 0 : b_.x[0]) + st[0];
    b_.y[i] = (moon ? 0 : b_.y[0]) + st[1];
    b_.z[i] = (moon ? 0 : b_.z[0]) + st[2];
    b_.vx[i] = (moon ? 0 : b_.vx[0]) + st[3] * f;
    b_.vy[i] = (moon ? 0 : b_.vy[0]) + st[4] * f;
    b_.vz[i] = (moon ? 0 : b_.vz[0]) + st[5] * f;
    const double k = static_cast<double>(s_.kmsToGmPerDay);
    const double base = moon ? b_.solarTermCorrection[3]
                             : engine::SolarTermFromOrbit(st[0], st[1], st[2], st[3] * k, st[4] * k,
                                                          st[5] * k, s_);
    b_.solarTermCorrectionBase[i] = base;
    b_.solarTermCorrection[i] = base;
  }

  BodySet b_;
  SessionState s_;
  DynamicalOptions o_;
  engine::Engine e_;
  double target_, t_ = 0, days_ = 0;
  std::vector<std::pair<MinorPlanet*, int>> members_;
};

}  // namespace

EpochReport BringToEpoch(std::vector<MinorPlanet>& list, double epochJD, const std::string& ephePath) {
  const auto t0 = std::chrono::steady_clock::now();
  EpochReport report;
  std::map<double, std::vector<MinorPlanet*>> before, after;
  for (auto& p : list) {
    if (p.epochJD == epochJD || !(p.src.elements.e < 1) || !(p.src.elements.a > 0)) continue;
    (p.epochJD < epochJD ? before : after)[p.epochJD].push_back(&p);
  }
  auto chain = [&](auto begin, auto end) {
    if (begin == end) return;
    int count = 0;
    for (auto it = begin; it != end; ++it) count += static_cast<int>(it->second.size());
    ChainRun run(count, begin->first, epochJD, ephePath);
    for (auto it = begin; it != end; ++it) {
      run.RunTo(it->first);
      run.Add(it->second);
      ++report.groups;
    }
    run.RunTo(epochJD);
    run.Finish();
    report.moved += count;
    report.days += run.Days();
  };
  chain(before.begin(), before.end());     // forward from the earliest epoch
  chain(after.rbegin(), after.rend());     // backward from the latest
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return report;
}

// ---------------------------------------------------------------- builder

namespace {

// Writes the import log beside the library (BIN/<base>.LOG, "FILE:LINE:
// reason" lines; empty when nothing was left out) and prints the count.
void WriteImportLog(const Context& ctx, const std::string& base, const ImportLog& log,
                    const std::string& what) {
  const std::string name = base + ".LOG";
  char note[200];
  std::snprintf(note, sizeof note, "%zu line(s) of the imported files left out", log.skipped.size());
  WriteOutputFile(ctx, "BIN", name, log.Text(), note);
  if (!log.skipped.empty())
    std::printf("  skipped %zu bad or repeated line(s) of the %s, listed in %s (--strict stops at the first)\n",
                log.skipped.size(), what.c_str(), OutputPath(ctx, "BIN", name).c_str());
}

std::string Identity(const MinorPlanet& p) {
  return p.src.number > 0 ? std::to_string(p.src.number) : catalog::UnpackDesignation(p.designation);
}

}  // namespace

void BuildAsteroidLibrary(const Context& ctx) {
  const std::string kstars = "/usr/share/kstars/asteroids.dat";
  // kstars-data's asteroids (with diameters and albedos) are the base; an
  // import of the MPC's or Lowell's files goes on without them.
  const bool importing = !ctx.mpcorbPath.empty() || !ctx.astorbPath.empty();
  const bool haveKstars = std::filesystem::exists(kstars);
  if (!importing || haveKstars) RequireSource(kstars, "kstars-data");
  ImportLog log;
  log.strict = ctx.strict;
  std::map<int, MinorPlanet> byNumber;
  std::map<std::string, MinorPlanet> byDesignation;  // unnumbered, by packed designation
  // A later source replaces a body of an earlier one (keeping the physical
  // data it lacks); a body given twice by one file is reported, and its
  // first line kept.
  auto merge = [&](std::vector<MinorPlanet> list, const std::string& file) {
    std::map<int, long> seenNumber;
    std::map<std::string, long> seenDesignation;
    for (auto& p : list) {
      const bool numbered = p.src.number > 0;
      bool fresh;
      long firstLine;
      if (numbered) {
        const auto r = seenNumber.emplace(p.src.number, p.sourceLine);
        fresh = r.second, firstLine = r.first->second;
      } else {
        const auto r = seenDesignation.emplace(p.designation, p.sourceLine);
        fresh = r.second, firstLine = r.first->second;
      }
      if (!fresh) {
        log.Skip(file, p.sourceLine,
                 std::string(numbered ? "number " : "designation ") + Identity(p) + " again (first on line " +
                     std::to_string(firstLine) + "); this line left out");
        continue;
      }
      MinorPlanet* old = nullptr;
      if (numbered) {
        auto it = byNumber.find(p.src.number);
        if (it != byNumber.end()) old = &it->second;
      } else {
        auto it = byDesignation.find(p.designation);
        if (it != byDesignation.end()) old = &it->second;
      }
      if (old) {
        if (p.src.diameterKm <= 0) p.src.diameterKm = old->src.diameterKm;
        if (p.src.albedo < 0) p.src.albedo = old->src.albedo;
        if (p.src.name.empty()) p.src.name = old->src.name;
      }
      if (numbered) byNumber[p.src.number] = std::move(p);
      else byDesignation[p.designation] = std::move(p);
    }
  };
  if (haveKstars) merge(ReadKstarsAsteroids(kstars), kstars);
  if (!ctx.mpcorbPath.empty()) merge(ReadMpcorb(ctx.mpcorbPath, log), ctx.mpcorbPath);
  if (!ctx.astorbPath.empty()) merge(ReadAstorb(ctx.astorbPath, log), ctx.astorbPath);
  if (byNumber.empty() && byDesignation.empty()) throw std::runtime_error("no asteroids in the sources");

  std::vector<MinorPlanet> list;
  list.reserve(byNumber.size() + byDesignation.size());
  for (auto& [n, p] : byNumber) list.push_back(std::move(p));
  for (auto& [d, p] : byDesignation) list.push_back(std::move(p));
  byNumber.clear();
  byDesignation.clear();
  // The library epoch: the commonest epoch of the sources.
  std::map<double, int> epochCount;
  for (const auto& p : list) ++epochCount[p.epochJD];
  double epoch = 0;
  int best = -1;
  for (const auto& [jd, count] : epochCount)
    if (count > best) best = count, epoch = jd;
  OpenReference(ctx.ephePath);
  for (auto& p : list) DeriveUncertainties(p, epoch, ctx.ephePath);
  const EpochReport moved = BringToEpoch(list, epoch, ctx.ephePath);
  // Hyperbolic orbits (and any the integration could not carry) cannot be
  // stored in the library's fields: they are left out and counted.
  size_t kept = 0;
  std::vector<std::string> dropped;
  for (auto& p : list) {
    if (p.epochJD == epoch && p.src.elements.e < 1 && p.src.elements.a > 0) list[kept++] = p;
    else dropped.push_back(Identity(p));
  }
  list.resize(kept);
  if (!dropped.empty()) {
    std::printf("  left out %zu asteroid(s) without an elliptic orbit at the epoch:", dropped.size());
    for (size_t k = 0; k < dropped.size() && k < 10; ++k) std::printf(" %s", dropped[k].c_str());
    std::printf("%s\n", dropped.size() > 10 ? " ..." : "");
  }

  // Numbered asteroids in the records of their numbers, then the unnumbered
  // ones (sorted by packed designation), each under its packed designation.
  int highestNumber = 0, unnumbered = 0;
  for (const auto& p : list) {
    if (p.src.number > 0) highestNumber = std::max(highestNumber, p.src.number);
    else ++unnumbered;
  }
  {
    int next = highestNumber;
    for (auto& p : list)
      if (p.src.number == 0) {
        p.src.number = ++next;
        p.src.name = p.designation;
      }
  }
  const int highest = highestNumber + unnumbered;
  std::vector<AsteroidRecord> records(static_cast<size_t>(highest));
  for (auto& r : records) r.name = std::string(catalog::kAsteroidNameLength, ' ');
  int highestSigma = 0;
  for (const auto& p : list) {
    records[p.src.number - 1] = catalog::MakeAsteroidRecord(p.src);
    if (p.hasSigmas) highestSigma = p.src.number;
  }
  std::vector<UncertaintyRecord> sigmas;
  if (highestSigma > 0) {
    sigmas.resize(static_cast<size_t>(highestSigma) + 1);
    for (const auto& p : list) {
      if (!p.hasSigmas) continue;
      UncertaintyRecord& u = sigmas[p.src.number];
      u.flag = 1;
      for (int k = 0; k < 6; ++k) u.sigma[k] = SaturatedInt16(p.sigma[k]);
    }
  }
  char note[200];
  std::snprintf(note, sizeof note,
                "%zu asteroids (to number %d, %d unnumbered), epoch JD %.1f; %d moved by integration (%.0f days, %.2f s)",
                list.size(), highestNumber, unnumbered, epoch, moved.moved, moved.days, moved.seconds);
  WriteOutputFile(ctx, "BIN", catalog::kAsteroidLibraryFile,
                  catalog::EncodeAsteroidLibrary(epoch, records, highestSigma), note);
  std::snprintf(note, sizeof note, "uncertainties of %d asteroids",
                static_cast<int>(std::count_if(list.begin(), list.end(), [](const MinorPlanet& p) { return p.hasSigmas; })));
  WriteOutputFile(ctx, "BIN", catalog::kUncertaintyFile, catalog::EncodeUncertaintyFile(sigmas), note);
  WriteOutputFile(ctx, "CFG", "FILTER.AST", catalog::AsteroidFilterText(catalog::DefaultAsteroidFilter()),
                  "asteroid filter template");
  WriteImportLog(ctx, "ASTEREL2", log, "asteroid sources");
}

}  // namespace mkdata
