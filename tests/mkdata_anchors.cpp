// The data sets on the program's own dynamics: every record is the state a
// session reaches from the nearest fitted anchor, and the committed anchor
// table is what the fit gives today (a stale table, after a change to the
// force model or the session's run, fails here).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "dynamics.h"
#include "files/data_set.h"
#include "files/saved_state.h"
#include "mkdata.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "reference.h"
#include "session/driver.h"
#include "session/session.h"
#include "session/session_loop.h"

namespace fs = std::filesystem;
using namespace mkdata;

namespace {

const std::string kBuild = TRAVO_BUILD_DIR;

// A scratch directory that is the current directory while it lives (a
// session writes its FINAL files there).
struct ScratchCwd {
  fs::path dir, old;
  explicit ScratchCwd(const std::string& name)
      : dir(fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()))),
        old(fs::current_path()) {
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  ~ScratchCwd() {
    fs::current_path(old);
    fs::remove_all(dir);
  }
};

// The record of epoch E as the program's loader reads it, in file order.
RecordState LoadedRecord(const DataSetKind& k, int e) {
  travo::SessionState s;
  s.binDir = kBuild + "/BIN/";
  s.ascDir = kBuild + "/ASC/";
  const auto scan = travo::files::ScanDataSet(s, k.kind);
  travo::BodySet b;
  b.Allocate(64);
  std::vector<int> colours;
  double epoch = e;
  bool start = false;
  travo::files::LoadDataSet(s, k.kind, epoch, scan.epochs, b, colours, start);
  EXPECT_EQ(epoch, e);
  const int n = static_cast<int>(k.bodies.size());
  RecordState out;
  for (int j = 1; j <= n; ++j) {
    const int i = travo::files::DataSetBodyIndex(k.kind, j, n);
    for (const auto* v : {&b.x, &b.y, &b.z, &b.vx, &b.vy, &b.vz}) out.push_back(double((*v)[i]));
  }
  return out;
}

}  // namespace

// The real session loads the anchor's record (the user asks for its date)
// and jumps, as the J key does, to a record epoch between anchors: it lands
// on that record. Forward and backward, the tie at mid-interval going to the
// earlier anchor, and a long-span kind.
TEST(DataSetRecords, AreWhereASessionJumpsFromTheNearestAnchor) {
  struct Case {
    int kind, target;
  } cases[] = {{1, 3650}, {1, -3640}, {1, -3650}, {3, -5400}, {5, 16300}, {2, 27380}};
  ScratchCwd cwd("travo-records");
  for (Case c : cases) {
    const DataSetKind& k = DataSetKinds()[static_cast<size_t>(c.kind - 1)];
    // The nearest anchor, the earlier on a tie (kind 1's E = 3650 lies
    // midway between the anchors at 0 and 7300, -3650 between -7300 and 0).
    int anchor = AnchorEpochs(k).front();
    for (int a : AnchorEpochs(k))
      if (std::abs(a - c.target) < std::abs(anchor - c.target)) anchor = a;
    if (c.kind == 1 && c.target == 3650) {
      EXPECT_EQ(anchor, 0);
    }
    if (c.kind == 1 && c.target == -3650) {
      EXPECT_EQ(anchor, -7300);
    }
    travo::platform::Console console(travo::platform::MakeHeadlessBackend());
    travo::session::Session s;
    s.console = &console;
    travo::session::SetDirectories(s.state, kBuild + "/");
    travo::session::AllocateSessionArrays(s);
    travo::session::LoadStartUpTables(s);
    s.loadEpoch = anchor;
    s.startAtRecord = false;
    s.backStep = false;
    travo::session::UseDataSetKind(s, c.kind);
    travo::session::LoadDataSetAndJump(s, c.kind);
    ASSERT_EQ(s.state.epoch, anchor + 0.5);
    travo::session::JumpToEpoch(s, c.target - anchor);
    ASSERT_NEAR(s.state.epoch, c.target + 0.5, 1e-9);
    travo::files::StateCopies copies;
    copies.Resize(static_cast<size_t>(s.state.bodyCapacity) + 2);
    travo::files::BuildOutputCopies(s.state, s.bodies, &s.run.frame, copies);
    const RecordState record = LoadedRecord(k, c.target);
    const int n = static_cast<int>(k.bodies.size());
    for (int j = 1; j <= n; ++j) {
      const size_t i = static_cast<size_t>(travo::files::DataSetBodyIndex(c.kind, j, n));
      const double* r = &record[static_cast<size_t>(j - 1) * 6];
      const double got[6] = {copies.x[i], copies.y[i], copies.z[i], copies.vx[i], copies.vy[i], copies.vz[i]};
      for (int q = 0; q < 3; ++q) {
        // To the metre and the micrometre per second: what is left is the
        // rounding of two step sequences (the builder's whole steps come in
        // several runs), against the reference's own millimetres per second.
        EXPECT_NEAR(got[q], r[q], 1e-9) << "kind " << c.kind << " E " << c.target << " body " << j;
        EXPECT_NEAR(got[q + 3], r[q + 3], 1e-9) << "kind " << c.kind << " E " << c.target << " body " << j;
      }
    }
  }
}

