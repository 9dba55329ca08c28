#include "dynamics.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include "core/data_set_kinds.h"
#include "core/dynamical_options.h"
#include "core/time_origins.h"
#include "engine/collisions.h"
#include "engine/engine.h"
#include "engine/jump.h"
#include "engine/run.h"
#include "files/data_set.h"
#include "files/saved_state.h"
#include "frame/epoch_frame.h"
#include "frame/precession_table.h"
#include "mkdata.h"
#include "output.h"
#include "reference.h"

namespace mkdata {

namespace fs = std::filesystem;
namespace engine = travo::engine;

void ForEachParallel(int count, int threads, const std::function<void(int)>& fn) {
  threads = std::max(1, std::min(threads, count));
  if (threads == 1) {
    for (int i = 0; i < count; ++i) fn(i);
    return;
  }
  std::atomic<int> next{0};
  std::vector<std::thread> pool;
  std::exception_ptr failure;
  std::atomic<bool> failed{false};
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (int i; (i = next++) < count && !failed;) {
        try {
          fn(i);
        } catch (...) {
          if (!failed.exchange(true)) failure = std::current_exception();
        }
      }
    });
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

namespace {

// The step and run order a session starts a load of the kind with.
engine::InitialStep InitialStepOf(const KindBodies& kb) {
  return engine::ChooseInitialStep(engine::InitialStepInputsOf(kb.state));
}

// A session's engine after loading one record of a kind: the state the first
// jump makes of it (velocities per step about the barycentre, in the frame of
// the first checkpoint ahead), advanced by whole steps or by a remainder as
// a jump advances it.
class SessionSim {
 public:
  explicit SessionSim(const KindBodies& kb) : kb_(kb), b_(kb.bodies), s_(kb.state) {
    engine::BindEngine(e_, b_, s_, o_, 1);
    travo::frame::InitEpochFrame(frame_);
    e_.frame = &frame_;
    e_.forceCoefficients = &coefficients_;
    e_.precession = &precession_;  // within 11 millennia of J2000 the polynomials alone
  }
  SessionSim(const SessionSim&) = delete;

  // Loads `record` as the record of epoch E and makes the first jump's set-up
  // for a jump in `direction`.
  void Load(int e, const RecordState& record, int direction) {
    const int kind = kb_.kind.kind;
    const int n = static_cast<int>(kb_.kind.bodies.size());
    b_ = kb_.bodies;
    s_ = kb_.state;
    for (int j = 1; j <= n; ++j) {
      const int i = travo::files::DataSetBodyIndex(kind, j, n);
      const double* st = &record[static_cast<size_t>(j - 1) * 6];
      b_.x[i] = st[0], b_.y[i] = st[1], b_.z[i] = st[2];
      b_.vx[i] = st[3], b_.vy[i] = st[4], b_.vz[i] = st[5];
    }
    // The session's load and first jump (geocentric places, no observer).
    engine::SetUpLoadedRun(e_, kind, engine::InitialStepInputsOf(s_), e);
    engine::SetJumpDirection(s_, direction, false);
    engine::EnterJump(e_, true);
    b_.majorCount = std::min(b_.majorCount, b_.bodyCount);
  }

  double Step() const { return static_cast<double>(s_.stepSize); }

  // Whole steps (count > 0) or the remainder of a jump (count 0, remainder > 0).
  void Run(long count, double remainder) {
    engine::RunArgs a;
    a.runOrder = s_.runOrder;
    a.dataSetKind = kb_.kind.kind;
    a.stepCount = count;
    a.remainder = remainder;
    a.epoch = s_.epoch;
    engine::RunHooks hooks;
    engine::Integrate(e_, a, hooks, counters_);
    s_.epoch = a.epoch;
    s_.runOrder = a.runOrder;
  }

  // This run's state becomes a copy of `other`'s (a branch for a remainder).
  void CopyFrom(const SessionSim& other) {
    b_ = other.b_;
    s_ = other.s_;
    frame_ = other.frame_;
    coefficients_ = other.coefficients_;
    e_.model = other.e_.model;
  }

