// Collisions and ejections: who can hit whom, merging, deletion, recentring
// and the log records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/collisions.h"
#include "engine/engine.h"
#include "engine/whole_set.h"
#include "engine_log_recorder.h"

using namespace travo;
using namespace travo::engine;
using log_recorder::Entry;
using log_recorder::LogRecorder;
using Lines = std::vector<std::string>;

namespace {

struct Fixture {
  BodySet b;
  SessionState s;
  DynamicalOptions o;
  Engine e;
  LogRecorder logs;
  explicit Fixture(int capacity = 30, int threads = 1) {
    b.Allocate(capacity);
    BindEngine(e, b, s, o, threads);
    e.logs = logs.Sink();
    s.stepSize = 1;
    s.previousStepSize = 1;
  }
  void Body(int i, const char* name, Real x, Real vy, Real mass, double radius) {
    b.x[i] = x;
    b.y[i] = b.z[i] = 0;
    b.vx[i] = b.vz[i] = 0;
    b.vy[i] = vy;
    b.mass[i] = mass;
    b.radius[i] = radius;
    b.name[i] = name;
  }
  // Sun, planets 1..3 (3 = Earth), Moon 4 geocentric, majorCount 4.
  void Planets() {
    b.majorCount = 4;
    b.earthIndex = 3;
    b.moonIndex = 4;
    Body(0, "Sun", 0, 0, 1989100, 0.696);
    Body(1, "Mercury", 58, 4, 0.33, 0.0024);
    Body(2, "Venus", 108, 3, 4.87, 0.006);
    Body(3, "Earth", 150, 2.5, 5.97, 0.0064);
    Body(4, "Moon", 0.384, 0.08, 0.0735, 0.0017);
    b.bodyCount = 4;
  }
  int Add(const char* name, Real x, Real vy, Real mass, double radius) {
    const int i = ++b.bodyCount;
    Body(i, name, x, vy, mass, radius);
    return i;
  }
};

}  // namespace

TEST(Collisions, RecordFormats) {
  // Names take nine characters: the longer one is cut to "Apophis12", and "Pluto" below is padded
  // with four blanks.
  EXPECT_EQ(CollisionRecord(1234.5, 3, 14, "Earth", "Apophis12345"),
            "       1234.500       3     14    Earth     Apophis12");
  EXPECT_EQ(EjectionRecord(-36525.25, 9, "Pluto"), "     -36525.250       9  Pluto    ");
}

TEST(Collisions, MinorBodiesNeverHitEachOtherAndAMasslessOneIsOnlyDeleted) {
  Fixture f;
  f.Planets();
  const int a = f.Add("Ast1", 200, 2, 0, 0.001);
  const int c = f.Add("Ast2", 200.0005L, 2, 0, 0.001);    // touching Ast1
  const int d = f.Add("Ast3", 58.001L, 4, 0, 0.0001);     // inside Mercury's reach
  const Real mercuryX = f.b.x[1], mercuryMass = f.b.mass[1];
  std::vector<int> marks;
  EXPECT_TRUE(TrapCollisions(f.e, 100, marks));
  EXPECT_EQ(marks[a], 0);
  EXPECT_EQ(marks[c], 0);
  EXPECT_EQ(marks[d], kMarkAbsorbed);
  EXPECT_EQ(f.b.x[1], mercuryX);  // massless minor body: Mercury unchanged
  EXPECT_EQ(f.b.mass[1], mercuryMass);
  ApplyCollisionMarkers(f.e, marks);
  EXPECT_EQ(f.b.bodyCount, 6);
  EXPECT_EQ(f.b.name[6], "Ast2");
  EXPECT_EQ(f.logs.entries,
            (std::vector<Entry>{{RunLog::kCollisions, false, CollisionRecord(100, 1, 7, "Mercury", "Ast3")}}));
}

TEST(Collisions, MergeConservesMassAndMomentum) {
  Fixture f;
  f.Planets();
  f.o.minorBodiesAttract = true;
  const int j = f.Add("Rock", 108.001L, 1, 0.5, 0.001);
  const Real mi = f.b.mass[2], mj = f.b.mass[j];
  const Real px = mi * f.b.x[2] + mj * f.b.x[j], py = mi * f.b.vy[2] + mj * f.b.vy[j];
  const double r0 = f.b.radius[2];
  std::vector<int> marks;
  ASSERT_TRUE(TrapCollisions(f.e, 0, marks));
  EXPECT_EQ(marks[j], kMarkAbsorbed);
  EXPECT_EQ(f.b.mass[2], mi + mj);
  EXPECT_NEAR(f.b.mass[2] * f.b.x[2], px, 1e-15L * fabsl(px));
  EXPECT_NEAR(f.b.mass[2] * f.b.vy[2], py, 1e-15L * fabsl(py));
  EXPECT_DOUBLE_EQ(f.b.radius[2], r0 * std::pow(static_cast<double>((mi + mj) / mi), 0.333));
}

