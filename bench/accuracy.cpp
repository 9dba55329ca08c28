// Accuracy of long jumps against the Swiss Ephemeris (JPL DE431), as a user
// gets them.
//
// Default (session) mode: every run starts as menu items "1." / "3." do, from
// the data-set records of BUILD_DIR: the date entry (1 January of the start
// year, 0h TT), the output step of 1 day, session::LoadDataSetAndJump (the
// nearest record, then the first jump to the asked date). Then the J key is
// pressed ten times, each time with the date of the next tenth of the run
// (1 January of the year; a full Julian Day when --years gives a fraction of
// a year), mirroring the session loop's jump request: the run order, the step
// back to the nominal one, session::JumpToEpoch. After every jump the state is
// read as the FINAL files hold it (the copies files::BuildOutputCopies makes:
// J2000 equator, heliocentric, the Moon geocentric) and compared with the
// Swiss Ephemeris' geometric J2000 (ICRS) positions at the session's epoch.
//
// Runs: kind 1 (DE421 constants) 1950 -> 2050, 1950 -> 1850, 2000 -> 2100,
// 2000 -> 1900; kind 3 (DE406 constants) 1000 -> 2000 (--years N: N years).
// Position errors in km per body (Moon geocentric; also in arcseconds).
//
// --fitted: the former mode. The initial state is fitted to the ephemeris
// positions over +-100 days (--arc) at the start epoch and integrated with the
// engine directly (no data set, no session). No session does this; its
// figures say how well the dynamics can follow DE431, not what a user gets.
//
// Usage: see Usage() below, or bench_accuracy --help.
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../tests/engine_bodies.h"
#include "core/time_origins.h"
#include "engine/run.h"
#include "files/saved_state.h"
#include "frame/epoch_frame.h"
#include "platform/backend.h"
#include "reduce/apparent.h"
#include "session/dialogs.h"
#include "session/driver.h"
#include "session/session_loop.h"
#include "timescale/calendar.h"

using namespace travo;
using namespace travo::engine;
using namespace travo::testing;

namespace {

constexpr int kBodies = 13;         // Mercury .. Vesta, the Moon at 10
constexpr double kArcsec = 206264.80624709636;

void Usage(FILE* out) {
  std::fputs(
      "Usage: bench_accuracy [BUILD_DIR] [--only 1|3] [--years N] [--orders 6,7,8]\n"
      "                      [--fitted [--arc DAYS] [--raw] [--no-full-model]] [--help]\n"
      "\n"
      "Position errors against the Swiss Ephemeris (DE431) of long jumps, in km per body\n"
      "(heliocentric J2000; the Moon geocentric, also in arcseconds), at ten epochs of each run.\n"
      "\n"
      "  BUILD_DIR       directory holding BIN/ ASC/ CFG/ (default: build)\n"
      "  --only 1|3      only the kind-1 runs (1950->2050, 1950->1850, 2000->2100, 2000->1900)\n"
      "                  or only the kind-3 run (from 1000)\n"
      "  --years N       length of the kind-3 run, years (default 1000)\n"
      "  --orders LIST   extrapolation rows, comma-separated: 6 = order 14 (the session's\n"
      "                  default), 7 = 16, 8 = 18 (default: 6)\n"
      "  --fitted        former mode: initial state fitted to the ephemeris and integrated\n"
      "                  with the engine directly (no session does this)\n"
      "  --arc DAYS      --fitted: fit arc, days either side of the start (default 100)\n"
      "  --raw           --fitted: take the ephemeris state as given, no fit\n"
      "  --no-full-model --fitted: Newtonian model only\n"
      "  --help          this text; nothing is run\n"
      "\n"
      "Default mode: each run loads the data set for 1 January of the start year (as the\n"
      "menu does) and presses J ten times, once for each tenth of the run.\n",
      out);
}

struct RunSpec {
  int kind;
  int startYear;
  int direction;
  double years;
};

struct Row {
  double years = 0;           // signed, since the start
  double epoch = 0;           // JD2000 (TT) compared at
  double km[kBodies + 1] = {};
  double moonArcsec = 0;
};

struct RunResult {
  std::string title;
  std::vector<Row> rows;
  double seconds = 0;
};

// Error of a J2000 position (Gm; heliocentric, the Moon geocentric) of body
// i of the kind-1/3 set against the Swiss Ephemeris at epoch (JD2000, TT).
double ErrorKm(int i, double epoch, const double q[3], double* arcsec) {
  double p[3], v[3];
  SweState(kFullSet[i].sweId, epoch + kJulianDayJ2000, p, v);
  const double d = std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) +
                             (q[2] - p[2]) * (q[2] - p[2]));
  if (arcsec) *arcsec = d / std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) * kArcsec;
  return d * 1e6;
}