  // The state as the FINAL files would hold it: J2000, heliocentric (the
  // Moon geocentric), km/s, in file order.
  void Read(RecordState& out) {
    copies_.Resize(static_cast<size_t>(s_.bodyCapacity) + 2);
    travo::files::BuildOutputCopies(s_, b_, &frame_, copies_);
    const int n = static_cast<int>(kb_.kind.bodies.size());
    out.resize(static_cast<size_t>(n) * 6);
    for (int j = 1; j <= n; ++j) {
      const size_t i = static_cast<size_t>(travo::files::DataSetBodyIndex(kb_.kind.kind, j, n));
      double* st = &out[static_cast<size_t>(j - 1) * 6];
      st[0] = copies_.x[i], st[1] = copies_.y[i], st[2] = copies_.z[i];
      st[3] = copies_.vx[i], st[4] = copies_.vy[i], st[5] = copies_.vz[i];
    }
  }

 private:
  const KindBodies& kb_;
  travo::BodySet b_;
  travo::SessionState s_;
  travo::DynamicalOptions o_;
  engine::Engine e_;
  travo::frame::EpochFrame frame_;
  travo::engine::ForceCoefficients coefficients_;
  travo::frame::PrecessionTable precession_;
  engine::EngineCounters counters_;
  travo::files::StateCopies copies_;
};

constexpr int kSampleSteps = 3;  // the fit compares positions every third step

// Positions (file order, x y z per body) at E + direction * m * sampling, m = 1..count.
// Samples beyond `length` stay zero.
void Track(const KindBodies& kb, int e, const RecordState& start, int direction, int count,
           int length, std::vector<double>& out) {
  SessionSim sim(kb);
  sim.Load(e, start, direction);
  const size_t n = kb.kind.bodies.size();
  out.assign(static_cast<size_t>(count) * n * 3, 0);
  RecordState st;
  for (int m = 0; m < length; ++m) {
    sim.Run(kSampleSteps, 0);
    sim.Read(st);
    for (size_t j = 0; j < n; ++j)
      for (int c = 0; c < 3; ++c) out[(static_cast<size_t>(m) * n + j) * 3 + c] = st[j * 6 + c];
  }
}

// Solves the 6x6 system N x = r (Gauss-Jordan, partial pivoting).
void Solve6(long double N[6][7], long double x[6]) {
  for (int a = 0; a < 6; ++a) {
    int piv = a;
    for (int r = a + 1; r < 6; ++r)
      if (fabsl(N[r][a]) > fabsl(N[piv][a])) piv = r;
    for (int q = 0; q < 7; ++q) std::swap(N[a][q], N[piv][q]);
    if (N[a][a] == 0) throw std::runtime_error("anchor fit: singular normal equations");
    for (int r = 0; r < 6; ++r) {
      if (r == a) continue;
      const long double f = N[r][a] / N[a][a];
      for (int q = a; q < 7; ++q) N[r][q] -= f * N[a][q];
    }
  }
  for (int a = 0; a < 6; ++a) x[a] = N[a][6] / N[a][a];
}

}  // namespace

KindBodies LoadKindBodies(const DataSetKind& k, const std::string& ascDir,
                          const std::string& scratchDir) {
  KindBodies kb;
  kb.kind = k;
  travo::SessionState& s = kb.state;
  s.bodyCapacity = 64;
  s.dataSetKind = k.kind;
  travo::SetAstronomicalUnit(s);
  engine::SetKindDefaults(s, k.kind);
  s.binDir = (fs::path(scratchDir) / "BIN").string() + "/";
  s.ascDir = ascDir;
  if (!ascDir.empty() && ascDir.back() != '/') s.ascDir += "/";
  // A one-record state file for the loader (the scales are those of the
  // parameter file only where they matter: the loader reads the masses,
  // radii and solar terms, the state is replaced anyway).
  fs::create_directories(s.binDir);
  const auto names = travo::files::DataSetFileNames(k.kind);
  {
    std::string bin;
    const int16_t n = static_cast<int16_t>(k.bodies.size());
    bin.append(reinterpret_cast<const char*>(&n), 2);
    const int32_t e0 = 0;
    bin.append(reinterpret_cast<const char*>(&e0), 4);
    bin.append(static_cast<size_t>(n) * 36, '\0');
    std::ofstream(s.binDir + names.stateFile, std::ios::binary).write(bin.data(),
                                                                       static_cast<long>(bin.size()));
  }
  kb.bodies.Allocate(s.bodyCapacity);
  std::vector<int> colours;
  bool startAtRecord = false;
  double loadEpoch = 0;
  const std::vector<int32_t> epochs = {0};
  const travo::files::DataSetLoad load = travo::files::LoadDataSet(
      s, k.kind, loadEpoch, epochs, kb.bodies, colours, startAtRecord);
  fs::remove(s.binDir + names.stateFile);
  kb.bodies.bodyCount = load.bodyCount;
  kb.bodies.majorCount = s.majorCount;
  kb.bodies.earthIndex = s.earthIndex;
  s.moonIndex = kb.bodies.moonIndex = std::min(s.moonIndex, s.bodyCapacity);
  for (int i = 0; i <= kb.bodies.bodyCount; ++i) {
    kb.bodies.fileMass[i] = 0;
    kb.bodies.bodyNumber[i] = -i;
  }
  return kb;
}