TEST(Collisions, TheMoonAbsorbsButIsNeverAbsorbed) {
  Fixture f;
  f.Planets();
  f.o.minorBodiesAttract = true;
  // The Moon inside the Earth: the pair (Earth, Moon) is never tested.
  f.b.x[4] = 0.001L;
  std::vector<int> marks;
  EXPECT_FALSE(TrapCollisions(f.e, 0, marks));
  // A body touching the Moon (and clear of the Earth) is merged into it.
  f.b.x[4] = 0.02L;
  const int j = f.Add("Impactor", 150.0201L, 2.58, 0.01, 0.0001);
  ASSERT_TRUE(TrapCollisions(f.e, 0, marks));
  EXPECT_EQ(marks[4], 0);
  EXPECT_EQ(marks[j], kMarkAbsorbed);
  // Merged in the Moon's geocentric frame.
  const Real m = 0.0735L + 0.01L;
  EXPECT_NEAR(f.b.x[4], (0.02L * 0.0735L + 0.0201L * 0.01L) / m, 1e-12L);
  EXPECT_NEAR(f.b.vy[4], 0.08L, 1e-12L);
}

TEST(Collisions, SunAndOnePlanetEjectedWhenUnbound) {
  Fixture f;
  f.b.majorCount = 1;
  f.b.moonIndex = f.b.bodyCapacity;
  f.b.earthIndex = 1;
  f.Body(0, "Sun", 0, 0, 1989100, 0.696);
  f.Body(1, "Planet", 150, 0, 1, 0.006);
  f.b.bodyCount = 1;
  const Real escape = sqrtl(2 * f.s.G * (1989100 + 1) / 150);
  std::vector<int> marks;
  f.b.vy[1] = escape * 0.999L;
  EXPECT_FALSE(TrapCollisions(f.e, 0, marks));
  EXPECT_TRUE(f.logs.entries.empty());
  f.b.vy[1] = escape * 1.001L;
  EXPECT_TRUE(TrapCollisions(f.e, 10, marks));
  EXPECT_EQ(marks[1], kMarkEjected);
  EXPECT_EQ(f.logs.entries,
            (std::vector<Entry>{{RunLog::kEjections, false, EjectionRecord(10, 1, "Planet")}}));
  ApplyCollisionMarkers(f.e, marks);
  EXPECT_EQ(f.b.bodyCount, 0);
  EXPECT_EQ(f.b.majorCount, 0);
}

TEST(Collisions, EjectingTheLastBodyRecentres) {
  Fixture f;
  f.Planets();
  f.b.x[0] = 5;  // barycentre away from the origin
  f.b.vy[0] = 0.01L;
  // Escape speed at this distance is about 0.63, so a speed of 10 is clearly unbound.
  const int j = f.Add("Escaper", 5000, 10, 0, 0.001);
  std::vector<int> marks;
  ASSERT_TRUE(TrapCollisions(f.e, 0, marks));
  EXPECT_EQ(marks[j], kMarkEjected);
  ApplyCollisionMarkers(f.e, marks);
  EXPECT_EQ(f.b.bodyCount, 4);
  // Barycentre of the attracting bodies now at rest at the origin (Moon made absolute).
  Real sx = 0, sv = 0, sm = 0;
  for (int i = 0; i <= 4; ++i) {
    const Real x = f.b.x[i] + (i == 4 ? f.b.x[3] : 0);
    const Real v = f.b.vy[i] + (i == 4 ? f.b.vy[3] : 0);
    sx += f.b.mass[i] * x;
    sv += f.b.mass[i] * v;
    sm += f.b.mass[i];
  }
  EXPECT_NEAR(sx / sm, 0, 1e-15L);
  EXPECT_NEAR(sv / sm, 0, 1e-18L);
  // The shift applied to the Earth already carries the Moon; shifting its geocentric position too
  // would count it twice.
  EXPECT_EQ(f.b.x[4], static_cast<Real>(0.384));  // the Moon stays geocentric
}

TEST(Collisions, RemoveBodyMovesTheLastBodyAndItsIndex) {
  Fixture f;
  f.Planets();
  // Put the Earth last: removing slot 1 moves the Earth there.
  f.b.bodyCount = 3;
  f.b.majorCount = 3;
  f.b.moonIndex = f.b.bodyCapacity;
  int movedTo = -1, movedFrom = -1;
  // The gap is filled from the last slot, so body order is not kept. The callback reports the
  // move, and earthIndex must follow it from 3 to 1.
  RemoveBody(f.b, 1, [&](int to, int from) { movedTo = to, movedFrom = from; });
  EXPECT_EQ(f.b.bodyCount, 2);
  EXPECT_EQ(f.b.majorCount, 2);
  EXPECT_EQ(f.b.earthIndex, 1);
  EXPECT_EQ(f.b.name[1], "Earth");
  EXPECT_EQ(movedTo, 1);
  EXPECT_EQ(movedFrom, 3);
}

