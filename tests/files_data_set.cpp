// The planetary data-set loader on small hand-made data sets: record choice,
// the Moon rule, the component encoding, the tidal rule, the year range and
// the errors of missing or short files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/body_set.h"
#include "core/data_set_kinds.h"
#include "core/errors.h"
#include "core/session_state.h"
#include "files/data_set.h"
#include "files/free_format.h"

namespace fs = std::filesystem;
using travo::BodySet;
using travo::Flag;
using travo::RunError;
using travo::SessionState;
using namespace travo::files;

namespace {

// One stored number: a signed whole part and an unsigned count of 2^-32 parts that is added to it,
// also when the whole part is negative. So {-1, 0xC0000000} is -1 + 0.75 = -0.25.
struct Component {
  int16_t w;
  uint32_t f;
};

// Writes the low byte first, whatever the host's own byte order: -20 is 0xFFEC and goes out as EC
// FF.
void Put16(std::string& s, int16_t v) {
  s.push_back(static_cast<char>(v & 0xff));
  s.push_back(static_cast<char>((static_cast<uint16_t>(v) >> 8) & 0xff));
}
// Low byte first again. Negative epochs arrive converted to unsigned, which keeps their
// two's-complement bits: -10 becomes F6 FF FF FF.
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// A data set on disk: n bodies, the given epochs; body j of record r has
// X = 1000 r + j (w), the other components small distinct integers.
class DataSetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so two tests of this fixture do not share files.
    dir = fs::temp_directory_path() /
          ("travo_ds_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was stopped before TearDown may have left files here, and the missing-file checks
    // need an empty start.
    fs::remove_all(dir);
    fs::create_directories(dir / "BIN");
    fs::create_directories(dir / "ASC");
    s.binDir = (dir / "BIN").string() + "/";
    s.ascDir = (dir / "ASC").string() + "/";
    bodies.Allocate(40);
  }
  void TearDown() override { fs::remove_all(dir); }

  void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
  }

  // State file with component (w, f) = blocks(r, j, c).
  template <typename F>
  void WriteState(int kind, int n, const std::vector<int32_t>& epochs, F component,
                  size_t chopBytes = 0) {
    // The layout is a 2-byte body count, then for each record a 4-byte epoch and six 6-byte
    // components per body. With 9 bodies a record takes 4 + 9 * 36 = 328 bytes.
    std::string bin;
    Put16(bin, static_cast<int16_t>(n));
    for (size_t r = 0; r < epochs.size(); ++r) {
      Put32(bin, static_cast<uint32_t>(epochs[r]));
      for (int j = 1; j <= n; ++j)
        for (int c = 0; c < 6; ++c) {
          const Component k = component(static_cast<int>(r), j, c);
          Put16(bin, k.w);
          Put32(bin, k.f);
        }
    }
    // Cuts the tail to imitate an incomplete file. chopBytes must not exceed the size, since the
    // unsigned subtraction would wrap round to a huge length.
    bin.resize(bin.size() - chopBytes);
    WriteFile(dir / "BIN" / DataSetFileNames(kind).stateFile, bin);
  }
  void WriteState(int kind, int n, const std::vector<int32_t>& epochs) {
    WriteState(kind, n, epochs, [](int r, int j, int c) {
      // Only X depends on the record, so X is what shows which record was loaded. The cast to 16
      // bits limits r to about 32 before 1000 r + j overflows.
      return Component{static_cast<int16_t>(c == 0 ? 1000 * r + j : 10 * c + j), 0};
    });
  }

  // Parameter file: scales 1; body j has mass 100 + j, magnitude -j * 100, name "Body<j>".
  void WriteParameters(int kind, int n, double scalePosition = 1, double scaleVelocity = 1) {
    // The Sun comes first, with a shorter number line than the bodies have. Its lines end in a
    // bare newline and the bodies' in CR LF, so a load has to cope with both.
    std::string t = "1989100.5, 0.696, 0\nSun      source line beyond nine characters\n";
    for (int j = 1; j <= n; ++j) {
      // std::to_string keeps six decimals of a double, so a scale passed in must be exact within
      // them, as 0, 1, 4 and 8 are.
      t += std::to_string(100 + j) + ", 0.00" + std::to_string(j) + ", -1.5e-8, " +
           std::to_string(-100 * j) + ", " + std::to_string(scalePosition) + ", " +
           std::to_string(scaleVelocity) + "\r\n";
      t += "Body" + std::to_string(j) + "\r\n";
    }
    WriteFile(dir / "ASC" / DataSetFileNames(kind).parameterFile, t);
  }
  void WriteColours(int kind, int n) {
    std::string t;
    // One line more than there are bodies, because index 0 is the Sun. The 300 is deliberately
    // above the 255 a colour component can hold.
    for (int i = 0; i <= n; ++i) t += std::to_string(i) + ", 2, 300\n";
    WriteFile(dir / "ASC" / DataSetFileNames(kind).colourFile, t);
  }
  void WriteAll(int kind, int n, const std::vector<int32_t>& epochs) {
    WriteState(kind, n, epochs);
    WriteParameters(kind, n);
    WriteColours(kind, n);
  }

  // Scans first, because the load chooses its record from the scanned epochs. `epoch` goes in as
  // the target and comes back as the epoch of the record taken, so callers must set it again
  // before each load. Errors of either step reach the caller.
  DataSetLoad Load(int kind, double& epoch, bool& startAtRecord) {
    const DataSetScan scan = ScanDataSet(s, kind);
    return LoadDataSet(s, kind, epoch, scan.epochs, bodies, colours, startAtRecord);
  }

  fs::path dir;
  SessionState s;
  BodySet bodies;
  std::vector<int> colours;
};

}  // namespace

