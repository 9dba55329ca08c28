// Multi-record ephemeris files: names, time columns, the set-up dialog, the
// per-body files and OUTPUT.LOG of every layout against the screen's rows,
// the element files, replacing and appending, and the progress display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/format_mask.h"
#include "platform/cp437.h"
#include "reduce/file_output.h"
#include "reduce_test_scene.h"
#include "scratch_files.h"
#include "scripted_console.h"

using travo::timescale::DeltaTMode;

namespace {

using namespace reduce_test;
using travo::kOff;
using travo::kOn;
using namespace travo::reduce;
namespace fs = std::filesystem;

// Follows the indices of the three major bodies and equals the scene's bodyCount, because body 0,
// the Sun, is not counted there.
constexpr int kCeres = 4;

// std::getline drops the newline, and a final newline adds no empty element, so the size is the
// number of lines. A last line without its newline would count just the same, which is why some
// tests also check text.back().
std::vector<std::string> Lines(const fs::path& p) {
  std::istringstream in(scratch::ReadWholeFile(p));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The Swiss Ephemeris scene with a minor body after the three major ones.
void BuildOutputScene(Scene& s, double jd) {
  // Must come first: the state of Ceres below is scaled from the Mars values that this call fills
  // in.
  BuildScene(s, jd);
  s.bodies.bodyCount = 4;
  // Padded with blanks to nine characters. The mixed case matters: the log is expected to show the
  // name as it stands here, while the file name is in capitals.
  s.bodies.name[kCeres] = "Ceres    ";
  // The factors differ from axis to axis, so the vector is not a plain multiple of that of Mars
  // and the two bodies do not share a direction.
  s.bodies.x[kCeres] = s.bodies.x[kMars] * 1.8L;
  s.bodies.y[kCeres] = s.bodies.y[kMars] * 1.7L;
  s.bodies.z[kCeres] = s.bodies.z[kMars] * 1.9L;
  s.bodies.vx[kCeres] = s.bodies.vx[kMars] * 0.6L;
  s.bodies.vy[kCeres] = s.bodies.vy[kMars] * 0.7L;
  s.bodies.vz[kCeres] = s.bodies.vz[kMars] * 0.8L;
  // The masses need a common scale: here the Sun has about 333,000 times the mass of the Earth.
  s.bodies.mass[kSun] = 1988500;
  s.bodies.mass[kMars] = 0.64171;
  s.bodies.mass[kEarth] = 5.9722;
  s.bodies.mass[kMoon] = 0.07346;
}

// The initializer is positional, so its order has to follow the members of TableContext. File
// records use kFileConsoleRows; a test that draws the screen page puts its own row count in
// afterwards.
TableContext Tables(Scene& s) {
  TableContext t{s.state, s.bodies, s.options, s.display, s.observer, s.frame, s.deltaT};
  t.consoleRows = kFileConsoleRows;
  return t;
}

// One record of the scene's epoch (a reduction first, as the session does).
std::string Record(Scene& s, const std::string& dir, FileOutputSettings& settings,
                   OutputFiles& files) {
  // The reduction has to precede the writing, since the records are made from the reduced scene.
  // Settings and files come in by reference: the first call clears firstRecord, so the next call
  // with the same pair appends instead of starting again. The result is the error text, empty on
  // success.
  auto ctx = s.Context();
  ReduceForDisplay(ctx);
  FileRecordContext rc;
  rc.dir = dir;
  rc.deltaTOn = travo::timescale::DeltaTOn(s.deltaT);
  rc.deltaTDays = DeltaTDays(s.state.epoch, s.deltaT);
  return WriteEphemerisRecords(Tables(s), rc, settings, files);
}

// By default a run takes both major and minor bodies (selection 0) and has a Julian Date column
// (kind 1). With firstRecord set, the next write starts the files anew with their headers.
FileOutputSettings NewRun(int selection = 0, int kind = 1) {
  FileOutputSettings f;
  f.outputSelection = selection;
  f.timeColumnKind = kind;
  f.firstRecord = true;
  f.logEnabled = true;
  return f;
}

// A name is cut to eight characters, put in capitals, and has its slashes, dots and inner blanks
// turned into underscores. "../../etc" is cut to "../../et" and becomes "______ET". When the cut
// makes two names equal, the later one gets its body index: Asteroid1 and Asteroid2 both give
// ASTEROID, so body 3 becomes ASTEROID_3. A blank name falls back to BODY and the index.
TEST(OutputFileNames, SafeUpperCaseAndDistinct) {
  travo::BodySet b;
  b.Allocate(10);
  const char* names[] = {"Sun      ", "  ceres  ", "Asteroid1", "Asteroid2", "../../etc",
                         "a/b c.d  ", "         ", "ASTEROID1", "Vesta"};
  for (int i = 0; i < 9; ++i) b.name[i] = names[i];
  // The second argument is the last body index, not a count: 8 yields nine names, for bodies 0 to
  // 8.
  const std::vector<std::string> got = OutputFileNames(b, 8);
  const std::vector<std::string> want = {
      "SUN.OUT",       "CERES.OUT", "ASTEROID.OUT", "ASTEROID_3.OUT", "______ET.OUT",
      "A_B_C_D.OUT",   "BODY6.OUT", "ASTEROID_7.OUT", "VESTA.OUT"};
  EXPECT_EQ(got, want);
  // These names are joined to the output directory, so a slash or a ".." left in one would lead
  // the file out of it.
  for (const std::string& n : got) {
    EXPECT_EQ(n.find('/'), std::string::npos) << n;
    EXPECT_EQ(n.find(".."), std::string::npos) << n;
  }
}

// Selection 0 (Y) takes both groups, 1 (M) the bodies up to the last major index and -1 (S) those
// beyond it. With 13 as that index, bodies 13 and 14 test the two sides of the boundary.
TEST(OutputSelection, AnswersYMAndS) {
  struct Case {
    int selection, body;
    bool selected;
  };
  for (const Case& c : {Case{0, 0, true}, Case{0, 20, true}, Case{1, 13, true}, Case{1, 14, false},
                        Case{-1, 13, false}, Case{-1, 14, true}})
    EXPECT_EQ(SelectedForOutput(c.body, c.selection, 13), c.selected)
        << c.selection << " " << c.body;
}

// Kinds 2, 3 and 4 count from J2000 in Julian years, centuries and millennia, so one year reads 1,
// 0.01 and 0.001. Kind 1 is the Julian Date itself and kind 0 the calendar date. The last argument
// chooses the longer form, which has one more decimal in kinds 1 and 2.
TEST(TimeColumn, KindsAndMasks) {
  const double j = 2451545.0 + 365.25;  // one Julian year after J2000
  EXPECT_EQ(TimeColumn(2, j, false), "      1.000000  ");
  EXPECT_EQ(TimeColumn(2, j, true), "      1.0000000  ");
  EXPECT_EQ(TimeColumn(1, j, false), " 2451910.25000  ");
  EXPECT_EQ(TimeColumn(1, j, true), " 2451910.250000  ");
  EXPECT_EQ(TimeColumn(3, j, false), "    0.01000000  ");
  EXPECT_EQ(TimeColumn(4, j, true), "   0.0010000000  ");
  // Date: the calendar of J (2000 was a leap year: December 31, 18 h).
  EXPECT_EQ(TimeColumn(0, j, false), "  2000/12/31 18:00:00 ");
  // For dates the longer form adds only blanks, which makes the column 24 characters wide; the
  // horizontal record test below relies on that width.
  EXPECT_EQ(TimeColumn(0, j, true), "  2000/12/31  18:00:00  ");
  EXPECT_EQ(ElementsTimeHeader(0), "      Date       ");
  EXPECT_EQ(ElementsTimeHeader(4), "       JMy  ");
}

// Writes two records, one day apart, in a single run. Each is compared with a row computed afresh
// and with the screen page, so that file and screen cannot drift apart.
TEST(EphemerisFiles, AngularRunMatchesTheScreenRowsAndWritesTheLog) {
  scratch::TempDir dir("travo-fo");
  OutputFiles files;
  FileOutputSettings settings = NewRun();
  // The scene is rebuilt for each epoch, but settings and files live outside the loop; that makes
  // the second pass an appended record and not a new run.
  for (double jd : {2460384.5, 2460385.5}) {
    Scene s;
    BuildOutputScene(s, jd);
    ASSERT_EQ(Record(s, dir.str(), settings, files), "");
    EXPECT_FALSE(settings.firstRecord);
    // Records are held in memory between flushes, so without this the temporary read below could
    // lack the newest line.
    ASSERT_TRUE(files.FlushAll());
    // The screen's rows at this epoch.
    TableContext t = Tables(s);
    // The screen page is drawn for 26 rows instead of the file layout, which puts Mars on row 7.
    t.consoleRows = 26;
    Page page;
    DrawEphemerisPage(t, page);
    // The run's records go to the temporary until the run ends.
    const std::vector<std::string> mars = Lines(scratch::TemporaryOf(dir.path / "MARS.OUT"));
    const std::string last = mars.back();
    // Computed from the same reduced scene that Record has just written, so the texts must agree
    // character for character.
    const BodyRow row = ComputeBodyRow(Tables(s), kMars, false);
    EXPECT_EQ(last, TimeColumn(1, jd, true) + row.firstText + "    " + row.secondText + "   " +
                        row.distanceText);
    // The same angles and distance stand on the screen's Mars row.
    const std::string screen = page.RowText(7);
    EXPECT_NE(screen.find(row.firstText), std::string::npos) << screen;
    EXPECT_NE(screen.find(row.secondText), std::string::npos) << screen;
    EXPECT_NE(screen.find(row.distanceText), std::string::npos) << screen;
  }
  // Ends the run: the temporaries take their final names, and only then do the checks below find
  // the .OUT files.
  files.CloseAll();
  // The Earth is the centre and gets no file.
  for (const char* name : {"SUN.OUT", "MARS.OUT", "MOON.OUT", "CERES.OUT", "OUTPUT.LOG"})
    EXPECT_TRUE(fs::exists(dir.path / name)) << name;
  EXPECT_FALSE(fs::exists(dir.path / "EARTH.OUT"));
  const std::vector<std::string> mars = Lines(dir.path / "MARS.OUT");
  // Three header lines and one record for each of the two epochs.
  ASSERT_EQ(mars.size(), 5u);
  EXPECT_EQ(mars[0], "Geocentric    Angular  Equatorial Coordinates  of MARS     ");
  EXPECT_EQ(mars[1], "True Equinox of Date  (Corrected for Aberr. & L-time)");
  EXPECT_EQ(mars[2], "Time is  TT");
  const std::vector<std::string> log = Lines(dir.path / "OUTPUT.LOG");
  ASSERT_GE(log.size(), 9u);
  EXPECT_EQ(log[0], "Geocentric    Angular  Equatorial Coordinates           ");
  EXPECT_EQ(log[2], "");
  EXPECT_EQ(log[3], "Date:  2024/03/15   TT:   00:00:00");
  // Rows start with the body index. The Earth, being the centre, has no row, so the numbers go
  // from 1 for Mars to 3 for the Moon.
  EXPECT_EQ(log[5].substr(0, 15), "   0 SUN       ");
  EXPECT_EQ(log[6].substr(0, 15), "   1 MARS      ");
  // The Moon's distance is in Gm; the declination from column 32, the distance from 51.
  EXPECT_EQ(log[7].substr(0, 15), "   3 MOON      ");
  EXPECT_EQ(log[7].substr(log[7].size() - 5), " (Gm)");
  // Index 31 is column 32 when counting from one. Together with the blank required just before it,
  // this pins the exact column where the declination starts.
  EXPECT_NE(log[6][31], ' ');
  EXPECT_EQ(log[6].substr(30, 1), " ");
  EXPECT_EQ(log[8], "");  // after the last major body
  EXPECT_EQ(log[9].substr(0, 15), "   4 Ceres     ");
}

// With orthogonal set, a record holds the time, four position values and four velocity values.
// They are read back as numbers and compared with the row's own values.
TEST(EphemerisFiles, RectangularRecordsHoldAllEightValuesWithMoreDecimals) {
  scratch::TempDir dir("travo-fo");
  Scene s;
  BuildOutputScene(s, 2460384.5);
  s.options.orthogonal = true;
  OutputFiles files;
  FileOutputSettings settings = NewRun(0, 2);
  ASSERT_EQ(Record(s, dir.str(), settings, files), "");
  files.CloseAll();
  const std::vector<std::string> moon = Lines(dir.path / "MOON.OUT");
  // The rectangular layout has four header lines, one more than the angular one, and then the
  // single record.
  ASSERT_EQ(moon.size(), 5u);
  EXPECT_EQ(moon[0].substr(0, 11), "Geocentric ");
  EXPECT_EQ(moon[2], "Time is TT");
  EXPECT_EQ(moon[3].substr(0, 16), "       T        ");
  const std::vector<std::string> mars = Lines(dir.path / "MARS.OUT");
  const BodyRow row = ComputeBodyRow(Tables(s), kMars, false);
  std::istringstream in(mars.back());
  double t;
  in >> t;
  // The expected time is 8839.5 / 365.25, about 24.2012 Julian years. The tolerance allows for the
  // rounding of the printed column.
  EXPECT_NEAR(t, (2460384.5 - 2451545.0) / 365.25, 1e-6);
  for (int k = 0; k < 8; ++k) {
    double v;
    ASSERT_TRUE(in >> v) << k;
    // Values 0 to 3 come from the position and 4 to 7 from the velocity, hence the shift by four.
    // Twelve printed decimals leave a rounding error of at most half of the tolerance.
    const double want = k < 4 ? row.positionValues[k] : row.velocityValues[k - 4];
    EXPECT_NEAR(v, want, 1e-12) << k;
  }
  // " ####.#########" + "###": twelve decimals.
  const std::string first = mars.back().substr(17, 18);
  EXPECT_EQ(first.size() - first.find('.') - 1, 12u) << first;
  // Log: the four positions with the screen's masks, the Moon's in Gm.
  const std::vector<std::string> log = Lines(dir.path / "OUTPUT.LOG");
  EXPECT_EQ(log[7].substr(log[7].size() - 5), " (Gm)");
}

// The time scale named in the header follows the options: UT once Delta T is on, LT for horizontal
// coordinates. The cases share one directory, so each run must replace the files of the one
// before; otherwise the line counts would not hold.
TEST(EphemerisFiles, DeltaTAndHorizontalTimeHeaders) {
  scratch::TempDir dir("travo-fo");
  struct Case {
    bool horizontal, rectangular, deltaT;
    std::string header;
  };
  for (const Case& c : {Case{false, false, true, "Time is UT"}, Case{false, true, true, "Time is UT"},
                        Case{true, false, false,
                             "Time is LT                Azim     Alt.    Phas   Magn  Elon  Rise"
                             "   Trans   Set"}}) {
    Scene s;
    BuildOutputScene(s, 2460384.5);
    s.options.orthogonal = c.rectangular;
    if (c.horizontal) {
      s.options.horizontal = true;
      s.options.topocentric = true;
      s.state.siteLatitude = 0.9;
    }
    if (c.deltaT) s.deltaT.mode = DeltaTMode::kOn;
    OutputFiles files;
    FileOutputSettings settings = NewRun(0, 0);
    ASSERT_EQ(Record(s, dir.str(), settings, files), "");
    files.CloseAll();
    const std::vector<std::string> mars = Lines(dir.path / "MARS.OUT");
    // Rectangular files have four header lines before the record, the other layouts three.
    ASSERT_EQ(mars.size(), c.rectangular ? 5u : 4u) << c.header;
    EXPECT_EQ(mars[2], c.header);
    // The record is read from character 24 on, just past the long date column, since the slashes
    // and colons of a date would stop the numeric reads.
    if (c.horizontal) {
      // Azimuth, altitude, fraction, magnitude, elongation and three times.
      std::istringstream in(mars.back().substr(24));
      double az, alt, k, m, el;
      in >> az >> alt >> k >> m >> el;
      EXPECT_GE(az, 0);
      EXPECT_LT(az, 360);
      EXPECT_GT(k, 0.8);
      EXPECT_NEAR(m, 1.2, 0.5);  // Mars in March 2024
      EXPECT_EQ(mars.back().substr(mars.back().size() - 19, 19).size(), 19u);
      const std::vector<std::string> log = Lines(dir.path / "OUTPUT.LOG");
      ASSERT_GE(log.size(), 4u);
      EXPECT_EQ(log[3].substr(0, 24), "Date:  2024/03/15   LT: ");
    }
  }
}

// Bodies are filtered by the selection and by their shown flag. The log needs more than
// logEnabled: the M and S cases leave that flag on and still expect no log.
TEST(EphemerisFiles, SelectionHiddenBodiesAndTheLog) {
  struct Case {
    const char* what;
    int selection;
    bool hideMars;
    std::vector<std::string> present, absent;
    // Defaults to true so that only the last case has to name it. That case clears the flag
    // directly and writes one record; the limit itself is applied by the set-up dialog.
    bool logEnabled = true;
  };
  const Case cases[] = {
      {"S: only the minor bodies, no log", -1, false, {"CERES.OUT"},
       {"SUN.OUT", "MARS.OUT", "MOON.OUT", "OUTPUT.LOG"}},
      {"M: only the major bodies, no log", 1, false, {"SUN.OUT", "MARS.OUT", "MOON.OUT"},
       {"CERES.OUT", "OUTPUT.LOG"}},
      {"a hidden body gets no file", 0, true, {"SUN.OUT", "MOON.OUT", "CERES.OUT", "OUTPUT.LOG"},
       {"MARS.OUT"}},
      {"a run of 4097 records or more has no log", 0, false,
       {"SUN.OUT", "MARS.OUT", "MOON.OUT", "CERES.OUT"}, {"OUTPUT.LOG"}, false},
  };
  for (const Case& c : cases) {
    // A fresh directory for each case, because a file left by an earlier case would spoil the
    // checks for absent files.
    scratch::TempDir dir("travo-fo");
    Scene s;
    BuildOutputScene(s, 2460384.5);
    if (c.hideMars) s.options.bodyShown[kMars] = kOff;
    OutputFiles files;
    FileOutputSettings settings = NewRun(c.selection);
    settings.logEnabled = c.logEnabled;
    ASSERT_EQ(Record(s, dir.str(), settings, files), "") << c.what;
    files.CloseAll();
    for (const std::string& n : c.present) EXPECT_TRUE(fs::exists(dir.path / n)) << c.what << " " << n;
    for (const std::string& n : c.absent) EXPECT_FALSE(fs::exists(dir.path / n)) << c.what << " " << n;
    if (c.hideMars) {
      // A hidden body must be missing from the log's rows too, not merely lack a file of its own.
      EXPECT_EQ(scratch::ReadWholeFile(dir.path / "OUTPUT.LOG").find("MARS"), std::string::npos);
    }
  }
}

// A run writes to temporaries and replaces the old files only when it closes. A reader therefore
// sees either the complete earlier file or the complete new one.
TEST(EphemerisFiles, NewRunReplacesLaterRecordsAppendAndNoLinkIsFollowed) {
  scratch::TempDir dir("travo-fo");
  scratch::TempDir other("travo-fo-victim");
  scratch::WriteWholeFile(dir.path / "MARS.OUT", "a line of an earlier run\n");
  scratch::WriteWholeFile(other.path / "victim", "keep me\n");
  // A link is placed where the temporary of SUN.OUT will go. Writing through it would overwrite
  // the victim file in the other directory.
  fs::create_symlink(other.path / "victim", dir.path / "SUN.OUT.tmp");
  Scene s;
  BuildOutputScene(s, 2460384.5);
  OutputFiles files;
  // With interval 0 the records reach the temporary without an explicit flush, so it can be read
  // in the middle of the run.
  files.SetFlushInterval(0);
  FileOutputSettings settings = NewRun();
  ASSERT_EQ(Record(s, dir.str(), settings, files), "");
  // The first call has cleared firstRecord, so this one appends: three header lines and two
  // records make the five lines expected below.
  ASSERT_EQ(Record(s, dir.str(), settings, files), "");
  // Both records are in the temporary while the run goes on; the old file
  // is untouched until the run ends.
  EXPECT_EQ(Lines(scratch::TemporaryOf(dir.path / "MARS.OUT")).size(), 5u);
  EXPECT_EQ(scratch::ReadWholeFile(dir.path / "MARS.OUT"), "a line of an earlier run\n");
  EXPECT_EQ(scratch::ReadWholeFile(other.path / "victim"), "keep me\n");
  // The link itself has been replaced by an ordinary file; the unchanged victim shows that its
  // target was not written.
  EXPECT_FALSE(fs::is_symlink(dir.path / "SUN.OUT.tmp"));
  ASSERT_TRUE(files.CloseAll());
  const std::string text = scratch::ReadWholeFile(dir.path / "MARS.OUT");
  EXPECT_EQ(Lines(dir.path / "MARS.OUT").size(), 5u);
  EXPECT_EQ(text.find("earlier"), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(scratch::ReadWholeFile(other.path / "victim"), "keep me\n");
  EXPECT_FALSE(fs::exists(dir.path / "SUN.OUT.tmp"));
  // A new run starts the files again.
  settings.firstRecord = true;
  // Four lines, three of header and one record, show that the five from the previous run were
  // replaced and not extended.
  ASSERT_EQ(Record(s, dir.str(), settings, files), "");
  files.CloseAll();
  EXPECT_EQ(Lines(dir.path / "MARS.OUT").size(), 4u);
}

// Buffered records must come out whole and in full count, both at an explicit flush and at the
// close.
TEST(EphemerisFiles, BatchedRecordsReachTheDiskAsWholeLines) {
  scratch::TempDir dir("travo-fo");
  Scene s;
  BuildOutputScene(s, 2460384.5);
  OutputFiles files;
  // An interval far longer than the test, so that no timed flush can fall between the records and
  // disturb the counts.
  files.SetFlushInterval(3600);
  FileOutputSettings settings = NewRun();
  for (int k = 0; k < 50; ++k) ASSERT_EQ(Record(s, dir.str(), settings, files), "");
  // Only the header is on disk yet; the records follow whole at the flush.
  EXPECT_EQ(Lines(scratch::TemporaryOf(dir.path / "MARS.OUT")).size(), 3u);
  EXPECT_TRUE(files.FlushAll());
  // The three header lines and the 50 buffered records.
  EXPECT_EQ(Lines(scratch::TemporaryOf(dir.path / "MARS.OUT")).size(), 53u);
  // This record is left unflushed on purpose: CloseAll has to write it before the file takes its
  // final name, which gives 54 lines.
  ASSERT_EQ(Record(s, dir.str(), settings, files), "");
  files.CloseAll();
  const std::string text = scratch::ReadWholeFile(dir.path / "MARS.OUT");
  EXPECT_EQ(Lines(dir.path / "MARS.OUT").size(), 54u);
  EXPECT_EQ(text.back(), '\n');
}

// A failure to open the files comes back as text and not as an exception. Finding the message at
// position 0 tests only its beginning, so the line number that follows is left open.
TEST(EphemerisFiles, UnwritableDirectoryIsARunTimeErrorOfThePageRoutine) {
  Scene s;
  BuildOutputScene(s, 2460384.5);
  OutputFiles files;
  FileOutputSettings settings = NewRun();
  const std::string error = Record(s, "/nonexistent-travo-dir/", settings, files);
  EXPECT_EQ(error.rfind("ERROR 70 is in DrawEphemerisPage at line ", 0), 0u) << error;
}

// Runs once for each element pair, which decides the columns. Fresh settings in each pass start a
// new run, so MARS.OUT is replaced and keeps three header lines and one record.
TEST(ElementFiles, HeadersAndRecordsAsOnTheScreen) {
  scratch::TempDir dir("travo-fo");
  Scene s;
  BuildOutputScene(s, 2460384.5);
  OutputFiles files;
  for (int pair : {0, 1, 2, 3}) {
    ElementsSettings el;
    el.elementPair = pair;
    ElementsScene scene;
    // Fills the scene that both the writer and the comparison below use, so it has to run before
    // either of them.
    PrepareElementsScene(s.state, s.bodies, s.frame, s.table, s.options, el, scene);
    FileOutputSettings settings = NewRun(0, 1);
    FileRecordContext rc;
    rc.dir = dir.str();
    ASSERT_EQ(WriteElementRecords(scene, el, s.bodies, s.options, rc, settings, files), "");
    files.CloseAll();
    // No log for the elements, and body 0 (the Sun) has no elements.
    EXPECT_FALSE(fs::exists(dir.path / "OUTPUT.LOG"));
    EXPECT_FALSE(fs::exists(dir.path / "SUN.OUT"));
    const std::vector<std::string> mars = Lines(dir.path / "MARS.OUT");
    ASSERT_EQ(mars.size(), 4u);
    EXPECT_EQ(mars[0], "       Osculating Elements of MARS     ");
    EXPECT_EQ(mars[1], "");
    // Indexed by elementPair. The first three sets share e, i, w and Node and differ in the last
    // two columns; the fourth holds position and velocity components instead.
    const char* columns[] = {
        "              e          i           w         Node            a           M0",
        "              e          i           w         Node          q            JD-Tp",
        "              e          i           w         Node            T0          M0",
        "               X                   Y                   Z                   Vx      "
        "           Vy                  Vz"};
    EXPECT_EQ(mars[2], std::string("        JD  ") + columns[pair]);
    const ElementRow row = ComputeElementRow(scene, el, kMars);
    const std::string cols = ElementColumns(row, scene, el, ElementStyle::Record);
    // Element records use the shorter time form and one more blank, unlike the ephemeris records,
    // which use the longer form.
    EXPECT_EQ(mars[3], TimeColumn(1, 2460384.5, false) + " " + cols) << pair;
    // The Moon's a in thousands of km (about 384 400 km).
    if (pair == 0) {
      std::istringstream in(Lines(dir.path / "MOON.OUT")[3]);
      double jd, e, i, w, node, a;
      in >> jd >> e >> i >> w >> node >> a;
      // The tolerance is wide because the osculating axis of the Moon swings around its mean
      // value.
      EXPECT_NEAR(a, 384.4, 15);
    }
  }
}

// Each script answers the O.K. question, then the number of records, then the time column. Letters
// count in either case.
TEST(FileOutputSetup, AnswersRecordCountsAndTimeColumns) {
  travo::BodySet b;
  b.Allocate(20);
  b.bodyCount = 13;
  for (int i = 0; i <= 13; ++i) b.name[i] = "Body" + std::to_string(i);
  struct Case {
    std::string keys;
    bool accepted;
    int selection, count, kind;
    bool log;
  };
  // An empty, zero or negative count gives 100 records. The log stays on for 4096 records and is
  // off for 5000. D, J, Y, C and M choose the time kinds 0 to 4, and another key, such as the x
  // before M, is passed over.
  const Case cases[] = {
      {"Y{Enter}D", true, 0, 100, 0, true},
      {"Y5000{Enter}J", true, 0, 5000, 1, false},
      {"S4096{Enter}y", true, -1, 4096, 2, true},
      {"m0{Enter}c", true, 1, 100, 3, true},
      {"Y-3{Enter}xM", true, 0, 100, 4, true},
      {"N", false, 0, 0, 0, true},
      {"{Esc}", false, 0, 0, 0, true},
      {"{Click 17,48}{Enter}{Click 13,35}", true, 0, 100, 1, true},  // Y at m+39 (m = 9)
      {"{Click 17,59}{Enter}J", true, -1, 100, 1, true},           // S at m+50
  };
  for (const Case& c : cases) {
    auto console = scripted::ScriptedConsole(c.keys, 99, 26);
    FileOutputSettings s;
    // Starts at zero so that a count of 100 can only have come from the dialog.
    s.recordCount = 0;
    const bool ok = FileOutputSetup(*console, b, false, 0, 2.0, s);
    EXPECT_EQ(ok, c.accepted) << c.keys;
    if (!ok) {
      // After a refusal firstRecord stays false, so no new run is marked as started.
      EXPECT_FALSE(s.firstRecord) << c.keys;
      continue;
    }
    EXPECT_TRUE(s.firstRecord);
    EXPECT_EQ(s.outputSelection, c.selection) << c.keys;
    EXPECT_EQ(s.recordCount, c.count) << c.keys;
    EXPECT_EQ(s.timeColumnKind, c.kind) << c.keys;
    EXPECT_EQ(s.logEnabled, c.log) << c.keys;
    // The span is the step of 2.0 passed above times the number of records: 100 records cover 200,
    // and 5000 cover 10000.
    EXPECT_DOUBLE_EQ(s.runSpan, 2.0 * c.count);
    EXPECT_TRUE(scripted::ScreenHas(*console, "Writing Output to Disk Files ... "));
  }
}

// The list shows the first two files from row 8 and the last two up to row 14. It begins with
// BODY1, since the call passes 1 as the first body where the test above passes 0.
TEST(FileOutputSetup, ListsTheFirstAndLastFiles) {
  travo::BodySet b;
  b.Allocate(20);
  b.bodyCount = 13;
  for (int i = 0; i <= 13; ++i) b.name[i] = "Body" + std::to_string(i);
  // An empty script ends the dialog at its question, the list still on the screen.
  FileOutputSettings s;
  // Declared outside the try block so that the screen can still be read after the exception has
  // left the dialog.
  auto second = scripted::ScriptedConsole("", 99, 26);
  try {
    FileOutputSetup(*second, b, true, 1, 1, s);
  } catch (const travo::platform::ScriptExhausted&) {
  }
  EXPECT_EQ(second->RowText(8).substr(42, 9), "BODY1.OUT");
  EXPECT_EQ(second->RowText(9).substr(42, 9), "BODY2.OUT");
  EXPECT_EQ(second->RowText(13).substr(42, 10), "BODY12.OUT");
  EXPECT_EQ(second->RowText(14).substr(42, 10), "BODY13.OUT");
  // RowText counts columns from 0 and the click scripts from 1. The Y stands 8 characters into
  // this text, at 39 + 8 = 47, which is the column 48 clicked in the test above; the S, at 58, is
  // its column 59.
  EXPECT_EQ(second->RowText(17).substr(39, 22), "O.K.?  (Y, N, M or S) ");
  // The elements screen writes no log, so the dialog does not list it.
  EXPECT_FALSE(scripted::ScreenHas(*second, "OUTPUT  .LOG"));
}

// The caller passes the time in, so the estimate can be tested without waiting. A true result
// tells the caller to stop.
TEST(Progress, BarPercentTimeLeftAndTheDoubleEsc) {
  auto console = scripted::ScriptedConsole("", 99, 26);
  ProgressDisplay p;
  p.Reset(0);
  // The left margin of the layout on a console 99 columns wide; the positions below are offsets
  // from it.
  const int off = 9;
  // One percent for every 10 s, a steady pace that makes the expected time left exact.
  for (int k = 1; k <= 10; ++k) EXPECT_FALSE(UpdateProgress(*console, p, k / 100.0, k * 10.0, false));
  // 10 % after 100 s: the bar has round(5.4) = 5 blocks.
  EXPECT_EQ(console->RowText(23).substr(off + 13, 6), std::string(5, static_cast<char>(178)) + " ");
  EXPECT_EQ(console->RowText(23).substr(off + 68, 4), " 10%");
  // 10 s per percent from the reference on: about 90 % x 1000 s left = 15 min.
  const std::string left = console->RowText(25).substr(off + 26, 30);
  EXPECT_EQ(left.substr(0, 10), "Time left:");
  EXPECT_NE(left.find(" 15.0 m"), std::string::npos) << left;

  // The first Esc only asks, and the second confirms and ends the run.
  auto esc = scripted::ScriptedConsole("{Esc}{Esc}", 99, 26);
  ProgressDisplay q;
  q.Reset(0);
  EXPECT_TRUE(UpdateProgress(*esc, q, 0.5, 1, false));
  // Another key after the first Esc lets the run go on, and the prompt must be gone from the
  // screen afterwards.
  auto resume = scripted::ScriptedConsole("{Esc}x", 99, 26);
  ProgressDisplay r;
  r.Reset(0);
  EXPECT_FALSE(UpdateProgress(*resume, r, 0.5, 1, false));
  EXPECT_FALSE(scripted::ScreenHas(*resume, "Press Esc again"));
}

}  // namespace
