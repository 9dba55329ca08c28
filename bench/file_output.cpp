// A file-output run of the 13-body set (DE421 kind) with a 1-day output
// step: records per second, and where the time goes: integrating to the next
// output epoch, the reduction to apparent places, and formatting and writing
// the records. First the session's own run (RunFileOutput, with its progress
// display) for the overall rate, then the same steps timed one by one.
//
// Usage: bench_file_output [BUILD_DIR] [RECORDS]   (BUILD_DIR holds BIN/ ASC/ CFG/)
// Files are written to a fresh directory under /tmp, removed at the end.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_args.h"
#include "core/time_origins.h"
#include "platform/backend.h"
#include "reduce/elements_screen.h"
#include "reduce/file_output.h"
#include "session/driver.h"
#include "session/session.h"
#include "session/session_loop.h"

using namespace travo;

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Prepare(session::Session& s, const std::string& dir) {
  session::SetDirectories(s.state, dir + "/");
  session::AllocateSessionArrays(s);
  session::LoadStartUpTables(s);
}

void LoadAt(session::Session& s, double jd) {
  s.loadEpoch = jd - kJulianDayRecordOrigin;
  s.startAtRecord = kOff;
  s.backStep = false;
  session::UseDataSetKind(s, 1);
  s.state.tabStep = 1;
  session::LoadDataSetAndJump(s, 1);
}

// The settings the set-up dialog leaves for "Y", the count and "J".
void SetUpRun(session::Session& s, int records) {
  session::OutputSessionState& out = s.output;
  out.file = reduce::FileOutputSettings{};
  out.file.outputSelection = 0;
  out.file.recordCount = records;
  out.file.logEnabled = records < reduce::kLogRecordLimit;
  out.file.timeColumnKind = 1;
  out.file.firstRecord = true;
  out.file.runSpan = records * s.state.outputStep;
  s.state.recordCount = records;
  s.state.runSpan = out.file.runSpan;
  out.files = std::make_shared<reduce::OutputFiles>();
  out.active = true;
  out.runStart = s.state.epoch;
  out.recordsWritten = 0;
  out.progress.Reset(0);
}

std::uintmax_t BytesIn(const std::string& dir) {
  std::uintmax_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.file_size();
  return n;
}

struct Split {
  double integrate = 0, reduce = 0, format = 0;
  double rows = 0;  // the table rows alone (timed apart, not part of the sum)
};

// The loop of RunFileOutput with each part timed.
Split TimedRun(session::Session& s, int records, bool elements) {
  session::SessionRun& run = s.run;
  session::OutputSessionState& out = s.output;
  Split t;
  reduce::FileRecordContext rc;
  for (int k = 0; k < records; ++k) {
    double t0 = Now();
    std::string error;
    if (elements) {
      reduce::PrepareElementsScene(s.state, s.bodies, run.frame, s.tables.precession,
                                   run.ephemeris, out.elements, out.scene);
      const double t1 = Now();
      t.reduce += t1 - t0;
      error = reduce::WriteElementRecords(out.scene, out.elements, s.bodies, run.ephemeris, rc,
                                          out.file, *out.files);
      const double t2 = Now();
      t.format += t2 - t1;
      // The element rows alone (the conversion from the states), once more.
      double sink = 0;
      for (int i = 1; i <= out.scene.bodyCount; ++i)
        sink += static_cast<double>(reduce::ComputeElementRow(out.scene, out.elements, i).el.e);
      t.rows += Now() - t2;
      if (sink == 12345.678) std::printf(" ");
    } else {
      reduce::ReductionContext red{s.state, s.bodies, run.frame, s.tables.precession,
                                   run.ephemeris, run.deltaT, run.observer, run.display};
      reduce::ReduceForDisplay(red);
      const double t1 = Now();
      t.reduce += t1 - t0;
      reduce::TableContext tc{s.state, s.bodies, run.ephemeris, run.display, run.observer,
                              run.frame, run.deltaT};
      tc.consoleRows = reduce::kFileConsoleRows;
      error = reduce::WriteEphemerisRecords(tc, rc, out.file, *out.files);
      const double t2 = Now();
      t.format += t2 - t1;
      // The rows the records are made of, computed once more to see their share.
      double sink = 0;
      for (int i : reduce::ListedBodies(tc)) sink += reduce::ComputeBodyRow(tc, i, false).ra;
      t.rows += Now() - t2;
      if (sink == 12345.678) std::printf(" ");
    }
    if (!error.empty()) {
      std::fprintf(stderr, "%s\n", error.c_str());
      break;
    }
    t0 = Now();
    session::AdvanceOutputStep(s);
    t.integrate += Now() - t0;
  }
  out.files->CloseAll();
  out.active = false;
  return t;
}