// Each named kind is the one whose files hold that ephemeris, and the two
// rules the session takes from a kind (DE421 constants, no separate Moon).
TEST(DataSetKinds, NamesMatchTheirFilesAndRules) {
  const struct {
    int kind;
    const char* stateFile;
    bool de421, planetsOnly;
  } cases[] = {
      {travo::kDataSetDe421, "PL421F.BIN", true, false},
      {travo::kDataSetDe421PlanetsOnly, "PL421O.BIN", true, true},
      {travo::kDataSetDe406, "PL406FN.BIN", false, false},
      {travo::kDataSetDe406PlanetsOnly, "PL406ON.BIN", false, true},
      {travo::kDataSetDe406Short, "PL406SHF.BIN", false, false},
      {travo::kDataSetSatellite, "PLXSH.BIN", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DataSetFileNames(c.kind).stateFile, c.stateFile) << c.kind;
    EXPECT_EQ(travo::IsDe421Kind(c.kind), c.de421) << c.kind;
    EXPECT_EQ(travo::IsPlanetsOnlyKind(c.kind), c.planetsOnly) << c.kind;
  }
  // Kinds are numbered from 1 and the satellite set is the last, so its number is also the count
  // of kinds. A kind added behind it has to change this check.
  EXPECT_EQ(travo::kDataSetSatellite, kDataSetKinds);
  EXPECT_FALSE(travo::IsDe421Kind(0));  // none loaded
  EXPECT_FALSE(travo::IsPlanetsOnlyKind(0));
}

TEST(FreeFormat, NumbersAndNameLines) {
  // Reading 3e2 must also consume the line end after it, or the next ReadLine would return an
  // empty string. The name line keeps its comma, and the last line needs no newline. Once the text
  // is used up, a further read throws instead of returning 0.
  FreeFormatReader r("1.5, -2 ,3e2\nName line, with comma\r\n  7,,8\nlast");
  EXPECT_EQ(r.ReadNumber(), 1.5);
  EXPECT_EQ(r.ReadNumber(), -2);
  EXPECT_EQ(r.ReadNumber(), 300);
  EXPECT_EQ(r.ReadLine(), "Name line, with comma");
  EXPECT_EQ(r.ReadNumber(), 7);
  EXPECT_EQ(r.ReadNumber(), 0);  // empty field between two commas
  EXPECT_EQ(r.ReadNumber(), 8);
  EXPECT_EQ(r.ReadLine(), "last");
  EXPECT_THROW(r.ReadNumber(), RunError);
}

