// The data builder's output in the build directory: the built-in check
// against the reference ephemeris, an independent comparison of loaded records
// with the Swiss Ephemeris, the long-term precession table against ERFA's
// precession matrix and the polynomial theory, the small files' layouts, and
// the builder's determinism.
#include <cairo.h>
#include <erfa.h>
#include <gtest/gtest.h>
#include <swephexp.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/body_set.h"
#include "core/errors.h"
#include "core/session_state.h"
#include "files/data_set.h"
#include "files/free_format.h"

namespace fs = std::filesystem;

namespace {

const std::string kBuild = TRAVO_BUILD_DIR;
const std::string kTool = kBuild + "/travo-mkdata";

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int RunCommand(const std::string& command, std::string* output = nullptr) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) text.append(buf, n);
  const int status = pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

travo::SessionState BuildDirState() {
  travo::SessionState s;
  s.binDir = kBuild + "/BIN/";
  s.ascDir = kBuild + "/ASC/";
  return s;
}

}  // namespace

TEST(MkdataCheck, DataSetsAgreeWithTheReference) {
  std::string out;
  const int rc = RunCommand(kTool + " --check --out " + kBuild, &out);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("check passed"), std::string::npos) << out;
}

TEST(MkdataCheck, MissingSourceNamesThePackage) {
  const fs::path dir = fs::temp_directory_path() / "travo_mkdata_nosource";
  std::string out;
  const int rc = RunCommand(kTool + " --only datasets --ephe-path /nonexistent/ephe --out " + dir.string(), &out);
  EXPECT_NE(rc, 0);
  EXPECT_NE(out.find("swe-standard-data"), std::string::npos) << out;
  fs::remove_all(dir);
}

// With some ephemeris files absent the library would fall back to its
// analytical theory; the builder refuses that instead of writing poorer data.
TEST(MkdataCheck, RefusesTheAnalyticalFallback) {
  const fs::path ephe = fs::temp_directory_path() / "travo_mkdata_partial_ephe";
  const fs::path out = fs::temp_directory_path() / "travo_mkdata_partial_out";
  fs::remove_all(ephe);
  fs::create_directories(ephe);
  for (const char* f : {"sepl_18.se1", "semo_18.se1", "seas_18.se1"})  // 1800..2400 only
    fs::create_symlink(fs::path("/usr/share/libswe/ephe") / f, ephe / f);
  std::string text;
  const int rc = RunCommand(kTool + " --only datasets --ephe-path " + ephe.string() + " --out " +
                                out.string(),
                            &text);
  EXPECT_NE(rc, 0);
  EXPECT_NE(text.find("refused"), std::string::npos) << text;
  EXPECT_TRUE(fs::exists(out / "BIN" / "PL421F.BIN"));    // 1850..2150 is covered
  EXPECT_FALSE(fs::exists(out / "BIN" / "PL406FN.BIN"));  // -3000..3000 is not
  fs::remove_all(ephe);
  fs::remove_all(out);
}

