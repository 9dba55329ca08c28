// Speed of the integration engine.
//
// - years of integration per wall-clock second for data-set kinds 1, 2 and 3
//   at orders 14, 16 and 18, adaptive step off and on (a run as the session
//   makes it: frame refresh every 30 days, 360 for kind 2);
// - kind 1 with 1000 and 8000 massless asteroids on 1 core and on all cores;
// - the time of one force evaluation of the 13-body set, and the cost of a
//   year against (force evaluations per year x that time);
// - peak memory (resident set).
//
// The machine may be shared, so the single-threaded figures are also taken in
// thread CPU time (which time spent preempted does not inflate), repeated and
// reported as medians, and the thread counts are compared back to back in
// alternation. The load average is printed with each table.
//
// - with --against BUILD: the jumps a session makes, through the real
//   program of this build and of the build in BUILD (an earlier commit),
//   run as whole processes in turn on one core, and the ratio of their CPU
//   times pair by pair; whether the FINAL.SLF files are the same bytes.
//
// Usage: bench_speed [--years N] [--threads N] [--asteroids N (that case only)]
//                    [--sweep N (speed-up of N asteroids over thread counts only)]
//                    [--against BUILD [--pairs N] [--kind K] [--order 14|16|18]]
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../tests/engine_bodies.h"
#include "bench_args.h"
#include "engine/run.h"
#include "frame/epoch_frame.h"

using namespace travo;
using namespace travo::engine;
using namespace travo::testing;

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Clock(clockid_t id) {
  timespec t{};
  clock_gettime(id, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}
double ThreadCpu() { return Clock(CLOCK_THREAD_CPUTIME_ID); }
double ProcessCpu() { return Clock(CLOCK_PROCESS_CPUTIME_ID); }

std::string LoadAverage() {
  char buf[128] = {};
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (!std::fgets(buf, sizeof buf, f)) buf[0] = 0;
    std::fclose(f);
  }
  std::string s(buf);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

struct Session {
  BodySet b;
  SessionState s;
  DynamicalOptions o;
  Engine e;
  frame::EpochFrame frame;
  engine::ForceCoefficients coefficients;
  frame::PrecessionTable table;
  RunHooks hooks;
  EngineCounters counters;
  int kind;

  Session(int dataSetKind, int asteroids, int threads) : kind(dataSetKind) {
    b.Allocate(std::max(8016, asteroids + 20));
    BindEngine(e, b, s, o, threads);
    const bool planetsOnly = dataSetKind == 2;
    s.stepSize = planetsOnly ? 6 : 3;
    s.previousStepSize = s.stepSize;
    // Kind 2 is planets only: Sun and Mercury..Pluto (the Earth standing for the
    // Earth-Moon barycentre, with the Moon's mass added), no Moon, no asteroids.
    LoadFullSet(e, 2451544.5, dataSetKind == 2 ? 1 : dataSetKind, planetsOnly ? 10 : 14);
    if (planetsOnly) {
      b.mass[3] += MassFromGm(kFullSet[10].gm, s);
      s.checkpointInterval = 360;
      s.dataSetKind = 2;
    }
    AddAsteroids(asteroids);
    frame::InitEpochFrame(frame);
    FillForceCoefficients(coefficients, dataSetKind, 0);
    e.frame = &frame;
    e.forceCoefficients = &coefficients;
    e.precession = &table;
    EnterIntegrationFrame(e, s.checkpointInterval, dataSetKind);
  }

  void AddAsteroids(int count) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> u(0, 1);
    const double gm = static_cast<double>(s.G * b.mass[0]);
    for (int k = 0; k < count; ++k) {
      const int i = ++b.bodyCount;
      const double a = 330 + 200 * u(rng), ecc = 0.2 * u(rng), inc = 0.3 * u(rng);
      const double node = 6.283 * u(rng), M = 6.283 * u(rng);
      // Start at perihelion-ish radius with the vis-viva speed, inclined.
      const double r = a * (1 - ecc), v = std::sqrt(gm * (2 / r - 1 / a));
      const double cx = std::cos(M + node), sx = std::sin(M + node);
      b.x[i] = b.x[0] + r * cx;
      b.y[i] = b.y[0] + r * sx * std::cos(inc);
      b.z[i] = b.z[0] + r * sx * std::sin(inc);
      b.vx[i] = b.vx[0] + (-v * sx) * s.stepSize;
      b.vy[i] = b.vy[0] + (v * cx * std::cos(inc)) * s.stepSize;
      b.vz[i] = b.vz[0] + (v * cx * std::sin(inc)) * s.stepSize;
      b.mass[i] = 0;
      b.name[i] = "Asteroid";
    }
  }

  // Integrates `years` with row k; returns wall-clock seconds (and in *cpu
  // the CPU seconds of the calling thread, or of the process with `process`).
  double Run(double years, int k, double* cpu = nullptr, bool process = false) {
    RunArgs a;
    s.orderIndex = k;
    a.runOrder = k;
    a.dataSetKind = kind;
    a.stepCount = static_cast<long>(years * 365.25 / static_cast<double>(s.stepSize));
    a.epoch = 0;
    const double c0 = process ? ProcessCpu() : ThreadCpu();
    const double t0 = Now();
    Integrate(e, a, hooks, counters);
    const double wall = Now() - t0;
    if (cpu) *cpu = (process ? ProcessCpu() : ThreadCpu()) - c0;
    return wall;
  }
};