TEST(DataSetRecordChoice, Table) {
  const std::vector<int32_t> epochs = {-20, -10, 0, 10, 20};
  struct Case {
    double target;
    int record;
  } cases[] = {
      {10, 3},      // equal to a record
      {5, 2},       // midway: the earlier record
      {-15, 0},     // midway at the start
      {6, 3},       // nearer to the later record
      {-1e6, 0},    // before the first record
      {1e6, 4},     // after the last
      {-0.5, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseDataSetRecord(epochs, c.target), c.record) << c.target;
  // With no records there is no index to return, and -1 says so; a caller must test for it before
  // indexing.
  EXPECT_EQ(ChooseDataSetRecord({}, 0), -1);
}

TEST_F(DataSetFixture, TargetsAndRemainingIntervals) {
  WriteAll(2, 9, {-20, -10, 0, 10, 20});
  struct Case {
    double target;
    int32_t epoch;      // E of the record taken
    double remaining;   // target - E
  } cases[] = {
      {10, 10, 0}, {5, 0, 5}, {15, 10, 5}, {-1000, -20, -980}, {1000.25, 20, 980.25}, {-4.5, 0, -4.5},
  };
  for (const Case& c : cases) {
    double epoch = c.target;
    bool startAtRecord = false;
    const DataSetLoad load = Load(2, epoch, startAtRecord);
    EXPECT_EQ(load.bodyCount, 9);
    EXPECT_EQ(epoch, c.epoch) << c.target;
    EXPECT_DOUBLE_EQ(load.remainingInterval, c.remaining) << c.target;
    // X of body j is 1000 r + j for record r.
    const int r = (c.epoch + 20) / 10;
    // Checks that the state itself came from the chosen record, not just the epoch: for epoch 10,
    // r = (10 + 20) / 10 = 3 and X of body 5 is 3005.
    EXPECT_EQ(bodies.x[5], 1000 * r + 5) << c.target;
  }
}

TEST_F(DataSetFixture, StartAtRecordGivesNoInterval) {
  WriteAll(2, 9, {0, 10});
  // The nearest record to 7 is 10, which would normally leave an interval of -3. The flag drops
  // that interval, and the load clears it, so it acts for one load only.
  double epoch = 7;
  bool startAtRecord = true;
  const DataSetLoad load = Load(2, epoch, startAtRecord);
  EXPECT_EQ(epoch, 10);
  EXPECT_EQ(load.remainingInterval, 0);
  EXPECT_FALSE(startAtRecord);
}

TEST_F(DataSetFixture, UserTidalValueForcesTheRecordAtZero) {
  struct Case {
    std::vector<int32_t> epochs;
    int32_t taken;
  } cases[] = {
      {{-20, -10, 0, 10, 20}, 0},
      {{100, 200, 300}, 100},   // no E = 0: the record nearest to it
      {{-300, -200, -100}, -100},
  };
  for (const Case& c : cases) {
    WriteAll(2, 9, c.epochs);
    // A nonzero deviation makes the load choose the record for epoch 0 instead of the target. The
    // target 250 alone would take 20 from the first list; here 0 is taken and the whole 250 days
    // remain to be integrated.
    s.lunarTidalDeviation = 0.01;
    double epoch = 250;
    bool startAtRecord = false;
    const DataSetLoad load = Load(2, epoch, startAtRecord);
    EXPECT_EQ(epoch, c.taken);
    EXPECT_DOUBLE_EQ(load.remainingInterval, 250.0 - c.taken);
  }
}

TEST_F(DataSetFixture, MoonRuleOfTheFullSets) {
  for (int kind : {1, 3}) {
    WriteAll(kind, 13, {0});
    double epoch = 0;
    bool startAtRecord = false;
    Load(kind, epoch, startAtRecord);
    // File positions 1..9 -> indices 1..9, 10..12 -> 11..13, 13 (the Moon) -> 10.
    const int expectIndexOfPosition[14] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 10};
    for (int j = 1; j <= 13; ++j) {
      const int i = expectIndexOfPosition[j];
      EXPECT_EQ(DataSetBodyIndex(kind, j, 13), i);
      EXPECT_EQ(bodies.x[i], j) << "kind " << kind << " position " << j;
      EXPECT_EQ(bodies.mass[i], 100 + j);
      // Names are padded with blanks to nine characters: "Body1" gets 9 - 4 - 1 = 4 and "Body13"
      // gets 3.
      EXPECT_EQ(bodies.name[i], ("Body" + std::to_string(j)).append(9 - 4 - std::to_string(j).size(), ' '));
      // The file holds the magnitude in hundredths, so -100 j is loaded as -j.
      EXPECT_DOUBLE_EQ(bodies.magnitudeParameter[i], -j);
    }
  }
}