// The date a user types for the c-th tenth of the run: 1 January of the year,
// or the Julian Day when the tenth is not a whole number of years.
session::DateEntry LegEntry(const RunSpec& r, int c) {
  session::DateEntry e;
  const double years = r.direction * r.years * c / 10;
  if (years == std::floor(years)) {
    e.year = r.startYear + static_cast<int>(years);
    e.month = 1;
    e.day = 1;
  } else {
    e.julianDayEntered = true;
    e.julianDay = kJulianDayJ2000 + timescale::JulianFromCalendar(r.startYear, 1, 1) + years * 365.25;
  }
  return e;
}

session::DateEntry StartEntry(const RunSpec& r) {
  session::DateEntry e;
  e.year = r.startYear;
  return e;
}

// ------------------------------------------------------------ session mode

class UserSession {
 public:
  UserSession(const std::string& dir, int orderIndex)
      : console_(platform::MakeHeadlessBackend()), s_(std::make_unique<session::Session>()) {
    session::Session& s = *s_;
    s.console = &console_;
    session::SetDirectories(s.state, dir + "/");
    session::AllocateSessionArrays(s);
    session::LoadStartUpTables(s);
    // The "Integ. Order" option as the main menu converts it.
    s.state.orderChoice = orderIndex == 6 ? 0 : (orderIndex == 8 ? 1 : -1);
    s.state.orderIndex = ConvertOrderChoice(s.state.orderChoice);
  }

  int OrderIndex() const { return s_->state.orderIndex; }

  // Menu item 1..5: the data set, the date, a 1-day output step; the load and
  // the first jump to the date.
  void Load(int kind, const session::DateEntry& entry) {
    session::Session& s = *s_;
    session::UseDataSetKind(s, kind);
    s.startAtRecord = entry.startAtRecord;
    s.loadEpoch = session::EntryJD2000(entry) - 0.5;
    s.backStep = false;
    s.state.tabStep = 1;
    s.state.recordCount = 9999999;
    s.state.outputStep = s.state.stepScale * s.state.tabStep /
                         s.tables.unitsPerDay[static_cast<size_t>(s.state.timeUnit)];
    session::LoadDataSetAndJump(s, kind);
    recordEpoch_ = s.loadEpoch + 0.5;
    session::DrawEphemeris(s);
  }

  // The J key with the date typed: the session loop's run order, then the
  // jump request (the date, Delta-T when on, the step back to the nominal
  // step) and the jump.
  void PressJ(const session::DateEntry& entry) {
    session::Session& s = *s_;
    SessionState& st = s.state;
    st.runOrder = engine::ChooseRunOrder(st);
    double target = session::EntryJD2000(entry);
    if (timescale::DeltaTOn(s.run.deltaT)) target += reduce::DeltaTDays(target, s.run.deltaT);
    const double interval = target - st.epoch;
    st.previousStepSize = st.stepSize;
    st.stepSize = st.nominalStep;
    st.runOrder = engine::ChooseRunOrder(st);
    engine::RescaleStepVelocities(s.run.engine, s.bodies.bodyCount);
    st.previousStepSize = 1;
    session::JumpToEpoch(s, interval);
    session::DrawEphemeris(s);  // the screen the user then sees
  }

  double Epoch() const { return s_->state.epoch; }
  double RecordEpoch() const { return recordEpoch_; }

  // The errors of the state the last jump wrote the FINAL files from.
  void Compare(Row& row) const {
    const session::Session& s = *s_;
    const files::StateCopies& c = s.run.copies;
    row.epoch = s.state.epoch;
    for (int i = 1; i <= kBodies; ++i) {
      const double q[3] = {c.x[i], c.y[i], c.z[i]};
      row.km[i] = ErrorKm(i, row.epoch, q, i == 10 ? &row.moonArcsec : nullptr);
    }
  }