// Seconds of one force evaluation of the 13-body set, in thread CPU time
// (wall-clock time with `wall`).
double ForceEvaluationSeconds(int threads, int calls = 200000, bool wall = false) {
  Session sess(1, 0, threads);
  Engine& e = sess.e;
  const int n = sess.b.bodyCount;
  std::vector<Real> ax(n + 2), ay(n + 2), az(n + 2);
  const double t0 = wall ? Now() : ThreadCpu();
  for (int i = 0; i < calls; ++i)
    ComputeAccelerations(e, n, 9, sess.b.x.data(), sess.b.y.data(), sess.b.z.data(), ax.data(),
                         ay.data(), az.data());
  return ((wall ? Now() : ThreadCpu()) - t0) / calls;
}

// Speed-up of `count` asteroids (kind 1, order 14) on `threads` threads over
// one thread: the two run alternately `reps` times each over `years`; prints
// the medians of wall and CPU time of both and the speed-up of the medians.
void ScalingRow(int count, int threads, double years, int reps) {
  std::vector<double> wall1, cpu1, wallN, cpuN;
  for (int rep = 0; rep < reps; ++rep) {
    for (int t : {1, threads}) {
      Session sess(1, count, t);
      double cpu = 0;
      const double w = sess.Run(years, 6, &cpu, true);
      (t == 1 ? wall1 : wallN).push_back(w);
      (t == 1 ? cpu1 : cpuN).push_back(cpu);
    }
  }
  const double w1 = Median(wall1), wN = Median(wallN);
  std::printf("%-10d %-8d %12.3f %12.3f %10.3f %10.3f %9.2f   [%s]\n", count, threads, years / w1,
              years / wN, w1 / years, Median(cpuN) / years, w1 / wN, LoadAverage().c_str());
  std::fflush(stdout);
}

// ------------------------------------------------------------ --against

namespace fs = std::filesystem;