TEST_F(DataSetFixture, OtherKindsKeepFileOrderAndSetTheMoonIndex) {
  struct Case {
    int kind, n, moonIndex;
  } cases[] = {{2, 9, 10}, {4, 9, 10}, {5, 9, 9}, {6, 6, 6}};
  for (const Case& c : cases) {
    // The session and the body set each hold a Moon index, and the two must agree after a load.
    // Both are reset so that no case inherits the value of the one before. Kinds 5 and 6 lower it
    // to their last body, while 2 and 4 end with 10, one past their nine bodies.
    s.moonIndex = bodies.moonIndex = 10;
    WriteAll(c.kind, c.n, {0});
    double epoch = 0;
    bool startAtRecord = false;
    Load(c.kind, epoch, startAtRecord);
    for (int j = 1; j <= c.n; ++j) EXPECT_EQ(bodies.x[j], j) << "kind " << c.kind;
    EXPECT_EQ(s.moonIndex, c.moonIndex) << "kind " << c.kind;
    EXPECT_EQ(bodies.moonIndex, c.moonIndex) << "kind " << c.kind;
  }
}

TEST_F(DataSetFixture, SunParametersNamesAndColours) {
  WriteAll(6, 6, {0});
  // Stale values are planted in the Sun's position and in two flags, to show that a load resets
  // them and does not only fill in what the files contain.
  bodies.x[0] = 5;
  bodies.bodyFlag[0] = bodies.bodyFlag[3] = -1;
  double epoch = 0;
  bool startAtRecord = false;
  Load(6, epoch, startAtRecord);
  EXPECT_EQ(bodies.mass[0], 1989100.5L);
  EXPECT_DOUBLE_EQ(bodies.radius[0], 0.696);
  // The name is the first nine characters of the line, here "Sun" and six blanks; the text behind
  // them is dropped.
  EXPECT_EQ(bodies.name[0], "Sun      ");
  EXPECT_EQ(bodies.x[0], 0);
  EXPECT_EQ(bodies.bodyFlag[0], 0);
  EXPECT_EQ(bodies.bodyFlag[3], 0);
  EXPECT_DOUBLE_EQ(bodies.solarTermCorrection[2], -1.5e-8);
  // Stops the test here if the list is too short, since the loop below indexes up to 6.
  ASSERT_GE(colours.size(), 7u);
  // "i, 2, 300": the blue component is clamped to 255.
  for (int i = 0; i <= 6; ++i) EXPECT_EQ(colours[static_cast<size_t>(i)], i + 256 * 2 + 65536 * 255);
}

TEST_F(DataSetFixture, ComponentEncoding) {
  struct Case {
    Component c;
    double scale;
    long double value;
  } cases[] = {
      {{5, 0}, 1, 5},
      {{5, 0x80000000u}, 1, 5.5L},           // top bit set: still a fraction, not negative
      {{-1, 0xC0000000u}, 1, -0.25L},
      {{-32768, 0}, 4, -8192},
      {{32767, 0xFFFFFFFFu}, 1, 32767 + 4294967295.0L / 4294967296.0L},
      {{3, 0x40000000u}, 8, 3.25L / 8},
  };
  for (const Case& c : cases) {
    WriteState(2, 9, {0}, [&](int, int, int) { return c.c; });
    WriteParameters(2, 9, c.scale, c.scale);
    WriteColours(2, 9);
    double epoch = 0;
    bool startAtRecord = false;
    Load(2, epoch, startAtRecord);
    // The first component of the first body and the last of the last body are the two ends of a
    // record. Together they also cover both scales, position and velocity, which divide the stored
    // number: -32768 / 4 = -8192. The comparison is exact, not within a tolerance.
    EXPECT_EQ(bodies.x[1], c.value) << c.c.w << " " << c.c.f;
    EXPECT_EQ(bodies.vz[9], c.value) << c.c.w << " " << c.c.f;
  }
}