void Report(const char* what, const char* rows, int records, const Split& t) {
  const double total = t.integrate + t.reduce + t.format;
  std::printf("%s, %d records timed step by step: %.0f records/s\n", what, records, records / total);
  std::printf("  integrating %.2f s (%.1f %%), reduction %.2f s (%.1f %%), formatting and writing "
              "%.2f s (%.1f %%)\n",
              t.integrate, 100 * t.integrate / total, t.reduce, 100 * t.reduce / total, t.format,
              100 * t.format / total);
  if (t.rows > 0)
    std::printf("  of the formatting, %s: %.2f s (%.0f %%)\n", rows, t.rows,
                100 * t.rows / t.format);
}

}  // namespace

constexpr char kUsage[] =
    "usage: bench_file_output [BUILD_DIR] [RECORDS]\n"
    "A file-output run of RECORDS records (default 100000) of the 13-body DE421 set, 1-day\n"
    "step: records per second, and the shares of the integration, the reduction and the\n"
    "formatting. BUILD_DIR holds BIN/ ASC/ CFG/ (default: the current directory).\n";

int main(int argc, char** argv) {
  bench::CheckArgs(argc, argv, kUsage, true);
  const std::string dataDir = std::filesystem::absolute(argc > 1 ? argv[1] : ".").string();
  const int records = argc > 2 ? std::atoi(argv[2]) : 100000;
  char pattern[] = "/tmp/travo-bench-output-XXXXXX";
  const std::string work = ::mkdtemp(pattern);
  if (::chdir(work.c_str()) != 0) return 1;

  platform::Console console(platform::MakeHeadlessBackend());
  console.Resize(99, 26);
  session::Session s;
  s.console = &console;
  Prepare(s, dataDir);

  // 1. The session's run as the loop calls it (progress display included).
  LoadAt(s, kJulianDayJ2000);
  SetUpRun(s, records);
  double t0 = Now();
  session::RunFileOutput(s);
  const double whole = Now() - t0;
  std::printf("RunFileOutput, 13 bodies, 1-day step, %d records (JD): %.2f s, %.0f records/s, "
              "%.1f MB written\n",
              records, whole, records / whole, BytesIn(work) / 1e6);

  // 2. The same run timed by its parts, equatorial layout.
  LoadAt(s, kJulianDayJ2000);
  SetUpRun(s, records);
  const char* tableRows = "the table rows (values and texts shared with the screen)";
  Report("Equatorial files", tableRows, records, TimedRun(s, records, false));

  // 3. Rectangular layout (all eight values per record).
  LoadAt(s, kJulianDayJ2000);
  s.run.ephemeris.orthogonal = true;
  SetUpRun(s, records);
  Report("Rectangular files", tableRows, records, TimedRun(s, records, false));
  s.run.ephemeris.orthogonal = false;

  // 4. Element files.
  LoadAt(s, kJulianDayJ2000);
  s.state.elementsMode = true;
  SetUpRun(s, records);
  Report("Element files", "the element rows (elements from the states, as on the screen)", records, TimedRun(s, records, true));

  std::error_code ec;
  std::filesystem::remove_all(work, ec);
  return 0;
}