  // False (with a message) when the data set's bodies are not those of kFullSet.
  bool CheckBodies() const {
    const BodySet& b = s_->bodies;
    if (b.bodyCount != kBodies || b.moonIndex != 10) {
      std::printf("data set has %d bodies, Moon at %d: not the 13-body set\n", b.bodyCount,
                  b.moonIndex);
      return false;
    }
    for (int i = 1; i <= kBodies; ++i) {
      std::string name = b.name[i];
      while (!name.empty() && name.back() == ' ') name.pop_back();
      std::string want = kFullSet[i].name;
      for (auto& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      for (auto& ch : want) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (name.compare(0, 4, want, 0, 4) != 0) {
        std::printf("body %d of the data set is \"%s\", expected %s\n", i, b.name[i].c_str(),
                    kFullSet[i].name);
        return false;
      }
    }
    return true;
  }

 private:
  platform::Console console_;
  std::unique_ptr<session::Session> s_;
  double recordEpoch_ = 0;
};

// ------------------------------------------------------------ fitted mode (no session does this)

bool gFit = true;   // fit the initial state (else take the ephemeris' state)
double gArc = 100;  // days either side of the start

struct FittedRun {
  BodySet b;
  SessionState s;
  DynamicalOptions o;
  Engine e;
  frame::EpochFrame frame;
  engine::ForceCoefficients coefficients;
  frame::PrecessionTable table;  // |t| < 11 millennia: the polynomials only
  RunHooks hooks;
  EngineCounters counters;
  double epoch = 0;  // JD2000
  int kind = 1;

  FittedRun(double jdTT, int dataSetKind, int direction, bool fullModel, bool fit) {
    b.Allocate(64);
    BindEngine(e, b, s, o, 1);
    o.fullModel = fullModel;
    kind = dataSetKind;
    s.direction = direction;
    LoadFullSet(e, jdTT, dataSetKind);  // J2000 state, velocities x direction x step
    epoch = jdTT - kJulianDayJ2000;
    frame::InitEpochFrame(frame);
    FillForceCoefficients(coefficients, dataSetKind, 0);
    e.frame = &frame;
    e.forceCoefficients = &coefficients;
    e.precession = &table;
    if (fit) {
      // Fit in the frame of the start epoch, where the model's terms belong.
      EnterIntegrationFrame(e, epoch, dataSetKind);
      e.model.massLossTerm = o.solarMassLoss != 0 ? -2.5e-16 * epoch : 0;  // as the run sets it
      FitInitialStateToEphemeris(e, jdTT, gArc, 3, &frame);
      frame::RotateToJ2000(frame, b.bodyCount, b.x, b.y, b.z);
      frame::RotateToJ2000(frame, b.bodyCount, b.vx, b.vy, b.vz);
    }
    EnterIntegrationFrame(e, epoch + direction * s.checkpointInterval, dataSetKind);
  }

  void Run(double days, int k) {
    RunArgs a;
    a.runOrder = k;
    a.dataSetKind = kind;
    a.stepCount = static_cast<long>(std::floor(days / static_cast<double>(s.stepSize) + 1e-9));
    a.remainder = days - a.stepCount * static_cast<double>(s.stepSize);
    a.epoch = epoch;
    s.orderIndex = k;
    Integrate(e, a, hooks, counters);
    epoch = a.epoch;
    // Back to the nominal step after a remainder.
    if (s.stepSize != 3) {
      s.previousStepSize = s.stepSize;
      s.stepSize = 3;
      RescaleStepVelocities(e, b.bodyCount);
    }
  }

