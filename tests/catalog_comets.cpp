// The comet library: record layout, the search rules, COMET.TMP read back by
// the element-file converter, the dialog through a scripted console, and the
// library built by travo-mkdata from kstars-data and a CometEls.txt fixture,
// checked against known perihelion passages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "scratch_files.h"
#include "comet_library.h"
#include "catalog/comets.h"
#include "core/errors.h"
#include "files/saved_state.h"
#include "files/state_text.h"

namespace fs = std::filesystem;
using namespace travo;
using namespace travo::catalog;

using scratch::ReadWholeFile;
using scratch::TempDir;
using scratch::WriteWholeFile;


namespace {



using comet_library::Comet;

CometLibrary Library(const std::vector<CometRecord>& list) {
  CometLibrary lib;
  std::string bytes;
  for (const auto& c : list) bytes += EncodeCometRecord(c);
  lib.bytes.assign(bytes.begin(), bytes.end());
  lib.recordCount = static_cast<int>(list.size());
  return lib;
}

}  // namespace

TEST(CometRecordLayout, FieldsSitAtTheirOffsets) {
  const CometRecord c = Comet("2P", "Encke");
  const std::string b = EncodeCometRecord(c);
  ASSERT_EQ(b.size(), 100u);
  EXPECT_EQ(b.substr(0, 9), "2P       ");
  EXPECT_EQ(b.substr(9, 23), "Encke                  ");
  int32_t epoch;
  int16_t h, k;
  double el[6];
  float ng[3];
  std::memcpy(&epoch, b.data() + 32, 4);
  std::memcpy(&h, b.data() + 36, 2);
  std::memcpy(&k, b.data() + 38, 2);
  std::memcpy(el, b.data() + 40, 48);
  std::memcpy(ng, b.data() + 88, 12);
  EXPECT_EQ(epoch, 2460000);
  EXPECT_EQ(h, 1050);
  EXPECT_EQ(k, 1000);
  EXPECT_EQ(el[0], 0.6);
  EXPECT_EQ(el[4], 1.0);
  EXPECT_EQ(el[5], 2460100.25);
  EXPECT_EQ(ng[0], 1.5e-9f);
  const CometRecord back = DecodeCometRecord(reinterpret_cast<const uint8_t*>(b.data()));
  EXPECT_EQ(back.designation, c.designation);
  EXPECT_EQ(back.name, c.name);
  EXPECT_EQ(back.node, 80.5);
  EXPECT_EQ(back.nonGrav[1], -2.5e-10f);
}

TEST(CometRecordLayout, LongDesignationsStayFindable) {
  CometRecord r;
  SetCometNames("C/2013 US10", "Catalina", r);
  EXPECT_EQ(r.designation, "C/2013 US");
  EXPECT_EQ(r.name, "C/2013 US10 (Catalina) ");
  SetCometNames("C/1995 O1", "Hale-Bopp", r);
  EXPECT_EQ(r.designation, "C/1995 O1");
  EXPECT_EQ(r.name, "Hale-Bopp              ");
}

