// The six planetary data sets from the reference ephemeris: state files,
// parameter files and colour files in the layouts the program's loader reads.
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <algorithm>
#include <filesystem>
#include <thread>

#include "core/data_set_kinds.h"
#include "core/session_state.h"
#include "core/time_origins.h"
#include "data_set_kinds.h"
#include "engine/worker_pool.h"
#include "mkdata.h"
#include "files/data_set.h"
#include "output.h"
#include "dynamics.h"

namespace mkdata {

namespace {

using B = RefBody;
const std::vector<B> kFull = {B::kMercury, B::kVenus, B::kEarth, B::kMars, B::kJupiter,
                              B::kSaturn, B::kUranus, B::kNeptune, B::kPluto, B::kCeres,
                              B::kPallas, B::kVesta, B::kMoon};
const std::vector<B> kPlanets = {B::kMercury, B::kVenus, B::kEmb, B::kMars, B::kJupiter,
                                 B::kSaturn, B::kUranus, B::kNeptune, B::kPluto};
const std::vector<B> kNoMinor = {B::kMercury, B::kVenus, B::kEarth, B::kMars, B::kJupiter,
                                 B::kSaturn, B::kUranus, B::kNeptune, B::kMoon};
const std::vector<B> kSatellite = {B::kVenus, B::kEarth, B::kMars, B::kJupiter, B::kSaturn,
                                   B::kMoon};

// Whole multiples of the spacing from the Julian year `fromYear` to `toYear`.
DataSetKind Kind(int kind, const std::vector<B>& bodies, int fromYear, int toYear, int spacing) {
  const double first = (fromYear - 2000) * 365.25, last = (toYear - 2000) * 365.25;
  const int firstE = static_cast<int>(std::floor(first / spacing)) * spacing;
  const int lastE = static_cast<int>(std::ceil(last / spacing)) * spacing;
  return {kind, bodies, firstE, lastE, spacing};
}

constexpr long double kTwoTo32 = 4294967296.0L;

// value * scale = w + f / 2^32 with f in 0..2^32-1.
void PutComponent(std::string& out, double value, long double scale) {
  const long double v = static_cast<long double>(value) * scale;
  long double w = floorl(v);
  long double f = roundl((v - w) * kTwoTo32);
  if (f >= kTwoTo32) {
    w += 1;
    f = 0;
  }
  if (w < -32768 || w > 32767) throw std::logic_error("component outside the 16-bit range");
  PutInt16(out, static_cast<int16_t>(w));
  PutUInt32(out, static_cast<uint32_t>(f));
}

// Largest integer scale that keeps |value * s| + 1 inside the 16-bit field.
long double ScaleFor(double maxAbs) {
  const double s = std::floor(32766.0 / maxAbs);
  return s < 1 ? 1 : s;
}

std::string FormatDouble(long double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.18Lg", v);
  return buf;
}

std::string FormatShort(double v) {  // radii: as many digits as the source gives
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

std::string ParameterFile(const DataSetKind& k, const std::vector<long double>& posScale,
                          const std::vector<long double>& velScale,
                          const std::vector<double>& solarTerm) {
  std::string text;
  text += FormatDouble(MassFromGm(kSunGm)) + ", " + FormatShort(kSunRadiusKm * 1e-6) + ", 0\n";
  // Only the first nine characters of a name line are read: the rest names the source.
  text += "Sun      JPL DE431 via the Swiss Ephemeris (swe-standard-data); masses from JPL "
          "gm_Horizons GM values; built by travo-mkdata\n";
  for (size_t j = 0; j < k.bodies.size(); ++j) {
    const BodyConstants& c = ConstantsOf(k.bodies[j]);
    char line[256];
    std::snprintf(line, sizeof line, "%s, %s, %.10e, %d, %.0Lf, %.0Lf\n",
                  FormatDouble(MassFromGm(c.gm)).c_str(),
                  FormatShort(c.radiusKm * 1e-6).c_str(), solarTerm[j], c.absoluteMagnitude,
                  posScale[j], velScale[j]);
    text += line;
    text += std::string(c.name) + "\n";
  }
  return text;
}

std::string ColourLine(int r, int g, int b) {
  return std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) + "\n";
}

// Colours of bodies 0..n in index order (the Moon rule applies to kinds 1 and 3).
std::string ColourFile(const DataSetKind& k) {
  const int n = static_cast<int>(k.bodies.size());
  std::vector<RefBody> byIndex(static_cast<size_t>(n) + 1);
  for (int j = 1; j <= n; ++j)
    byIndex[static_cast<size_t>(travo::files::DataSetBodyIndex(k.kind, j, n))] =
        k.bodies[static_cast<size_t>(j - 1)];
  std::string text = ColourLine(255, 255, 0);  // the Sun
  for (int i = 1; i <= n; ++i) {
    const BodyConstants& c = ConstantsOf(byIndex[static_cast<size_t>(i)]);
    text += ColourLine(c.red, c.green, c.blue);
  }
  return text;
}

// The reference states of every record: the scales (largest value of each
// body) and the solar-term coefficients at E = 0 come from them.
struct KindScales {
  std::vector<long double> pos, vel;
  std::vector<double> solarTerm;
};

KindScales ScalesFromReference(const DataSetKind& k) {
  const size_t n = k.bodies.size();
  const size_t records = static_cast<size_t>((k.lastE - k.firstE) / k.spacing + 1);
  std::vector<double> maxPos(n, 0), maxVel(n, 0);
  KindScales sc;
  sc.solarTerm.assign(n, 0);
  const double kms = static_cast<double>(travo::SessionState{}.kmsToGmPerDay);
  for (size_t r = 0; r < records; ++r) {
    const int e = k.firstE + static_cast<int>(r) * k.spacing;
    for (size_t j = 0; j < n; ++j) {
      double st[6];
      ReferenceState(k.bodies[j], e + travo::kJulianDayRecordOrigin, st);
      for (int c = 0; c < 3; ++c) maxPos[j] = std::fmax(maxPos[j], std::fabs(st[c]));
      for (int c = 3; c < 6; ++c) maxVel[j] = std::fmax(maxVel[j], std::fabs(st[c]));
      if (e == 0 && k.bodies[j] != RefBody::kMoon)
        sc.solarTerm[j] = SolarTermFromOrbit(st[0], st[1], st[2], st[3] * kms, st[4] * kms, st[5] * kms);
    }
  }
  // The Moon carries the Earth's coefficient (the force model copies it anyway).
  for (size_t j = 0; j < n; ++j)
    if (k.bodies[j] == RefBody::kMoon)
      for (size_t i = 0; i < n; ++i)
        if (k.bodies[i] == RefBody::kEarth) sc.solarTerm[j] = sc.solarTerm[i];
  // A record on the program's dynamics differs from the reference by
  // kilometres and millimetres per second: 0.1 % of room keeps it in range.
  sc.pos.resize(n);
  sc.vel.resize(n);
  for (size_t j = 0; j < n; ++j) {
    sc.pos[j] = ScaleFor(maxPos[j] * 1.001);
    sc.vel[j] = ScaleFor(maxVel[j] * 1.001);
  }
  return sc;
}

void WriteStateFile(const Context& ctx, const DataSetKind& k, const KindScales& sc,
                    const std::vector<RecordState>& states) {
  const size_t n = k.bodies.size();
  const size_t records = states.size();
  std::string bin;
  bin.reserve(2 + records * (4 + 36 * n));
  PutInt16(bin, static_cast<int16_t>(n));
  for (size_t r = 0; r < records; ++r) {
    PutInt32(bin, k.firstE + static_cast<int>(r) * k.spacing);
    for (size_t j = 0; j < n; ++j) {
      const double* st = &states[r][j * 6];
      for (int c = 0; c < 3; ++c) PutComponent(bin, st[c], sc.pos[j]);
      for (int c = 3; c < 6; ++c) PutComponent(bin, st[c], sc.vel[j]);
    }
  }
  char note[160];
  std::snprintf(note, sizeof note, "kind %d: %zu bodies, %zu records, JD %.1f..%.1f every %d days",
                k.kind, n, records, k.firstE + travo::kJulianDayRecordOrigin,
                k.lastE + travo::kJulianDayRecordOrigin, k.spacing);
  WriteOutputFile(ctx, "BIN", travo::files::DataSetFileNames(k.kind).stateFile, bin, note);
}

KindBodies WriteParameters(const Context& ctx, const DataSetKind& k, const KindScales& sc) {
  const auto names = travo::files::DataSetFileNames(k.kind);
  WriteOutputFile(ctx, "ASC", names.parameterFile, ParameterFile(k, sc.pos, sc.vel, sc.solarTerm),
                  "kind " + std::to_string(k.kind) + " parameters");
  // PLCOL.DAT serves kinds 1 to 4; it is written with kind 1's fourteen entries.
  // The loader reads the colour file of the kind it loads: kinds 2..4 take
  // kind 1's, so that one is written before them.
  if (k.kind != travo::kDataSetDe421PlanetsOnly && k.kind != travo::kDataSetDe406 &&
      k.kind != travo::kDataSetDe406PlanetsOnly)
    WriteOutputFile(ctx, "ASC", names.colourFile, ColourFile(k),
                    "kind " + std::to_string(k.kind) + " colours");
  else if (!std::filesystem::exists(OutputPath(ctx, "ASC", names.colourFile)))
    WriteOutputFile(ctx, "ASC", names.colourFile, ColourFile(DataSetKinds()[0]), "kind 1 colours");
  return LoadKindBodies(k, (std::filesystem::path(ctx.outDir) / "ASC").string(),
                        (std::filesystem::path(ctx.outDir) / ".mkdata-scratch").string());
}

// Builds one kind; `done` holds the records of the kinds built before it
// (kind 6 takes kind 5's).
void BuildKind(const Context& ctx, const DataSetKind& k, const AnchorTable& table, int threads,
               std::vector<std::vector<RecordState>>& done) {
  const KindScales sc = ScalesFromReference(k);
  const KindBodies kb = WriteParameters(ctx, k, sc);
  std::vector<RecordState> states;
  if (AnchorsInTable(k)) {
    states = FillRecords(kb, AnchorEpochs(k), table.StatesOf(k), threads);
  } else {
    const DataSetKind& five = DataSetKinds()[4];
    if (done.size() < 5 || five.firstE != k.firstE || five.spacing != k.spacing)
      throw std::logic_error("kind 6 takes kind 5's records: build kind 5 first");
    for (const RecordState& r : done[4]) {
      RecordState mine;
      for (RefBody b : k.bodies) {
        const size_t j = static_cast<size_t>(std::find(five.bodies.begin(), five.bodies.end(), b) -
                                             five.bodies.begin());
        mine.insert(mine.end(), r.begin() + static_cast<long>(j * 6), r.begin() + static_cast<long>(j * 6 + 6));
      }
      states.push_back(mine);
    }
  }
  WriteStateFile(ctx, k, sc, states);
  done.push_back(std::move(states));
}

}  // namespace

KindBodies WriteKindParameters(const Context& ctx, const DataSetKind& k) {
  return WriteParameters(ctx, k, ScalesFromReference(k));
}

const std::vector<DataSetKind>& DataSetKinds() {
  static const std::vector<DataSetKind> kinds = {
      Kind(1, kFull, 1850, 2150, 10),      Kind(2, kPlanets, 1850, 2150, 20),
      Kind(3, kFull, -3000, 3000, 100),    Kind(4, kPlanets, -5000, 5000, 100),
      Kind(5, kNoMinor, -3000, 3000, 100), Kind(6, kSatellite, -3000, 3000, 100),
  };
  return kinds;
}

void BuildPlanetaryDataSets(const Context& ctx) {
  OpenReference(ctx.ephePath);
  const AnchorTable table = ReadAnchorTable(ctx.anchorTablePath.empty() ? DefaultAnchorTablePath()
                                                                        : ctx.anchorTablePath);
  const int threads = travo::engine::UsableCpuCount();  // the CPUs this process may use
  std::vector<std::vector<RecordState>> done;
  for (const DataSetKind& k : DataSetKinds()) BuildKind(ctx, k, table, threads, done);
  std::filesystem::remove_all(std::filesystem::path(ctx.outDir) / ".mkdata-scratch");
}

}  // namespace mkdata