  void Compare(Row& row) {
    const int n = b.bodyCount;
    std::vector<Real> x(b.x.begin(), b.x.begin() + n + 1), y(b.y.begin(), b.y.begin() + n + 1),
        z(b.z.begin(), b.z.begin() + n + 1);
    frame::RotateToJ2000(frame, n, x, y, z);
    row.epoch = epoch;
    for (int i = 1; i <= kBodies; ++i) {
      double q[3];
      if (i == b.moonIndex) {
        q[0] = static_cast<double>(x[i]), q[1] = static_cast<double>(y[i]), q[2] = static_cast<double>(z[i]);
      } else {
        q[0] = static_cast<double>(x[i] - x[0]), q[1] = static_cast<double>(y[i] - y[0]),
        q[2] = static_cast<double>(z[i] - z[0]);
      }
      row.km[i] = ErrorKm(i, epoch, q, i == 10 ? &row.moonArcsec : nullptr);
    }
  }
};

// ------------------------------------------------------------ printing

std::string DateText(double epoch) {
  const timescale::CalendarParts c = timescale::CalendarFromEpoch(epoch + 0.5);
  char t[32];
  std::snprintf(t, sizeof t, "%5d-%02d-%02d", c.year, c.month, c.day);
  return t;
}

void PrintKm(double v) {
  if (!std::isfinite(v)) std::printf(" %9s", "nan");
  else if (v < 1e4) std::printf(" %9.3f", v);
  else if (v < 1e7) std::printf(" %9.1f", v);
  else std::printf(" %9.3e", v);
}

void Header() {
  std::printf("%7s %11s", "years", "epoch(TT)");
  for (int i = 1; i <= kBodies; ++i) std::printf(" %9.9s", kFullSet[i].name);
  std::printf(" %9s\n", "Moon\"");
}

void PrintRow(const Row& r) {
  std::printf("%7.1f %11s", r.years, DateText(r.epoch).c_str());
  for (int i = 1; i <= kBodies; ++i) PrintKm(r.km[i]);
  std::printf(" %9.5f\n", r.moonArcsec);
  std::fflush(stdout);
}

std::string RunTitle(const RunSpec& r) {
  char t[96];
  const int endYear = r.startYear + r.direction * static_cast<int>(std::lround(r.years));
  std::snprintf(t, sizeof t, "Kind %d, %d -> %d%s (%g years %s)", r.kind, r.startYear, endYear,
                r.years == std::floor(r.years) ? "" : " approx.", r.years,
                r.direction > 0 ? "forward" : "backward");
  return t;
}

RunResult SessionSeries(const std::string& dir, const RunSpec& spec, int k) {
  RunResult res;
  const auto t0 = std::chrono::steady_clock::now();
  UserSession u(dir, k);
  res.title = RunTitle(spec) + ", order " + std::to_string(2 * u.OrderIndex() + 2);
  std::printf("\n%s\nsession: data set records of %s, load for %d-01-01, then J pressed 10 times\n",
              res.title.c_str(), dir.c_str(), spec.startYear);
  u.Load(spec.kind, StartEntry(spec));
  if (!u.CheckBodies()) return res;
  Row start;
  u.Compare(start);
  std::printf("record at %s (JD2000 %.1f), first jump to %s\n", DateText(u.RecordEpoch()).c_str(),
              u.RecordEpoch(), DateText(u.Epoch()).c_str());
  Header();
  PrintRow(start);
  const double epoch0 = u.Epoch();
  for (int c = 1; c <= 10; ++c) {
    u.PressJ(LegEntry(spec, c));
    Row row;
    u.Compare(row);
    row.years = (row.epoch - epoch0) / 365.25;
    PrintRow(row);
    res.rows.push_back(row);
  }
  res.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("(%.1f s)\n", res.seconds);
  return res;
}

RunResult FittedSeries(const RunSpec& spec, int k, bool fullModel) {
  RunResult res;
  const auto t0 = std::chrono::steady_clock::now();
  res.title = RunTitle(spec) + ", order " + std::to_string(2 * k + 2);
  std::printf("\n%s, %s\n%s model; %s\n", res.title.c_str(),
              gFit ? "fitted start (no session does this)" : "ephemeris start (no session does this)",
              fullModel ? "full" : "Newtonian",
              gFit ? "initial state fitted to the ephemeris, integrated with the engine directly"
                   : "initial state as the ephemeris gives it, integrated with the engine directly");
  if (gFit) std::printf("(fit arc +-%.0f days)\n", gArc);
  const double e0 = session::EntryJD2000(StartEntry(spec));
  FittedRun run(e0 + kJulianDayJ2000, spec.kind, spec.direction, fullModel, gFit);
  Header();
  for (int c = 1; c <= 10; ++c) {
    run.Run(std::fabs(session::EntryJD2000(LegEntry(spec, c)) - run.epoch), k);
    Row row;
    run.Compare(row);
    row.years = (row.epoch - e0) / 365.25;
    PrintRow(row);
    res.rows.push_back(row);
  }
  res.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("(%.1f s)\n", res.seconds);
  return res;
}

bool ParseNumber(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = "build";
  double years3 = 1000;
  std::vector<int> orders = {6};
  int only = 0;
  bool fitted = false, fullModel = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    double v = 0;
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    } else if (a == "--years" && hasValue && ParseNumber(argv[i + 1], v) && v > 0) {
      years3 = v, ++i;
    } else if (a == "--only" && hasValue && ParseNumber(argv[i + 1], v) && (v == 1 || v == 3)) {
      only = static_cast<int>(v), ++i;
    } else if (a == "--arc" && hasValue && ParseNumber(argv[i + 1], v) && v >= 1) {
      gArc = v, ++i;
    } else if (a == "--orders" && hasValue) {
      orders.clear();
      std::string list = argv[++i];
      size_t p = 0;
      while (p <= list.size()) {
        const size_t q = std::min(list.find(',', p), list.size());
        double k = 0;
        if (!ParseNumber(list.substr(p, q - p).c_str(), k) || (k != 6 && k != 7 && k != 8)) {
          std::fprintf(stderr, "bench_accuracy: --orders takes rows 6, 7 or 8, comma-separated\n");
          return 2;
        }
        orders.push_back(static_cast<int>(k));
        p = q + 1;
      }
    } else if (a == "--fitted") {
      fitted = true;
    } else if (a == "--raw") {
      gFit = false;
    } else if (a == "--no-full-model") {
      fullModel = false;
    } else if (!a.empty() && a[0] != '-') {
      dir = a;
    } else {
      std::fprintf(stderr, "bench_accuracy: bad argument '%s'\n", a.c_str());
      Usage(stderr);
      return 2;
    }
  }
  if (!fitted && (!gFit || !fullModel || gArc != 100))
    std::fprintf(stderr, "bench_accuracy: --arc, --raw and --no-full-model apply to --fitted only\n");

  std::vector<RunSpec> runs;
  if (only == 0 || only == 1) {
    runs.push_back({1, 1950, +1, 100});
    runs.push_back({1, 1950, -1, 100});
    runs.push_back({1, 2000, +1, 100});
    runs.push_back({1, 2000, -1, 100});
  }
  if (only == 0 || only == 3) runs.push_back({3, 1000, +1, years3});

  // The session writes its FINAL and autosave files to the current directory:
  // run in a scratch directory, with the data directory made absolute first.
  std::error_code ec;
  const std::filesystem::path data = std::filesystem::absolute(dir, ec);
  if (!fitted && !std::filesystem::exists(data / "BIN", ec)) {
    std::fprintf(stderr, "bench_accuracy: %s has no BIN/ (give the build directory)\n", dir.c_str());
    return 1;
  }
  char scratchTemplate[] = "/tmp/bench_accuracy.XXXXXX";
  const char* scratch = mkdtemp(scratchTemplate);
  if (scratch == nullptr || ::chdir(scratch) != 0) {
    std::fprintf(stderr, "bench_accuracy: cannot make a scratch directory\n");
    return 1;
  }

  std::printf("Position errors against the Swiss Ephemeris (DE431): heliocentric J2000 km, Moon\n"
              "geocentric km and arcsec (Moon\"). %s\n",
              fitted ? (gFit ? "MODE: fitted start (no session does this)."
                             : "MODE: ephemeris start (no session does this).")
                     : "MODE: session (data-set records, LoadDataSetAndJump, J key x10;\n"
                       "state as the FINAL files hold it).");
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<RunResult> results;
  int status = 0;
  try {
    for (int k : orders)
      for (const RunSpec& r : runs)
        results.push_back(fitted ? FittedSeries(r, k, fullModel)
                                 : SessionSeries(data.string(), r, k));
  } catch (const std::exception& e) {
    std::printf("bench_accuracy: %s\n", e.what());
    status = 1;
  }
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  std::printf("\nFinal rows (km; Moon geocentric)%s\n",
              fitted ? (gFit ? ", fitted start (no session does this)"
                             : ", ephemeris start (no session does this)")
                     : ", session");
  std::printf("%-53s", "run");
  for (int i = 1; i <= kBodies; ++i) std::printf(" %9.9s", kFullSet[i].name);
  std::printf(" %9s %7s\n", "Moon\"", "s");
  for (const RunResult& r : results) {
    if (r.rows.empty()) continue;
    const Row& f = r.rows.back();
    std::printf("%-53.53s", r.title.c_str());
    for (int i = 1; i <= kBodies; ++i) PrintKm(f.km[i]);
    std::printf(" %9.5f %7.1f\n", f.moonArcsec, r.seconds);
  }
  std::printf("Total run time %.1f s\n", total);
  if (::chdir("/") == 0) std::filesystem::remove_all(scratch, ec);
  return status;
}