RecordState ReferenceRecord(const DataSetKind& k, int e) {
  RecordState r(k.bodies.size() * 6);
  for (size_t j = 0; j < k.bodies.size(); ++j)
    ReferenceState(k.bodies[j], e + travo::kJulianDayRecordOrigin, &r[j * 6]);
  return r;
}

namespace {
// Days between anchors, a multiple of the record spacing: 20 years for the
// three-century sets, 30 for the long ones (a record is then at most 10 or 15
// years from its anchor).
int AnchorSpacingDays(const DataSetKind& k) {
  const int wanted = travo::IsDe421Kind(k.kind) ? 7305 : 10957;
  return wanted / k.spacing * k.spacing;
}
}  // namespace

bool AnchorsInTable(const DataSetKind& k) { return k.kind != travo::kDataSetSatellite; }

std::vector<int> AnchorEpochs(const DataSetKind& k) {
  const int d = AnchorSpacingDays(k);
  std::vector<int> out;
  // Multiples of d from J2000 whose half-interval reaches the span.
  const int first = static_cast<int>(std::floor((k.firstE - d / 2.0) / d + 1));
  const int last = static_cast<int>(std::ceil((k.lastE + d / 2.0) / d - 1));
  for (int m = first; m <= last; ++m) out.push_back(m * d);
  return out;
}

int AnchorArcDays(const DataSetKind& k) { (void)k; return 4000; }

// Jupiter to Pluto take three times the arc: their orbits need more of
// their periods (Pluto's century-long error fell from ~1000 km to ~100 km).
// The minor planets keep the short arc: longer ones do not improve their
// century-long runs (the reference's minor planets come from a model with
// more perturbers) and let their records stray further.
int BodyArcDays(const DataSetKind& k, RefBody body) {
  const int arc = AnchorArcDays(k);
  switch (body) {
    case RefBody::kJupiter: case RefBody::kSaturn: case RefBody::kUranus:
    case RefBody::kNeptune: case RefBody::kPluto:
      return arc * 3;
    default:
      return arc;
  }
}