// Every per-body field, named here on its own (not through the body set's
// list), filled with a value distinct for each slot and field.
struct FieldProbe {
  static Real Value(int slot, int field) { return 1000 * slot + field + 0.25L; }
  static void Fill(BodySet& b, int slot) {
    int f = 0;
    for (auto* v : {&b.x, &b.y, &b.z, &b.vx, &b.vy, &b.vz, &b.mass, &b.scaledGM, &b.ax, &b.ay, &b.az})
      (*v)[slot] = Value(slot, f++);
    for (auto* v : {&b.radius, &b.solarTermCorrection, &b.solarTermCorrectionBase, &b.ngA1,
                    &b.ngA2, &b.ngA3, &b.magnitudeParameter, &b.fileMass, &b.ngScale})
      (*v)[slot] = static_cast<double>(Value(slot, f++));
    for (auto* v : {&b.nonGravFlag, &b.bodyNumber, &b.bodyFlag, &b.radiusFlag})
      (*v)[slot] = static_cast<int>(Value(slot, f++));
    b.name[slot] = "Body" + std::to_string(slot);
    if (slot < kPerturberSlots) b.perturberExcluded[slot] = slot % 2 ? -1 : 0;
  }
  // The fields of `slot` hold what Fill gave slot `from`; lists the ones that do not.
  static std::string Mismatches(const BodySet& b, int slot, int from) {
    std::string bad;
    int f = 0;
    auto check = [&](const char* name, bool same) {
      if (!same) bad += std::string(name) + " ";
      ++f;
    };
    const std::pair<const char*, const std::vector<Real>*> reals[] = {
        {"x", &b.x},   {"y", &b.y},     {"z", &b.z},         {"vx", &b.vx},
        {"vy", &b.vy}, {"vz", &b.vz},   {"mass", &b.mass},   {"scaledGM", &b.scaledGM},
        {"ax", &b.ax}, {"ay", &b.ay},   {"az", &b.az}};
    for (const auto& [name, v] : reals) check(name, (*v)[slot] == Value(from, f));
    const std::pair<const char*, const std::vector<double>*> doubles[] = {
        {"radius", &b.radius}, {"solarTermCorrection", &b.solarTermCorrection},
        {"solarTermCorrectionBase", &b.solarTermCorrectionBase}, {"ngA1", &b.ngA1},
        {"ngA2", &b.ngA2}, {"ngA3", &b.ngA3}, {"magnitudeParameter", &b.magnitudeParameter},
        {"fileMass", &b.fileMass}, {"ngScale", &b.ngScale}};
    for (const auto& [name, v] : doubles)
      check(name, (*v)[slot] == static_cast<double>(Value(from, f)));
    const std::pair<const char*, const std::vector<int>*> ints[] = {
        {"nonGravFlag", &b.nonGravFlag}, {"bodyNumber", &b.bodyNumber},
        {"bodyFlag", &b.bodyFlag}, {"radiusFlag", &b.radiusFlag}};
    for (const auto& [name, v] : ints) check(name, (*v)[slot] == static_cast<int>(Value(from, f)));
    check("name", b.name[slot] == "Body" + std::to_string(from));
    return bad;
  }
};

TEST(Collisions, RemoveBodyMovesEveryPerBodyField) {
  BodySet b;
  b.Allocate(40);
  b.majorCount = 4;
  b.earthIndex = 3;
  b.moonIndex = 4;
  b.bodyCount = 35;
  for (int i = 0; i <= b.bodyCount; ++i) FieldProbe::Fill(b, i);
  // A comet (its radius mark) with a non-gravitational scale as the last body.
  std::vector<std::pair<int, int>> moves;
  RemoveBody(b, 7, [&](int to, int from) { moves.push_back({to, from}); });
  EXPECT_EQ(FieldProbe::Mismatches(b, 7, 35), "");
  EXPECT_EQ(b.perturberExcluded[7], 0);  // a body beyond the switches attracts
  EXPECT_EQ(b.bodyCount, 34);
  EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{7, 35}}));
  // Within the switches the switch moves with the body.
  b.bodyCount = 9;
  RemoveBody(b, 6, {});
  EXPECT_EQ(FieldProbe::Mismatches(b, 6, 9), "");
  EXPECT_EQ(b.perturberExcluded[6], -1);
  // The other slots are untouched.
  for (int i : {0, 1, 5, 8}) EXPECT_EQ(FieldProbe::Mismatches(b, i, i), "") << i;
}