// Records loaded with the program's loader against Swiss Ephemeris states
// asked here directly: the Moon rule, the Earth-Moon barycentre and the units
// (a wrong body or unit is off by millions of km; the records themselves lie
// within kilometres of the reference, on the program's own dynamics).
TEST(MkdataCheck, LoadedRecordsMatchSwissEphemeris) {
  swe_set_ephe_path(const_cast<char*>("/usr/share/libswe/ephe"));
  const int flags = SEFLG_SWIEPH | SEFLG_HELCTR | SEFLG_XYZ | SEFLG_EQUATORIAL | SEFLG_J2000 |
                    SEFLG_NONUT | SEFLG_TRUEPOS | SEFLG_NOABERR | SEFLG_NOGDEFL | SEFLG_ICRS |
                    SEFLG_SPEED;
  const double auGm = 149.5978707, auKms = 149597870.7 / 86400;
  struct Case {
    int kind;
    double target;
    int index;   // body index in the body set
    int ipl;     // -1: the Earth-Moon barycentre
    double km;   // the records follow the program's dynamics, not the reference to the metre
  } cases[] = {
      {1, 0, 3, SE_EARTH, 3},          {1, 0, 10, SE_MOON, 0.05},        {1, 0, 13, SE_VESTA, 100},
      {1, -54790, 11, SE_CERES, 100},  {1, 36520, 5, SE_JUPITER, 10},    {2, 7300, 3, -1, 25},
      {3, -1095700, 10, SE_MOON, 0.05}, {3, 300000, 12, SE_PALLAS, 250}, {4, -2556700, 3, -1, 25},
      {4, 1095700, 9, SE_PLUTO, 100},  {5, -365200, 9, SE_MOON, 0.05},   {6, 182600, 2, SE_EARTH, 3},
      {6, 182600, 6, SE_MOON, 0.05},   {6, 182600, 5, SE_SATURN, 20},
  };
  travo::SessionState s = BuildDirState();
  travo::BodySet bodies;
  bodies.Allocate(40);
  std::vector<int> colours;
  for (const Case& c : cases) {
    const auto scan = travo::files::ScanDataSet(s, c.kind);
    double epoch = c.target;
    bool start = false;
    travo::files::LoadDataSet(s, c.kind, epoch, scan.epochs, bodies, colours, start);
    ASSERT_EQ(epoch, c.target) << "kind " << c.kind << ": the target is a record epoch";
    const double jd = epoch + 2451545.5;
    double ref[6], earth[6], moon[6];
    char err[AS_MAXCH];
    if (c.ipl < 0) {
      ASSERT_GE(swe_calc(jd, SE_EARTH, flags, earth, err), 0) << err;
      ASSERT_GE(swe_calc(jd, SE_MOON, flags & ~SEFLG_HELCTR, moon, err), 0) << err;
      const double f = 1 / (1 + 81.30056907419062);  // Moon / (Earth + Moon), DE431
      for (int k = 0; k < 6; ++k) ref[k] = earth[k] + f * moon[k];
    } else {
      const int got = swe_calc(jd, c.ipl, c.ipl == SE_MOON ? flags & ~SEFLG_HELCTR : flags, ref, err);
      ASSERT_TRUE(got >= 0 && (got & SEFLG_SWIEPH)) << err;
    }
    const int i = c.index;
    const double pos[3] = {double(bodies.x[i]), double(bodies.y[i]), double(bodies.z[i])};
    const double vel[3] = {double(bodies.vx[i]), double(bodies.vy[i]), double(bodies.vz[i])};
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(pos[k], ref[k] * auGm, c.km * 1e-6) << "kind " << c.kind << " body " << i;
      EXPECT_NEAR(vel[k], ref[3 + k] * auKms, 5e-5) << "kind " << c.kind << " body " << i;  // 5 cm/s
    }
  }
}

// Masses against the physical values (IAU 2015 nominal solar mass, the Earth's
// and the Moon's masses), with the program's G: the parameter files hold GM / G.
TEST(MkdataCheck, ParameterFileMasses) {
  travo::SessionState s = BuildDirState();
  travo::BodySet bodies;
  bodies.Allocate(40);
  std::vector<int> colours;
  const auto scan = travo::files::ScanDataSet(s, 1);
  double epoch = 0;
  bool start = false;
  travo::files::LoadDataSet(s, 1, epoch, scan.epochs, bodies, colours, start);
  // The program's G (0.0004980621312 Gm^3 / (1e24 kg d^2)) is 6.672e-11 SI, 0.03 %
  // below CODATA's; GM is what matters, so compare G * mass with GM and the mass loosely.
  const double gmSunGm3d2 = 1.32712440041939e11 * 1e-18 * 86400.0 * 86400.0;
  EXPECT_NEAR(double(bodies.mass[0] * s.G), gmSunGm3d2, gmSunGm3d2 * 1e-14);
  EXPECT_NEAR(double(bodies.mass[0]), 1.9884e6, 1.9884e6 * 1e-3);
  EXPECT_NEAR(double(bodies.mass[3]), 5.9722, 5.9722 * 1e-3);
  EXPECT_NEAR(double(bodies.mass[10]), 0.073458, 0.073458 * 1e-3);
  EXPECT_NEAR(double(bodies.mass[3] / bodies.mass[10]), 81.30056907419062, 1e-9);
  EXPECT_EQ(bodies.name[10], "Moon     ");
  EXPECT_EQ(bodies.name[11], "Ceres    ");
  ASSERT_GE(colours.size(), 14u);
  // The Sun's entry in every parameter file names the true source after its 9 characters.
  travo::files::FreeFormatReader r = travo::files::FreeFormatReader::FromFile(s.ascDir + "PL406D.DAT");
  r.ReadNumber();
  r.ReadNumber();
  r.ReadNumber();
  EXPECT_NE(r.ReadLine().find("DE431"), std::string::npos);
}

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

