// The autosave pair FINSTAT.SLF / FINSTAT.BIN carries one stamp in both
// files: a pair of two different saves (a kill between the two renames
// leaves exactly that) is recognised, the text file is used alone and the
// reader says so; pairs of older writers without stamps still load. And the
// damage a crafted or broken state file can hold: non-finite 80-bit values,
// absurd masses, radii, positions, speeds, epochs and steps are refused
// with "Error in ReadFile" like any other bad entry, and a state that went
// non-finite is never written over a good one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/body_set.h"
#include "core/session_state.h"
#include "files/saved_state.h"
#include "scratch_files.h"

namespace fs = std::filesystem;
using namespace travo;
using namespace travo::files;

namespace {

constexpr int kCapacity = 50;

class FinstatPair : public ::testing::Test {
 protected:
  void SetUp() override {
    s.dataSetKind = 3;
    s.bodyCapacity = kCapacity;
    s.stepSize = 2;
    s.nominalStep = 2;
    s.direction = 1;
    s.majorCount = b.majorCount = 3;
    s.earthIndex = b.earthIndex = 2;
    s.moonIndex = b.moonIndex = 3;
    b.Allocate(kCapacity);
    b.bodyCount = 3;
    const char* names[] = {"SUN", "VENUS", "EARTH", "MOON"};
    for (int i = 0; i <= 3; ++i) {
      b.name[i] = names[i];
      b.mass[i] = i == 0 ? 1989100.0L : 4.8L / i;
      // Values no 17-digit text holds exactly: only the binary file has them.
      b.x[i] = 50 * i + 1.0L / (i + 3), b.y[i] = -2.0L / 7 * i, b.z[i] = 0.1L * i;
      b.vx[i] = 1e-3L / (i + 3), b.vy[i] = 2e-3L / (i + 5), b.vz[i] = 0;
    }
  }
  std::string Path(const std::string& n) const { return (dir.path / n).string(); }
  WriteContext Context() const {
    WriteContext w;
    w.state = &s;
    w.bodies = &b;
    w.directory = dir.str();
    return w;
  }
  ReadFileResult Resume(BodySet& into) {
    SessionState r = s;
    r.fullStateFile = kOn;
    into.Allocate(kCapacity);
    std::vector<int> colours;
    return ReadFile(r, into, Path("FINSTAT.SLF"), colours);
  }
  std::string Save(double epoch) {
    Autosave a;
    const WriteFileResult w = WriteAutosave(Context(), a, epoch);
    EXPECT_TRUE(w.ok) << w.message;
    return scratch::ReadWholeFile(dir.path / "FINSTAT.BIN");
  }