TEST(Collisions, TheBodySetListsEveryPerBodyArray) {
  // The one list allocation and moving work from covers every array of the
  // record: the record is its indices, the arrays and the perturber switches.
  BodySet b;
  size_t arrays = 0;
  b.ForEachBodyArray([&](auto& v) { arrays += sizeof v; });
  const size_t held = offsetof(BodySet, x) + arrays + sizeof b.perturberExcluded;
  const size_t padded = (held + alignof(BodySet) - 1) / alignof(BodySet) * alignof(BodySet);
  EXPECT_EQ(sizeof(BodySet), padded) << "a per-body array is missing from ForEachBodyArray";
  b.Allocate(12);
  b.ForEachBodyArray([](auto& v) { EXPECT_EQ(v.size(), 14u); });
}

TEST(Collisions, LogsStartWithTheirHeaders) {
  Fixture f;
  StartCollisionLogs(f.e);
  EXPECT_EQ(f.logs.entries, (std::vector<Entry>{{RunLog::kCollisions, true, kCollisionLogHeader},
                                                {RunLog::kEjections, true, kEjectionLogHeader}}));
}

// Without a sink the engine keeps no log: an engine in a test or a benchmark
// leaves no file in the folder it runs in (here the build directory).
TEST(Collisions, WithoutASinkNothingIsWritten) {
  const char* names[] = {"COLLIS.LOG", "EJECTED.LOG", "EJECTED.DAT", "ENERMOM.LOG"};
  for (const char* name : names) ASSERT_FALSE(std::filesystem::exists(name)) << name << " was there before";
  Fixture f;
  f.e.logs = {};
  f.Planets();
  f.Add("Ast3", 58.001L, 4, 0, 0.0001);  // inside Mercury's reach
  f.Add("Escaper", 5000, 10, 0, 0.001);  // unbound
  StartCollisionLogs(f.e);
  StartEnergyMomentumLog(f.e);
  std::vector<int> marks;
  EXPECT_TRUE(TrapCollisions(f.e, 100, marks));
  EXPECT_EQ(marks[5], kMarkAbsorbed);
  EXPECT_EQ(marks[6], kMarkEjected);
  AppendEnergyMomentum(f.e, 100);
  for (const char* name : names) EXPECT_FALSE(std::filesystem::exists(name)) << name;
  EXPECT_TRUE(f.logs.entries.empty());
}

TEST(Collisions, ManyBodiesSameEventsOnAnyThreadCount) {
  // 1200 minor bodies: the scan runs in ranges on the pool, and the serial
  // scan takes over when something touches. The same marks, merges and log
  // lines whatever the thread count, with and without contacts.
  for (bool contact : {false, true}) {
    std::vector<int> refMarks;
    std::vector<Real> refState;
    std::vector<Entry> refLogs;
    for (int threads : {1, 2, 7, 15}) {
      Fixture f(1300, threads);
      f.Planets();
      f.o.minorBodiesAttract = true;
      for (int k = 0; k < 1200; ++k) f.Add("Belt", 200 + 0.01L * k, 2, 1e-6L, 0.0001);
      // The farthest body, unbound: ejected.
      f.b.x[900] = 5000;
      f.b.vy[900] = 100;
      if (contact) {
        f.b.x[300] = 108.002L;  // touching Venus
        f.b.x[1000] = 58.0001L;  // touching Mercury
      }
      std::vector<int> marks;
      EXPECT_TRUE(TrapCollisions(f.e, 50, marks));
      EXPECT_EQ(marks[900], kMarkEjected);
      if (contact) {
        EXPECT_EQ(marks[300], kMarkAbsorbed);
        EXPECT_EQ(marks[1000], kMarkAbsorbed);
      }
      std::vector<Real> state;
      for (auto* v : {&f.b.x, &f.b.y, &f.b.vy, &f.b.mass})
        state.insert(state.end(), v->begin(), v->begin() + f.b.bodyCount + 1);
      marks.resize(f.b.bodyCount + 1);
      if (threads == 1) {
        refMarks = marks;
        refState = state;
        refLogs = f.logs.entries;
        // Mercury's contact is found before Venus's: the scan goes by the first body.
        const Lines collisions = contact ? Lines{CollisionRecord(50, 1, 1000, "Mercury", "Belt"),
                                                 CollisionRecord(50, 2, 300, "Venus", "Belt")}
                                         : Lines{};
        EXPECT_EQ(f.logs.Records(RunLog::kCollisions), collisions);
        EXPECT_EQ(f.logs.Records(RunLog::kEjections), Lines{EjectionRecord(50, 900, "Belt")});
      } else {
        EXPECT_EQ(marks, refMarks) << threads << " threads";
        EXPECT_TRUE(state == refState) << threads << " threads";
        EXPECT_EQ(f.logs.entries, refLogs) << threads << " threads";
      }
    }
  }
}