FitResult FitAnchor(const KindBodies& kb, int e, int arcDays, int iterations, int threads) {
  const DataSetKind& k = kb.kind;
  const size_t n = k.bodies.size();
  FitResult res;
  res.state = ReferenceRecord(k, e);
  const double sampling = InitialStepOf(kb).step * kSampleSteps;
  // The outer planets' arcs are longer (their orbits need more of their period).
  std::vector<int> bodyCount(n);
  int count = 0;
  for (size_t j = 0; j < n; ++j) {
    bodyCount[j] = static_cast<int>(std::floor(BodyArcDays(k, k.bodies[j]) * arcDays / AnchorArcDays(k) / sampling));
    count = std::max(count, bodyCount[j]);
  }
  size_t moon = n;  // file position of the Moon (n: none)
  for (size_t j = 0; j < n; ++j)
    if (k.bodies[j] == RefBody::kMoon) moon = j;
  // Reference positions: index 0..count-1 forward, count..2count-1 backward.
  std::vector<double> ref(2 * static_cast<size_t>(count) * n * 3);
  for (int dir = 0; dir < 2; ++dir)
    for (int m = 0; m < count; ++m) {
      const double jd = e + travo::kJulianDayRecordOrigin + (dir == 0 ? 1 : -1) * (m + 1) * sampling;
      for (size_t j = 0; j < n; ++j) {
        if (m >= bodyCount[j]) continue;
        double st[6];
        ReferenceState(k.bodies[j], jd, st);
        for (int c = 0; c < 3; ++c)
          ref[((static_cast<size_t>(dir) * count + m) * n + j) * 3 + c] = st[c];
      }
    }
  auto track = [&](const RecordState& start, int length, std::vector<double>& out) {
    std::vector<double> fwd, back;
    Track(kb, e, start, +1, count, length, fwd);
    Track(kb, e, start, -1, count, length, back);
    out = fwd;
    out.insert(out.end(), back.begin(), back.end());
  };
  const double eps[6] = {1e-6, 1e-6, 1e-6, 1e-7, 1e-7, 1e-7};  // Gm, km/s
  for (int it = 0; it <= iterations; ++it) {
    // Track 0: the current state; 1..6: one component of every body perturbed.
    // Track 0: the current state; 1..6: one component of every body but the
    // Moon perturbed; 7..12: the same of the Moon alone. (Perturbed together,
    // the Earth's track would carry the Moon's pull on it, a 1/82 share of
    // the Moon's perturbation, and the fit would converge slowly.)
    std::vector<std::vector<double>> tracks(it < iterations ? (moon < n ? 13 : 7) : 1);
    ForEachParallel(static_cast<int>(tracks.size()), threads, [&](int t) {
      RecordState st = res.state;
      int length = count;
      if (t >= 7) {
        st[moon * 6 + static_cast<size_t>(t - 7)] += eps[t - 7];
        length = bodyCount[moon];
      } else if (t > 0) {
        for (size_t j = 0; j < n; ++j)
          if (j != moon) st[j * 6 + static_cast<size_t>(t - 1)] += eps[t - 1];
      }
      track(st, length, tracks[static_cast<size_t>(t)]);
    });
    const std::vector<double>& nominal = tracks[0];
    const size_t samples = 2 * static_cast<size_t>(count);
    if (it == iterations) {
      res.rmsKm.assign(n, 0);
      res.maxKm.assign(n, 0);
      for (size_t j = 0; j < n; ++j) {
        double sum = 0;
        size_t used = 0;
        for (size_t m = 0; m < samples; ++m) {
          if (static_cast<int>(m % static_cast<size_t>(count)) >= bodyCount[j]) continue;
          ++used;
          double d2 = 0;
          for (int c = 0; c < 3; ++c) {
            const size_t q = (m * n + j) * 3 + c;
            d2 += (nominal[q] - ref[q]) * (nominal[q] - ref[q]);
          }
          sum += d2;
          res.maxKm[j] = std::max(res.maxKm[j], std::sqrt(d2) * 1e6);
        }
        res.rmsKm[j] = std::sqrt(sum / static_cast<double>(used)) * 1e6;
      }
      break;
    }
    res.lastUpdateGm = res.lastUpdateKms = 0;
    for (size_t j = 0; j < n; ++j) {
      long double N[6][7] = {};
      for (size_t m = 0; m < samples; ++m)
        for (int c = 0; c < 3; ++c) {
          if (static_cast<int>(m % static_cast<size_t>(count)) >= bodyCount[j]) continue;
          const size_t q = (m * n + j) * 3 + c;
          long double p[6];
          const size_t first = j == moon ? 7 : 1;
          for (int a = 0; a < 6; ++a)
            p[a] = (tracks[first + static_cast<size_t>(a)][q] - nominal[q]) / eps[a];
          const long double r = ref[q] - nominal[q];
          for (int a = 0; a < 6; ++a) {
            for (int b = 0; b < 6; ++b) N[a][b] += p[a] * p[b];
            N[a][6] += p[a] * r;
          }
        }
      // Columns scaled to unit diagonal for the solution.
      long double scale[6];
      for (int a = 0; a < 6; ++a) scale[a] = 1 / sqrtl(N[a][a]);
      for (int a = 0; a < 6; ++a) {
        for (int b = 0; b < 6; ++b) N[a][b] *= scale[a] * scale[b];
        N[a][6] *= scale[a];
      }
      long double dx[6];
      Solve6(N, dx);
      for (int a = 0; a < 6; ++a) {
        const double d = static_cast<double>(dx[a] * scale[a]);
        res.state[j * 6 + static_cast<size_t>(a)] += d;
        double& last = a < 3 ? res.lastUpdateGm : res.lastUpdateKms;
        last = std::max(last, std::fabs(d));
      }
    }
    res.iterations = it + 1;
  }
  return res;
}

