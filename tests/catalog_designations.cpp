// Provisional designations: readable and packed forms (the MPC's rules), and
// the asteroid filter's number line with designations as bounds.
#include <gtest/gtest.h>

#include "catalog/asteroids.h"
#include "catalog/designations.h"
#include "scratch_files.h"

using namespace travo::catalog;

TEST(Designations, PackedAndReadableForms) {
  // Examples of the MPC's documentation of packed provisional designations.
  struct Case {
    const char* readable;
    const char* packed;
  };
  const Case cases[] = {
      {"1995 XA", "J95X00A"},   {"1995 XL1", "J95X01L"},   {"1995 FB13", "J95F13B"},
      {"1998 SQ108", "J98SA8Q"}, {"1998 SV127", "J98SC7V"}, {"1998 SS162", "J98SG2S"},
      {"2099 AZ193", "K99AJ3Z"}, {"2008 AA360", "K08Aa0A"}, {"2007 TA418", "K07Tf8A"},
      {"2022 OU15", "K22O15U"},  {"1927 LA", "J27L00A"},   {"2040 P-L", "PLS2040"},
      {"3138 T-1", "T1S3138"},  {"1010 T-2", "T2S1010"},   {"4101 T-3", "T3S4101"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackDesignation(c.readable), c.packed) << c.readable;
    EXPECT_EQ(UnpackDesignation(c.packed), c.readable) << c.packed;
    EXPECT_TRUE(IsPackedDesignation(c.packed)) << c.packed;
    EXPECT_EQ(PackDesignation(c.packed), c.packed) << c.packed;
  }
  // Typed forms: lower case, no blank, blanks around.
  EXPECT_EQ(PackDesignation("2022ou15"), "K22O15U");
  EXPECT_EQ(PackDesignation("  2022 OU15 "), "K22O15U");
  // Not designations: names, numbers, an I as half-month letter, a cycle
  // beyond the packed range, a year outside 1800..2199, leading zeros.
  for (const char* t : {"EROS", "433", "2022", "2022 IA", "2022 ZA", "2022 AA620", "1799 AA", "2022 AA01", "", "1974 FV1 X"})
    EXPECT_EQ(PackDesignation(t), "") << t;
  EXPECT_FALSE(IsPackedDesignation("Eros     "));
  EXPECT_FALSE(IsPackedDesignation("1974 FV1 "));
  // The 9-character session name: readable, else without its blank.
  EXPECT_EQ(DesignationLabel("K22O15U"), "2022 OU15");
  EXPECT_EQ(DesignationLabel("K07Tf8A"), "2007TA418");
  // The extended form (cycles from 620) stays packed.
  EXPECT_TRUE(IsPackedDesignation("_OA004S"));
  EXPECT_EQ(DesignationLabel("_OA004S"), "_OA004S");
}

// FILTER.AST's number line: numbers bound the numbered bodies, designations
// the unnumbered ones (numbered first, then by packed designation); the
// template's 1e9 bounds nothing.
TEST(Designations, FilterNumberLineTakesDesignations) {
  scratch::TempDir d;
  auto filterWith = [&](const std::string& numberLine) {
    std::string text = AsteroidFilterText(DefaultAsteroidFilter());
    text = text.substr(0, text.rfind("Asteroid number")) + "Asteroid number           min, max: " + numberLine + "\n";
    scratch::WriteWholeFile(d.path / "FILTER.AST", text);
    return ReadAsteroidFilter((d.path / "FILTER.AST").string());
  };
  AsteroidRecord numbered, early, late;
  for (AsteroidRecord* r : {&numbered, &early, &late}) EncodeElements({0.1, 5, 0, 0, 2.5, 0}, *r);
  numbered.name = "Eros     ";
  early.name = "J27L00A  ";
  late.name = "K22O15U  ";
  struct Case {
    const char* line;
    bool numbered, early, late;
  };
  const Case cases[] = {
      {"1 1e9", true, true, true},                 // the template
      {"1 1000", true, false, false},              // numbers only
      {"500 1000", false, false, false},
      {"1 2000 AA", true, true, false},            // numbered, then up to 2000 AA
      {"2000 AA 2099 YZ", false, false, true},     // unnumbered from 2000 on
      {"J27L00A K22O15U", false, true, true},      // packed bounds
      {"1927 LA 1927 LA", false, true, false},
  };
  for (const Case& c : cases) {
    const AsteroidFilter f = filterWith(c.line);
    EXPECT_EQ(PassesFilter(f, 433, numbered), c.numbered) << c.line;
    EXPECT_EQ(PassesFilter(f, 700000, early), c.early) << c.line;
    EXPECT_EQ(PassesFilter(f, 700001, late), c.late) << c.line;
  }
}