  scratch::TempDir dir{"travo-fp"};
  SessionState s;
  BodySet b;
};

// Sun-relative 80-bit position the autosave writes for body i.
Real SavedX(const BodySet& b, int i) { return i == 3 ? b.x[3] : b.x[i] - b.x[0]; }

TEST_F(FinstatPair, APairOfOneSaveUsesTheBinaryValues) {
  Save(1000);
  const std::string text = scratch::ReadWholeFile(dir.path / "FINSTAT.SLF");
  // The stamp follows an end marker counting all four bodies.
  EXPECT_NE(text.find("\n-4 "), std::string::npos) << text;
  BodySet r;
  const ReadFileResult res = Resume(r);
  ASSERT_TRUE(res.ok) << res.message;
  EXPECT_TRUE(res.warning.empty()) << res.warning;
  EXPECT_EQ(res.count, 4);
  EXPECT_EQ(r.bodyCount, 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(r.x[i], SavedX(b, i)) << i;
}

TEST_F(FinstatPair, ABinaryOfAnotherSaveIsRefusedWithAMessage) {
  // The BIN of a later save next to the SLF of this one: what a kill between
  // the two renames leaves (the BIN is renamed first).
  Save(1000);
  const std::string slf = scratch::ReadWholeFile(dir.path / "FINSTAT.SLF");
  b.x[1] += 1e-12L;  // a later state, within the reader's value tolerance
  const std::string laterBin = Save(1000.5);
  scratch::WriteWholeFile(dir.path / "FINSTAT.SLF", slf);
  ASSERT_EQ(scratch::ReadWholeFile(dir.path / "FINSTAT.BIN"), laterBin);

  SessionState r = s;
  r.fullStateFile = kOn;
  BodySet into;
  into.Allocate(kCapacity);
  std::vector<int> colours;
  const ReadFileResult res = ReadFile(r, into, Path("FINSTAT.SLF"), colours);
  ASSERT_TRUE(res.ok) << res.message;
  EXPECT_TRUE(res.binaryMismatch);
  EXPECT_EQ(res.warning, kFinstatMismatchText);
  // The text's 17 digits, not the other save's 80 bits.
  EXPECT_NE(into.x[1], SavedX(b, 1));
  EXPECT_NEAR(static_cast<double>(into.x[1]), static_cast<double>(SavedX(b, 1)), 1e-9);
}

TEST_F(FinstatPair, AStampedTextWithAnUnstampedBinaryIsNotAPair) {
  const std::string bin = Save(1000);
  // An older writer's binary: the records without the trailer.
  scratch::WriteWholeFile(dir.path / "FINSTAT.BIN", bin.substr(0, bin.size() - 16));
  BodySet r;
  const ReadFileResult res = Resume(r);
  ASSERT_TRUE(res.ok);
  EXPECT_TRUE(res.binaryMismatch);
  EXPECT_NE(r.x[1], SavedX(b, 1));
}

TEST_F(FinstatPair, AnOlderPairWithoutStampsStillLoads) {
  const std::string bin = Save(1000);
  std::string slf = scratch::ReadWholeFile(dir.path / "FINSTAT.SLF");
  slf.erase(slf.rfind("-4 "));  // the stamp line
  scratch::WriteWholeFile(dir.path / "FINSTAT.SLF", slf);
  scratch::WriteWholeFile(dir.path / "FINSTAT.BIN", bin.substr(0, bin.size() - 16));
  BodySet r;
  const ReadFileResult res = Resume(r);
  ASSERT_TRUE(res.ok) << res.message;
  EXPECT_TRUE(res.warning.empty());
  EXPECT_EQ(res.count, 4);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(r.x[i], SavedX(b, i)) << i;
}

TEST_F(FinstatPair, NonFiniteBinaryValuesAreNeverLoaded) {
  std::string bin = Save(1000);
  const Real nan = std::numeric_limits<Real>::quiet_NaN();
  std::memcpy(&bin[60 * 1], &nan, 10);  // Venus' X
  scratch::WriteWholeFile(dir.path / "FINSTAT.BIN", bin);
  BodySet r;
  const ReadFileResult res = Resume(r);
  ASSERT_TRUE(res.ok);
  EXPECT_TRUE(res.binaryMismatch);
  for (int i = 0; i <= 3; ++i) EXPECT_TRUE(std::isfinite(r.x[i])) << i;
}

TEST_F(FinstatPair, ANonFiniteStateIsNeverWritten) {
  Save(1000);
  const std::string slf = scratch::ReadWholeFile(dir.path / "FINSTAT.SLF");
  const std::string bin = scratch::ReadWholeFile(dir.path / "FINSTAT.BIN");
  scratch::WriteWholeFile(dir.path / "FINAL.SLF", "the last good state\n");
  b.vy[2] = std::numeric_limits<Real>::infinity();
  Autosave a;
  const WriteFileResult w = WriteAutosave(Context(), a, 1001);
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.message, "Error is in WriteFile 6");
  EXPECT_EQ(scratch::ReadWholeFile(dir.path / "FINSTAT.SLF"), slf);
  EXPECT_EQ(scratch::ReadWholeFile(dir.path / "FINSTAT.BIN"), bin);

  StateCopies c;
  c.Resize(4);
  c.x[2] = std::nan("");
  const WriteFileResult f = WriteFinalFiles(Context(), 3, 1001, 2, c);
  EXPECT_FALSE(f.ok);
  EXPECT_EQ(f.message, "Error is in WriteFile 6");
  EXPECT_EQ(scratch::ReadWholeFile(dir.path / "FINAL.SLF"), "the last good state\n");
  EXPECT_FALSE(fs::exists(dir.path / "FINAL.ELE"));
}

// Entries a reader must refuse: the good first body is kept, the bad one
// and everything after it are not, and the message is the reader's.
TEST(StateFileDamage, AbsurdValuesAreRefusedLikeBadNumbers) {
  struct Case {
    const char* what;
    std::string epoch, step, second;  // the second body's two lines
    int kept;                          // complete entries read
  };
  const std::string good = "1e-6 0.001 0 0  BODYB\n1 2 3\n0.1 0.2 0.3\n";
  const Case cases[] = {
      {"a sound file", "2451545.0", "1", good, 2},
      {"a mass of 10^40 kg", "2451545.0", "1", "1e16 0.001 0 0  BODYB\n1 2 3\n0.1 0.2 0.3\n", 1},
      {"a mass beyond the double range", "2451545.0", "1",
       "1e400 0.001 0 0  BODYB\n1 2 3\n0.1 0.2 0.3\n", 1},
      {"a radius of 10^9 Gm", "2451545.0", "1", "1e-6 1e9 0 0  BODYB\n1 2 3\n0.1 0.2 0.3\n", 1},
      {"a position 10^12 Gm out", "2451545.0", "1", "1e-6 0.001 0 0  BODYB\n1e12 2 3\n0.1 0.2 0.3\n", 1},
      {"faster than light", "2451545.0", "1", "1e-6 0.001 0 0  BODYB\n1 2 3\n4e5 0.2 0.3\n", 1},
      {"a position of nan", "2451545.0", "1", "1e-6 0.001 0 0  BODYB\nnan 2 3\n0.1 0.2 0.3\n", 1},
      {"a velocity of inf", "2451545.0", "1", "1e-6 0.001 0 0  BODYB\n1 2 3\n0.1 -inf 0.3\n", 1},
      {"an epoch of 10^300", "-1e300", "1", good, 0},
      {"a step of 10^20 days", "2451545.0", "1e20", good, 0},
  };
  for (const Case& c : cases) {
    scratch::TempDir dir("travo-fd");
    const std::string path = (dir.path / "CRAFTED.SLF").string();
    scratch::WriteWholeFile(path, c.epoch + "\n" + c.step + "\n" +
                                      "1989100 0.7 0 0  SUN\n0 0 0\n0 0 0\n" + c.second);
    SessionState s;
    s.dataSetKind = 3;
    s.bodyCapacity = kCapacity;
    s.fullStateFile = kOn;
    BodySet b;
    b.Allocate(kCapacity);
    std::vector<int> colours;
    const ReadFileResult r = ReadFile(s, b, path, colours);
    EXPECT_EQ(r.count, c.kept) << c.what;
    if (c.kept == 2) {
      EXPECT_TRUE(r.ok) << c.what << ": " << r.message;
      continue;
    }
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.message.rfind("Error in ReadFile ", 0), 0u) << c.what << ": " << r.message;
    EXPECT_TRUE(r.errorNumber == 6 || r.errorNumber == 13) << c.what << ": " << r.errorNumber;
    for (int i = 0; i < c.kept; ++i)
      for (Real v : {b.x[i], b.vx[i], b.mass[i]}) EXPECT_TRUE(std::isfinite(v)) << c.what;
  }
}

}  // namespace