Matrix Identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }
// Frame rotations: R1(a) (x, y cos a + z sin a, z cos a - y sin a); R3 likewise about z.
Matrix Then(const Matrix& m, int axis, double a) {
  double r[3][3];
  eraIr(r);
  const double mm[3][3] = {{m[0][0], m[0][1], m[0][2]}, {m[1][0], m[1][1], m[1][2]}, {m[2][0], m[2][1], m[2][2]}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = mm[i][j];
  if (axis == 1) eraRx(a, r); else eraRz(a, r);
  Matrix out;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = r[i][j];
  return out;
}

struct PrecessionRecord {
  int eps, p, pi, bigPi;
};

std::vector<PrecessionRecord> ReadPrecessionTable() {
  const std::string bytes = ReadAll(kBuild + "/BIN/PRECDAT.BIN");
  std::vector<PrecessionRecord> t;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t k = 0; k + 10 <= bytes.size(); k += 10) {
    auto i16 = [&](size_t o) { return int(int16_t(b[k + o] | (b[k + o + 1] << 8))); };
    const int i32 = int(int32_t(uint32_t(b[k + 6]) | uint32_t(b[k + 7]) << 8 |
                                uint32_t(b[k + 8]) << 16 | uint32_t(b[k + 9]) << 24));
    t.push_back({i16(0), i16(2), i16(4), i32});
  }
  return t;
}

// The program's rotation J2000 equator -> mean equator of date built from record k.
Matrix TableRotation(const PrecessionRecord& r, double t) {
  const double as = M_PI / 648000;
  const double pA = 3600 * (2.60645 + 14.01311 * t) + r.p;
  const double theta = (r.bigPi + pA) * as;
  Matrix m = Identity();
  m = Then(m, 1, 84381.406173 * as);
  m = Then(m, 3, r.bigPi * as);
  m = Then(m, 1, r.pi * as);
  m = Then(m, 3, -theta);
  m = Then(m, 1, -(83938.46 + r.eps) * as);
  return m;
}

// Largest angle (arcseconds) between the axes of two frames.
double AxisAngle(const Matrix& a, const double b[3][3]) {
  double worst = 0;
  for (int i = 0; i < 3; ++i) {
    double dot = 0;
    for (int j = 0; j < 3; ++j) dot += a[i][j] * b[i][j];
    worst = std::fmax(worst, std::acos(std::fmin(1.0, dot)) * 206264.806);
  }
  return worst;
}

}  // namespace

TEST(PrecessionTable, LayoutAndMeanValuesAtTheEnds) {
  const std::string bytes = ReadAll(kBuild + "/BIN/PRECDAT.BIN");
  ASSERT_EQ(bytes.size(), 20040u);
  const auto t = ReadPrecessionTable();
  // k = +-1001 joins the mean values used beyond (eps 23.31624 deg, p linear,
  // pi 0.12 deg, Pi -4 deg, or its equivalent (-0.12 deg, 176 deg) before J2000).
  const PrecessionRecord& last = t[1001 + 1002];
  EXPECT_EQ(last.eps, 0);
  EXPECT_EQ(last.p, 0);
  EXPECT_EQ(last.pi, 432);
  EXPECT_EQ(((last.bigPi % 1296000) + 1296000) % 1296000, 1296000 - 14400);
  const PrecessionRecord& first = t[-1001 + 1002];
  EXPECT_EQ(first.pi, -432);
  EXPECT_EQ(((first.bigPi % 1296000) + 1296000) % 1296000, 176 * 3600);
}