std::string ThisBuild() {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  return fs::path(std::string(buffer, static_cast<size_t>(n))).parent_path().string();
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One jump as a session makes it: the program of `build` (its data
// directories beside it), headless, keys typed: the title, the data set
// `kind` at 2000 January 1, the integration order (Extra Options, G), the
// 1-day output step, then J to the date `years` later and Esc Esc. Returns
// the child's CPU seconds (user + system) and leaves FINAL.SLF in dir.
double JumpSeconds(const std::string& build, const fs::path& dir, int kind, int order, int years) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string keys = "{Enter}{Enter}";
  if (order == 16) keys += "XG{Esc}";
  if (order == 18) keys += "XGG{Esc}";
  char date[32];
  std::snprintf(date, sizeof date, "%d.0101", 2000 + years);
  keys += std::to_string(kind) + "2000.0101{Enter}{Enter}J" + date + "{Enter}{Esc}{Esc}";
  const std::string travo = build + "/travo";
  std::fflush(stdout);  // nothing buffered is printed twice by the child
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::setenv("TRAVO11DIR", build.c_str(), 1);
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
      ::_exit(125);
    std::vector<std::string> all = {travo, "--headless", "--keys-text", keys};
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(travo.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage u{};
  if (pid < 0 || ::wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench_speed: %s did not finish the jump\n", travo.c_str());
    std::exit(1);
  }
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// The jump of this build and of `previous` in turn, `pairs` times, on the
// first processor this process may use; prints each pair, the medians and
// the median of the pair-by-pair ratios previous / this.
int AgainstPrevious(const std::string& previous, int pairs, int kind, int order, int years) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    for (int c = 0; c < CPU_SETSIZE; ++c) {
      if (!CPU_ISSET(c, &set)) continue;
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(c, &one);
      if (::sched_setaffinity(0, sizeof one, &one) == 0)
        std::printf("pinned to processor %d (the children inherit it)\n", c);
      break;
    }
  }
  const std::string self = ThisBuild();
  const fs::path base = fs::temp_directory_path() / ("travo-bench-speed-" + std::to_string(::getpid()));
  std::printf("kind %d, order %d, %d-year jump from 2000 January 1, whole processes, CPU seconds\n"
              "this build: %s\nprevious:   %s\n\n%-6s %10s %10s %10s\n",
              kind, order, years, self.c_str(), previous.c_str(), "pair", "this", "previous",
              "ratio");
  JumpSeconds(self, base / "this", kind, order, years);  // warm-up of both
  JumpSeconds(previous, base / "previous", kind, order, years);
  std::vector<double> mine, theirs, ratio;
  for (int k = 0; k < pairs; ++k) {
    const double a = JumpSeconds(self, base / "this", kind, order, years);
    const double b = JumpSeconds(previous, base / "previous", kind, order, years);
    mine.push_back(a);
    theirs.push_back(b);
    ratio.push_back(b / a);
    std::printf("%-6d %10.3f %10.3f %10.3f\n", k + 1, a, b, b / a);
    std::fflush(stdout);
  }
  const bool same = ReadFile(base / "this" / "FINAL.SLF") == ReadFile(base / "previous" / "FINAL.SLF");
  std::printf("%-6s %10.3f %10.3f %10.3f   (ratio: median of the pairs' previous / this)\n"
              "FINAL.SLF of the two builds: %s   [load average %s]\n",
              "median", Median(mine), Median(theirs), Median(ratio),
              same ? "the same bytes" : "DIFFERENT", LoadAverage().c_str());
  fs::remove_all(base);
  return 0;
}

long PeakKilobytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

constexpr char kUsage[] =
    "usage: bench_speed [--years N] [--threads N] [--asteroids N] [--sweep N]\n"
    "Integration speed in years per second by data-set kind, order and adaptive step; the\n"
    "asteroid cases on 1 and N threads; one force evaluation; peak memory.\n"
    "  --years N      years per run (default 50; the table's 1000 and 8000 asteroids: 1/5, 1/10)\n"
    "  --threads N    threads of the multi-threaded cases (default: all hardware threads)\n"
    "  --asteroids N  only kind 1 with N asteroids on --threads threads\n"
    "  --sweep N      only the speed-up of N asteroids over thread counts up to --threads\n"
    "  --against BUILD  only the session's jump (--kind K, default 1; --order 14|16|18,\n"
    "                 default 14; 100 years, or --years N) through this build's program\n"
    "                 and BUILD's (a build directory of an earlier commit, with its data),\n"
    "                 --pairs N (default 5) in turn on one core: CPU seconds, the ratio\n"
    "                 previous / this pair by pair, and whether FINAL.SLF is the same\n";

int main(int argc, char** argv) {
  bench::CheckArgs(argc, argv, kUsage, false);
  double years = 50;
  int cores = static_cast<int>(std::thread::hardware_concurrency());
  int onlyAsteroids = 0, sweep = 0, pairs = 5, kind = 1, order = 14;
  bool yearsGiven = false;
  std::string against;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--years")) {
      years = std::atof(bench::Value(argc, argv, i));
      yearsGiven = true;
    }
    else if (!std::strcmp(argv[i], "--against")) against = bench::Value(argc, argv, i);
    else if (!std::strcmp(argv[i], "--pairs")) pairs = std::atoi(bench::Value(argc, argv, i));
    else if (!std::strcmp(argv[i], "--kind")) kind = std::atoi(bench::Value(argc, argv, i));
    else if (!std::strcmp(argv[i], "--order")) order = std::atoi(bench::Value(argc, argv, i));
    else if (!std::strcmp(argv[i], "--threads")) cores = std::atoi(bench::Value(argc, argv, i));
    else if (!std::strcmp(argv[i], "--asteroids")) onlyAsteroids = std::atoi(bench::Value(argc, argv, i));
    else if (!std::strcmp(argv[i], "--sweep")) sweep = std::atoi(bench::Value(argc, argv, i));
    else bench::Unknown(argv[0], argv[i]);
  }
  if (!against.empty()) {
    if (pairs < 1 || kind < 1 || kind > 5 || (order != 14 && order != 16 && order != 18) ||
        (yearsGiven && (years < 1 || years > 7000))) {
      std::fprintf(stderr, "bench_speed: --pairs 1.., --kind 1..5, --order 14, 16 or 18, --years 1..7000\n");
      return 2;
    }
    return AgainstPrevious(against, pairs, kind, order, yearsGiven ? static_cast<int>(years) : 100);
  }
  const char* scalingHeader = "%-10s %-8s %12s %12s %10s %10s %9s   %s\n";
  if (sweep > 0) {  // speed-up over thread counts, each against one thread back to back
    std::printf(scalingHeader, "asteroids", "threads", "years/s 1", "years/s N", "s/year 1",
                "cpu s/yr N", "speed-up", "[load average]");
    std::vector<int> counts{2, 4, 8, 12, 14, cores};
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    for (int t : counts)
      if (t >= 2 && t <= cores) ScalingRow(sweep, t, years, 3);
    return 0;
  }
  if (onlyAsteroids > 0) {  // one case only: kind 1 with that many asteroids on --threads
    Session sess(1, onlyAsteroids, cores);
    const double sec = sess.Run(years, 6);
    std::printf("%d asteroids, %d threads: %.4f years/s\n", onlyAsteroids, cores, years / sec);
    return 0;
  }
  std::printf("Engine speed (%d hardware threads), load average at start: %s\n\n",
              static_cast<int>(std::thread::hardware_concurrency()), LoadAverage().c_str());

  const double tEval = Median({ForceEvaluationSeconds(1), ForceEvaluationSeconds(1),
                               ForceEvaluationSeconds(1)});
  std::printf("One force evaluation, 13-body set (kind 1), full model: %.3f us CPU "
              "(%.3f us wall)\n\n",
              tEval * 1e6, ForceEvaluationSeconds(1, 200000, true) * 1e6);

  std::printf("%-6s %-6s %-9s %12s %12s %14s %10s\n", "kind", "order", "adaptive", "years/s",
              "s/year", "cost/ideal", "steps/yr");
  for (int kind : {1, 2, 3}) {
    for (int k : {6, 7, 8}) {
      for (bool adaptive : {false, true}) {
        // Five runs, the evaluation timed in between, both in thread CPU time:
        // the medians of the runs' speeds and of the cost ratios.
        std::vector<double> perYear, ratio;
        double stepsPerYearRun = 0;  // steps taken per year (adaptive control may split them)
        const int kUsed = adaptive ? std::max(k, 7) : k;
        int evals = 1;
        for (int j = 0; j <= kUsed; ++j) evals += kStepNumbers[j];
        for (int rep = 0; rep < 5; ++rep) {
          Session sess(kind, 0, 1);
          sess.s.adaptiveStep = adaptive;
          double cpu = 0;
          sess.Run(years, k, &cpu);
          perYear.push_back(cpu / years);
          stepsPerYearRun = static_cast<double>(sess.counters.totalSteps) / years;
          if (kind != 1) continue;
          const double tEvalHere = ForceEvaluationSeconds(1, 20000);
          // Steps actually taken (adaptive control may split or join them).
          const double stepsPerYear = static_cast<double>(sess.counters.totalSteps) / years;
          ratio.push_back(cpu / years / (stepsPerYear * evals * tEvalHere));
        }
        const double py = Median(perYear);
        std::printf("%-6d %-6d %-9s %12.2f %12.5f %14.3f %10.1f%s\n", kind, 2 * k + 2,
                    adaptive ? "on" : "off", 1 / py, py, kind == 1 ? Median(ratio) : 0.0,
                    stepsPerYearRun, adaptive && k < 7 ? "  (row 7 forced)" : "");
        std::fflush(stdout);
      }
    }
  }
  std::printf("\n(medians of five runs in thread CPU time; cost/ideal: seconds per year over\n"
              " steps per year x evaluations per step x one 13-body evaluation timed between\n"
              " the runs; kind 1 only)   [load average %s]\n\n",
              LoadAverage().c_str());

  std::printf(scalingHeader, "asteroids", "threads", "years/s 1", "years/s N", "s/year 1",
              "cpu s/yr N", "speed-up", "[load average]");
  for (int count : {1000, 8000})
    ScalingRow(count, cores, count >= 8000 ? years / 10 : years / 5, 3);
  std::printf("\n(1 thread and N threads alternately, three runs each, medians of wall time;\n"
              " cpu s/yr N: CPU time of the whole process on N threads, spinning included)\n");
  std::printf("\nPeak resident memory: %.1f MB\n", PeakKilobytes() / 1024.0);
  return 0;
}