TEST_F(DataSetFixture, YearRange) {
  struct Case {
    std::vector<int32_t> epochs;
    int first, last;
  } cases[] = {
      {{-36525, 0, 36525}, 1886, 2114},   // 1900.0 .. 2100.0
      {{36525, -36525}, 1886, 2114},      // not in order: smallest and largest
      {{-1, 1}, 1985, 2014},
      {{0}, 1986, 2014},
      {{-2556750, 1095750}, -5014, 5014},
  };
  for (const Case& c : cases) {
    // The state file alone is enough for a scan. The years are 2000 + E / 365.25 with the fraction
    // dropped, widened by 14 at each end: E = -1 gives 1999.997, so 1999 - 14 = 1985, and E = 1
    // gives 2000 + 14 = 2014.
    WriteState(4, 9, c.epochs);
    const DataSetScan scan = ScanDataSet(s, 4);
    EXPECT_EQ(scan.recordCount, static_cast<int>(c.epochs.size()));
    EXPECT_EQ(scan.epochs, c.epochs);
    EXPECT_EQ(scan.firstYear, c.first);
    EXPECT_EQ(scan.lastYear, c.last);
  }
}

TEST_F(DataSetFixture, PartialLastRecordIsNotCounted) {
  // Three records make 2 + 3 * 328 = 986 bytes. Without the last 5 only two whole records fit, and
  // the third is left out of the count without an error.
  WriteState(2, 9, {0, 10, 20}, [](int, int j, int) { return Component{static_cast<int16_t>(j), 0}; },
             5);
  EXPECT_EQ(ScanDataSet(s, 2).recordCount, 2);
}

TEST_F(DataSetFixture, MissingAndShortFilesAreRunErrors) {
  // Returns the number of the RunError a load raises, or 0 when it succeeds; an exception of
  // another type is not caught here. The checks below build on each other, each adding or
  // replacing one file, so their order matters.
  auto errorOf = [&](int kind) {
    try {
      double epoch = 0;
      bool startAtRecord = false;
      Load(kind, epoch, startAtRecord);
    } catch (const RunError& e) {
      return e.number();
    }
    return 0;
  };
  EXPECT_EQ(errorOf(2), travo::kErrFileNotFound);  // no state file
  WriteState(2, 9, {0});
  EXPECT_EQ(errorOf(2), travo::kErrFileNotFound);  // no colour file
  WriteColours(2, 9);
  EXPECT_EQ(errorOf(2), travo::kErrFileNotFound);  // no parameter file
  WriteParameters(2, 8);
  EXPECT_EQ(errorOf(2), travo::kErrInputPastEnd);  // one body short
  // A zero position scale has to raise the error, not load infinite coordinates.
  WriteParameters(2, 9, 0, 1);
  EXPECT_EQ(errorOf(2), travo::kErrDivisionByZero);
  WriteParameters(2, 9);
  // With a good parameter file back in place the same objects load normally, so the failed
  // attempts before it do not block a later one.
  EXPECT_EQ(errorOf(2), 0);

  // The body count takes two bytes and the file has one.
  WriteFile(dir / "BIN" / DataSetFileNames(2).stateFile, std::string(1, '\x09'));
  EXPECT_EQ(errorOf(2), travo::kErrInputPastEnd);  // not even the body count
  // There are no records here either, yet the error differs from that of the next case: a body
  // count of zero is reported ahead of the missing records.
  WriteState(2, 0, {});
  EXPECT_EQ(errorOf(2), travo::kErrSubscriptOutOfRange);
  WriteState(2, 9, {});
  EXPECT_EQ(errorOf(2), travo::kErrInputPastEnd);  // no record at all
  EXPECT_THROW(DataSetFileNames(7), RunError);
}