std::vector<RecordState> FillRecords(const KindBodies& kb, const std::vector<int>& anchorEpochs,
                                     const std::vector<RecordState>& anchors, int threads) {
  const DataSetKind& k = kb.kind;
  const size_t records = static_cast<size_t>((k.lastE - k.firstE) / k.spacing + 1);
  std::vector<RecordState> out(records);
  // Nearest anchor of every record (the earlier on a tie).
  std::vector<size_t> nearest(records);
  for (size_t r = 0; r < records; ++r) {
    const int e = k.firstE + static_cast<int>(r) * k.spacing;
    size_t best = 0;
    for (size_t a = 1; a < anchorEpochs.size(); ++a)
      if (std::abs(anchorEpochs[a] - e) < std::abs(anchorEpochs[best] - e)) best = a;
    nearest[r] = best;
  }
  // One task per anchor and direction; the anchor's own record goes with the forward one.
  const int tasks = static_cast<int>(anchorEpochs.size()) * 2;
  ForEachParallel(tasks, threads, [&](int t) {
    const size_t a = static_cast<size_t>(t / 2);
    const int direction = t % 2 == 0 ? 1 : -1;
    const int ea = anchorEpochs[a];
    std::vector<size_t> mine;
    for (size_t r = 0; r < records; ++r) {
      const int e = k.firstE + static_cast<int>(r) * k.spacing;
      if (nearest[r] == a && (direction > 0 ? e >= ea : e < ea)) mine.push_back(r);
    }
    if (direction < 0) std::reverse(mine.begin(), mine.end());
    if (mine.empty()) return;
    SessionSim main(kb), branch(kb);
    main.Load(ea, anchors[a], direction);
    const double h = main.Step();
    long done = 0;
    for (size_t r : mine) {
      const double interval = std::fabs(static_cast<double>(k.firstE + static_cast<long>(r) * k.spacing - ea));
      const long steps = static_cast<long>(std::floor(interval / h));
      const double remainder = interval - steps * h;
      if (steps > done) main.Run(steps - done, 0);
      done = steps;
      if (remainder == 0) {
        main.Read(out[r]);
      } else {
        branch.CopyFrom(main);
        branch.Run(0, remainder);
        branch.Read(out[r]);
      }
    }
  });
  return out;
}

namespace {
constexpr double kGmPerMetre = 1e-9, kKmsPerMms = 1e-6;
}  // namespace

std::vector<RecordState> AnchorTable::StatesOf(const DataSetKind& k) const {
  const std::vector<int> epochs = AnchorEpochs(k);
  std::vector<RecordState> out;
  for (int e : epochs) {
    const Anchor* found = nullptr;
    for (const Anchor& a : anchors)
      if (a.kind == k.kind && a.epoch == e) found = &a;
    if (!found || found->offset.size() != k.bodies.size() * 6)
      throw std::runtime_error("the anchor table has no state of kind " + std::to_string(k.kind) +
                               " at E = " + std::to_string(e) +
                               ": remake it with travo-mkdata --fit-anchors FILE");
    RecordState st = ReferenceRecord(k, e);
    for (size_t q = 0; q < st.size(); ++q)
      st[q] += found->offset[q] * (q % 6 < 3 ? kGmPerMetre : kKmsPerMms);
    out.push_back(st);
  }
  return out;
}

AnchorTable::Anchor AnchorFromState(const DataSetKind& k, int e, const RecordState& state) {
  AnchorTable::Anchor a;
  a.kind = k.kind;
  a.epoch = e;
  const RecordState ref = ReferenceRecord(k, e);
  for (size_t q = 0; q < state.size(); ++q)
    a.offset.push_back((state[q] - ref[q]) / (q % 6 < 3 ? kGmPerMetre : kKmsPerMms));
  return a;
}

AnchorTable ReadAnchorTable(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read the anchor table " + path);
  AnchorTable t;
  std::string line;
  int lineNo = 0;
  AnchorTable::Anchor* current = nullptr;
  size_t expected = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::string word;
    ls >> word;
    if (word == "anchor") {
      AnchorTable::Anchor a;
      ls >> a.kind >> a.epoch;
      if (!ls || a.kind < travo::kDataSetDe421 || a.kind > travo::kDataSetSatellite)
        throw std::runtime_error(path + ":" + std::to_string(lineNo) + ": bad anchor line");
      t.anchors.push_back(a);
      current = &t.anchors.back();
      expected = DataSetKinds()[static_cast<size_t>(a.kind - 1)].bodies.size() * 6;
      continue;
    }
    if (!current)
      throw std::runtime_error(path + ":" + std::to_string(lineNo) + ": state before an anchor line");
    for (int c = 0; c < 6; ++c) {  // after the body's name
      double v;
      if (!(ls >> v) || !std::isfinite(v))
        throw std::runtime_error(path + ":" + std::to_string(lineNo) + ": bad state line");
      current->offset.push_back(v);
    }
    if (current->offset.size() > expected)
      throw std::runtime_error(path + ":" + std::to_string(lineNo) + ": too many bodies");
  }
  return t;
}