TEST(PrecessionTable, AgreesWithErfaLongTermPrecession) {
  const auto t = ReadPrecessionTable();
  // The table is ERFA's model within 190 millennia, from |t| = 11 where the
  // program hands over from evaluating the model itself: only the 1" rounding.
  for (int k : {-190, -150, -100, -60, -30, -22, -15, -11, -5, -1, 1, 3, 11, 15, 22, 40, 75, 120,
                190}) {
    double rp[3][3];
    eraLtp(2000.0 + 1000.0 * k, rp);
    EXPECT_LT(AxisAngle(TableRotation(t[k + 1002], k), rp), 1.5) << "k = " << k;
  }
}

TEST(SmallFiles, LayoutsOfTheFixedFiles) {
  // Banner: four lines that fit the 81-column frame from column 14, with the
  // places of "ext" (columns 48..50) and "9" (column 69) blank.
  std::istringstream banner(ReadAll(kBuild + "/ASC/TITLE.110"));
  std::string line;
  int lines = 0;
  while (std::getline(banner, line)) {
    ++lines;
    EXPECT_LE(line.size(), 67u);
    for (size_t col : {48u, 49u, 50u, 69u}) {
      if (col - 14 < line.size()) {
        EXPECT_EQ(line[col - 14], ' ') << "line " << lines << " col " << col;
      }
    }
  }
  EXPECT_EQ(lines, 4);

  travo::files::FreeFormatReader colours =
      travo::files::FreeFormatReader::FromFile(kBuild + "/ASC/COLORS.DAT");
  for (int i = 0; i < 96; ++i) {
    const double v = colours.ReadNumber();
    EXPECT_TRUE(v >= 0 && v <= 255 && v == std::floor(v)) << i;
  }
  EXPECT_THROW(colours.ReadNumber(), travo::RunError);  // exactly 32 entries

  travo::files::FreeFormatReader dt = travo::files::FreeFormatReader::FromFile(kBuild + "/CFG/DELTAT.COF");
  const double a = dt.ReadNumber(), b = dt.ReadNumber(), c = dt.ReadNumber();
  EXPECT_NEAR(a + b * 20 + c * 400, 69.36, 3.0);  // Delta-T at 2020.0 was 69.36 s (IERS)

  const std::string site = ReadAll(kBuild + "/CFG/GEOLOC.CRD");
  EXPECT_TRUE(std::regex_match(site, std::regex("[- \\d]{3}\\.\\d{6} [- \\d]{3}\\.\\d{6} [- \\d]{6}\\.\\d\nGreenwich\n")))
      << site;
  EXPECT_NEAR(std::atof(site.c_str()), 51.4778, 1e-3);
}

TEST(SmallFiles, SixtyNineTitleFramesOfTheGraphicsArea) {
  for (int f = 0; f < 69; ++f) {
    char name[64];
    std::snprintf(name, sizeof name, "/IMG/TRECL%03d.PNG", f);
    cairo_surface_t* s = cairo_image_surface_create_from_png((kBuild + name).c_str());
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS) << name;
    EXPECT_EQ(cairo_image_surface_get_width(s), 400) << name;
    EXPECT_EQ(cairo_image_surface_get_height(s), 288) << name;
    cairo_surface_destroy(s);
  }
  EXPECT_FALSE(fs::exists(kBuild + "/IMG/TRECL069.PNG"));
}

// A second build from the same sources writes the same bytes as the build
// directory's copy.
TEST(MkdataCheck, SameInputSameBytes) {
  // Its own directory: other test runs on the machine build beside it.
  const fs::path a = fs::temp_directory_path() / ("travo_mkdata_again_" + std::to_string(::getpid()));
  fs::remove_all(a);
  for (const char* only : {"small", "precession", "datasets", "frames"})
    ASSERT_EQ(RunCommand(kTool + " --only " + only + " --out " + a.string()), 0) << only;
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(a)) {
    if (!entry.is_regular_file()) continue;
    const fs::path built = fs::path(kBuild) / fs::relative(entry.path(), a);
    ASSERT_TRUE(fs::exists(built)) << built;
    EXPECT_TRUE(ReadAll(entry.path()) == ReadAll(built)) << built;
    ++files;
  }
  EXPECT_EQ(files, 4 + 1 + 6 + 6 + 3 + 69);  // small files, PRECDAT, data sets, frames
  fs::remove_all(a);
}