// Refitting the J2000 anchor of kind 1 gives the committed table's state to
// within what the last iteration of the fit still moved it.
TEST(AnchorTable, RefitOfAnAnchorAgreesWithTheTable) {
  OpenReference("/usr/share/libswe/ephe");
  const DataSetKind& k = DataSetKinds()[0];
  Context ctx;
  ctx.outDir = (fs::temp_directory_path() / ("travo-refit-" + std::to_string(::getpid()))).string();
  const KindBodies kb = WriteKindParameters(ctx, k);
  const int threads = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
  const FitResult fit = FitAnchor(kb, 0, AnchorArcDays(k), 3, threads);
  fs::remove_all(ctx.outDir);
  const std::vector<RecordState> table = ReadAnchorTable(DefaultAnchorTablePath()).StatesOf(k);
  const std::vector<int> epochs = AnchorEpochs(k);
  const auto at = std::find(epochs.begin(), epochs.end(), 0) - epochs.begin();
  ASSERT_LT(static_cast<size_t>(at), epochs.size());
  const RecordState& stored = table[static_cast<size_t>(at)];
  const double posTol = std::max(10 * fit.lastUpdateGm, 1e-9);
  const double velTol = std::max(10 * fit.lastUpdateKms, 1e-12);
  for (size_t j = 0; j < k.bodies.size(); ++j)
    for (size_t q = 0; q < 6; ++q)
      EXPECT_NEAR(fit.state[j * 6 + q], stored[j * 6 + q], q < 3 ? posTol : velTol)
          << ConstantsOf(k.bodies[j]).name << " component " << q
          << ": remake the table with travo-mkdata --fit-anchors tools/mkdata/anchor_states.txt";
  // The fit follows the reference: the inner planets and the Moon within a few km over the arc.
  for (size_t j = 0; j < k.bodies.size(); ++j) {
    const RefBody b = k.bodies[j];
    if (b == RefBody::kMercury || b == RefBody::kVenus || b == RefBody::kEarth || b == RefBody::kMoon) {
      EXPECT_LT(fit.maxKm[j], 3.0) << ConstantsOf(b).name;
    }
  }
}

// A table that lacks an anchor, or has a damaged line, is refused with a
// message that names the line or the remedy.
TEST(AnchorTable, DamagedTablesAreRefused) {
  const fs::path p = fs::temp_directory_path() / ("travo-anchors-" + std::to_string(::getpid()));
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"anchor 1 0\nMercury 1 2 3 4 5\n", "bad state line"},
      {"anchor 9 0\n", "bad anchor line"},
      {"Mercury 1 2 3 4 5 6\n", "state before an anchor line"},
      {"anchor 1 0\nMercury 1 2 3 4 5 nan\n", "bad state line"},
      {"anchor 1 0\nMercury 1 2 3 4 5 6\n", "--fit-anchors"},
  };
  for (const Case& c : cases) {
    { std::ofstream(p) << c.text; }
    try {
      ReadAnchorTable(p.string()).StatesOf(DataSetKinds()[0]);
      ADD_FAILURE() << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  fs::remove(p);
}