std::string FormatAnchorTable(const AnchorTable& t) {
  std::string text =
      "# Fitted anchor states of the planetary data sets (generated by travo-mkdata\n"
      "# --fit-anchors; do not edit). Per anchor: kind and epoch E (JD = E + 2451545.5),\n"
      "# then per body in file order the fitted state minus the reference ephemeris'\n"
      "# state at E: heliocentric J2000 x y z in metres, vx vy vz in mm/s (the Moon\n"
      "# geocentric). The fit's residuals follow the table.\n";
  char buf[256];
  for (const AnchorTable::Anchor& a : t.anchors) {
    std::snprintf(buf, sizeof buf, "anchor %d %d\n", a.kind, a.epoch);
    text += buf;
    const DataSetKind& k = DataSetKinds()[static_cast<size_t>(a.kind - 1)];
    for (size_t j = 0; j < k.bodies.size(); ++j) {
      const double* s = &a.offset[j * 6];
      std::snprintf(buf, sizeof buf, "%-8s %.4f %.4f %.4f %.7f %.7f %.7f\n",
                    ConstantsOf(k.bodies[j]).name, s[0], s[1], s[2], s[3], s[4], s[5]);
      text += buf;
    }
  }
  return text;
}

void FitAnchorTable(const std::string& path, const std::string& ephePath, int threads) {
  OpenReference(ephePath);
  Context ctx;
  ctx.outDir = (fs::temp_directory_path() / ("travo-fit-" + std::to_string(::getpid()))).string();
  AnchorTable table;
  std::string report;
  for (const DataSetKind& k : DataSetKinds()) {
    if (!AnchorsInTable(k)) continue;
    const KindBodies kb = WriteKindParameters(ctx, k);
    const std::vector<int> epochs = AnchorEpochs(k);
    std::vector<FitResult> fits(epochs.size());
    std::atomic<int> done{0};
    ForEachParallel(static_cast<int>(epochs.size()), threads, [&](int a) {
      fits[static_cast<size_t>(a)] = FitAnchor(kb, epochs[static_cast<size_t>(a)], AnchorArcDays(k), 3, 1);
      std::printf("  kind %d: anchor %d of %zu fitted\r", k.kind, ++done, epochs.size());
      std::fflush(stdout);
    });
    std::vector<double> rms(k.bodies.size(), 0), worst(k.bodies.size(), 0);
    for (size_t a = 0; a < epochs.size(); ++a) {
      table.anchors.push_back(AnchorFromState(k, epochs[a], fits[a].state));
      for (size_t j = 0; j < k.bodies.size(); ++j) {
        rms[j] = std::max(rms[j], fits[a].rmsKm[j]);
        worst[j] = std::max(worst[j], fits[a].maxKm[j]);
      }
    }
    char line[96];
    std::snprintf(line, sizeof line, "# kind %d, %zu anchors:", k.kind, epochs.size());
    report += line;
    for (size_t j = 0; j < k.bodies.size(); ++j) {
      std::snprintf(line, sizeof line, " %s %.3g/%.3g", ConstantsOf(k.bodies[j]).name, rms[j], worst[j]);
      report += line;
    }
    report += "\n";
    std::printf("  kind %d: %zu anchors fitted over +-%d days\n", k.kind, epochs.size(), AnchorArcDays(k));
  }
  fs::remove_all(ctx.outDir);
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << FormatAnchorTable(table)
        << "# Fit residuals over the arcs, km: the largest rms / the largest distance of any anchor:\n"
        << report;
    if (!out) throw std::runtime_error("cannot write " + temp);
  }
  fs::rename(temp, path);
  std::printf("wrote %s\n", path.c_str());
}

std::string DefaultAnchorTablePath() {
#ifdef TRAVO_ANCHOR_TABLE
  return TRAVO_ANCHOR_TABLE;
#else
  return "tools/mkdata/anchor_states.txt";
#endif
}

}  // namespace mkdata