TEST(CometSearch, RulesOfTheEntry) {
  const CometLibrary lib = Library({Comet("1P", "Halley"), Comet("2P", "Encke"), Comet("C/1995 O1", "Hale-Bopp"),
                                    Comet("12P", "Pons-Brooks"), Comet("P/2010 A2", "LINEAR"),
                                    Comet("C/2020 F3", "NEOWISE"), Comet("C/1996 B2", "Hyakutake"),
                                    Comet("C/2006 P1", "McNaught"), Comet("C/2009 R1", "McNaught")});
  struct Case {
    const char* entry;
    int record;
  };
  const Case cases[] = {
      {"1p", 1},          // a number first: the designation must equal the entry
      {"12P", 4},
      {"1", 0},           // numeric value 1 but "1P" is not "1"
      {"halley", 1},      // the name, exactly
      {"HALE", 3},        // inside a name
      {"c/1995 o1", 3},   // a number from the third character: the designation
      {"C/2020", 6},      // inside a designation
      {"mcnaught", 8},    // several match: the first in file order
      {"P/2010 A2", 5},
      {"wirtanen", 0},
      {"", 0},
      {"0", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FindComet(lib, c.entry), c.record) << c.entry;
  EXPECT_EQ(FindComet(Library({}), "Halley"), 0);  // an empty library has nothing
}

TEST(CometTmpFile, ReadBackByTheElementConverter) {
  TempDir d;
  CometRecord c = Comet("2P", "Encke", 0.3359495);
  c.e = 0.8483395;
  c.i = 11.7814184;
  c.argPerihelion = 186.5472789;
  c.node = 334.5677848;
  c.tp = 2457822.5366837;
  c.epoch = 2457297;  // JD 2457296.5
  const std::string text = CometTmpText(c);
  std::istringstream lines(text);
  std::string l1, l2;
  std::getline(lines, l1);
  std::getline(lines, l2);
  EXPECT_EQ(l1, "-2457296.5");
  EXPECT_EQ(l2, " 10.50  -0.03125  10.00 0  2P        Encke                  ");
  const fs::path tmp = d.path / "COMET.TMP";
  std::ofstream(tmp) << text;
  SessionState s;
  const files::ConvertResult res =
      files::ConvertElementFile(s, false, tmp.string(), (d.path / "DAT.TMP").string());
  ASSERT_TRUE(res.ok) << res.message;
  EXPECT_EQ(res.count, 1);
  // q = 0.336 AU: the converter's perihelion flags.
  EXPECT_FALSE(res.perihelionBelowQuarter);
  // The state: Encke at its epoch, from q and Tp (a and M0 "not given").
  files::OrbitalElements el;
  el.e = c.e, el.i = c.i, el.argPerihelion = c.argPerihelion, el.node = c.node, el.q = c.q, el.tp = c.tp;
  el.epoch = 2457296.5;
  files::KeplerContext kc;
  kc.AU = s.AU;
  const files::StateVector want = files::ElementsToState(el, kc);
  files::StateTextReader in = files::StateTextReader::FromFile((d.path / "DAT.TMP").string());
  EXPECT_DOUBLE_EQ(static_cast<double>(in.ReadNumber()), 2457296.5);
  EXPECT_DOUBLE_EQ(static_cast<double>(in.ReadNumber()), 10.5);       // the magnitude's slot
  EXPECT_DOUBLE_EQ(static_cast<double>(in.ReadNumber()), -0.03125);   // radius with the radius flag
  for (int k = 0; k < 2; ++k) in.ReadNumber();
  EXPECT_EQ(in.ReadName().substr(0, 9), "2P       ");
  EXPECT_NEAR(static_cast<double>(in.ReadNumber()), static_cast<double>(want.x), 1e-6);
  EXPECT_NEAR(static_cast<double>(in.ReadNumber()), static_cast<double>(want.y), 1e-6);
  EXPECT_NEAR(static_cast<double>(in.ReadNumber()), static_cast<double>(want.z), 1e-6);
  for (int k = 0; k < 3; ++k) in.ReadNumber();
  EXPECT_NEAR(static_cast<double>(in.ReadNumber()), 1.5e-9, 1e-15);   // A1
  EXPECT_NEAR(static_cast<double>(in.ReadNumber()), -2.5e-10, 1e-15); // A2
  EXPECT_EQ(in.ReadNumber(), 0);
  EXPECT_NEAR(static_cast<double>(in.ReadNumber()), 0.1111, 1e-12);  // a comet's fractional number
  // A negative H would turn the mass field into the "elements of date" mark.
  CometRecord bright = c;
  bright.h100 = -80;
  EXPECT_EQ(CometTmpText(bright).substr(CometTmpText(bright).find('\n') + 1, 7), "  0.00 ");
  EXPECT_EQ(CometShortName(Comet("C/2020 F3", "NEOWISE and friends")), "NEOWISE and");
}

TEST(BuiltCometLibrary, KstarsAndCometElsAgainstKnownPerihelia) {
  TempDir d;
  const std::string cmd = std::string(TRAVO_BUILD_DIR) + "/travo-mkdata --only comets --out " + d.str() +
                          " --comets " + TRAVO_SOURCE_DIR + "/tests/fixtures/libraries/CometEls.txt > " +
                          d.str() + "log.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << ReadWholeFile(d.path / "log.txt");
  EXPECT_NE(ReadWholeFile(d.path / "log.txt").find("3 replaced, 0 added"), std::string::npos)
      << ReadWholeFile(d.path / "log.txt");
  const CometLibrary lib = LoadCometLibrary(d.str() + "BIN");
  EXPECT_GT(lib.recordCount, 3500);
  // Known perihelion passages (the osculating Tp of elements at another epoch
  // differs by days from the true passage).
  struct Case {
    const char* entry;
    double q, e, i, tpJD, tpDays;
  };
  const Case cases[] = {
      {"1P", 0.586, 0.967, 162.26, 2446470.96, 5},         // 1986 Feb 9.5
      {"C/1995 O1", 0.914, 0.995, 89.4, 2450539.64, 5},    // 1997 Apr 1.1
      {"C/2020 F3", 0.295, 0.999, 128.9, 2459034.18, 3},   // 2020 Jul 3.7
      {"2P", 0.336, 0.848, 11.78, 2457822.5, 3},           // 2017 Mar 10
  };
  for (const Case& c : cases) {
    const int k = FindComet(lib, c.entry);
    ASSERT_GT(k, 0) << c.entry;
    const CometRecord r = lib.Record(k);
    EXPECT_NEAR(r.q, c.q, 0.005) << c.entry;
    EXPECT_NEAR(r.e, c.e, 0.002) << c.entry;
    EXPECT_NEAR(r.i, c.i, 0.3) << c.entry;
    EXPECT_NEAR(r.tp, c.tpJD, c.tpDays) << c.entry;
  }
  // The fixture replaced Halley: its H and slope (G = 4.0 -> K = 10).
  const CometRecord halley = lib.Record(FindComet(lib, "1P"));
  EXPECT_EQ(halley.h100, 550);
  EXPECT_EQ(halley.slope100, 1000);
  EXPECT_EQ(halley.epoch, 2449401);  // 1994 Feb 17.0 TT + 0.5
}

// The comet read in takes its short name as body name: cut to the 9
// characters of a body name, "/" as "_" as in names read from files; a
// comet without a name keeps its designation. The short name is used once.
TEST(CometName, ReplacesTheDesignationOfTheBodyReadIn) {
  struct Case {
    const char* shortName;
    int index;
    const char* name;  // body 14 afterwards
  };
  const Case cases[] = {
      {"Halley", 14, "Halley   "},
      {"Schwassmann", 14, "Schwassma"},
      {"Hale/Bopp", 14, "Hale_Bopp"},
      {"  ", 14, "1P       "},      // no name: the designation stays
      {"Halley", 15, "1P       "},  // past the last body: nothing is renamed
      {"Halley", 0, "1P       "},   // the Sun is never the comet
  };
  for (const Case& c : cases) {
    BodySet b;
    b.Allocate(40);
    b.bodyCount = 14;
    b.name[14] = "1P       ";
    b.name[0] = "Sun      ";
    std::string shortName = c.shortName;
    NameLibraryComet(b, c.index, shortName);
    EXPECT_EQ(b.name[14], c.name) << c.shortName << " at " << c.index;
    EXPECT_EQ(b.name[0], "Sun      ");
    EXPECT_TRUE(shortName.empty()) << c.shortName;
  }
}

// CometEls.txt gzip-compressed, with a damaged line: the other comets are
// imported, the line is listed in BIN/COMETS.LOG with file and line, and
// --strict stops at it instead.
TEST(BuiltCometLibrary, ABadCometElsLineIsListedOrStopsAStrictBuild) {
  TempDir d;
  std::string text = ReadWholeFile(std::filesystem::path(TRAVO_SOURCE_DIR) / "tests/fixtures/libraries/CometEls.txt");
  const size_t second = text.find('\n') + 1;
  text.replace(text.find("0.335950", second), 8, "0.33x950");  // 2P's q, line 2
  WriteWholeFile(d.path / "CometEls.txt", text);
  const std::string gz = (d.path / "CometEls.txt.gz").string();
  ASSERT_EQ(std::system(("gzip -c " + (d.path / "CometEls.txt").string() + " > " + gz).c_str()), 0);
  auto build = [&](const std::string& extra) {
    const std::string cmd = std::string(TRAVO_BUILD_DIR) + "/travo-mkdata --only comets --out " + d.str() + extra +
                            " --comets " + gz + " > " + d.str() + "log.txt 2>&1";
    return std::system(cmd.c_str());
  };
  ASSERT_EQ(build(""), 0) << ReadWholeFile(d.path / "log.txt");
  EXPECT_NE(ReadWholeFile(d.path / "log.txt").find("2 replaced, 0 added"), std::string::npos)
      << ReadWholeFile(d.path / "log.txt");
  EXPECT_EQ(ReadWholeFile(d.path / "BIN/COMETS.LOG"), gz + ":2: bad q '0.33x950'\n");
  EXPECT_NE(build(" --strict"), 0);
  EXPECT_NE(ReadWholeFile(d.path / "log.txt").find(gz + ":2: bad q '0.33x950'"), std::string::npos)
      << ReadWholeFile(d.path / "log.txt");
}
