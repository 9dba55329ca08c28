// The fixed tables of the start-up: computed tables and the small files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/errors.h"
#include "session/fixed_tables.h"
#include "session/text_value.h"

namespace travo::session {
namespace {

// Colours are packed with red in the lowest byte, then green, then blue, which is why the expected
// values are written as r + 256 g + 65536 b.
int Red(int32_t c) { return c & 255; }
int Green(int32_t c) { return (c >> 8) & 255; }
int Blue(int32_t c) { return (c >> 16) & 255; }

class TablesTest : public ::testing::Test {
 protected:
  // The test framework makes a new fixture object for each test, so the tables are built afresh
  // and a test cannot disturb the next one.
  void SetUp() override { BuildFixedTables(t); }
  FixedTables t;
};

TEST_F(TablesTest, DayNamesAndTimeUnits) {
  const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(t.dayNames[static_cast<size_t>(i)], days[i]);
  const struct {
    const char* name;
    double perDay;
  } units[] = {{"day ", 1}, {"hr  ", 24}, {"min ", 1440}, {"sec ", 86400}, {"yrJ ", 1 / 365.25}};
  // The names are padded to four characters. The rate is the number of units in one day, so a
  // Julian year has 1/365.25. kTimeUnits must not exceed the five rows listed, or the loop would
  // read past them.
  for (int i = 0; i < kTimeUnits; ++i) {
    EXPECT_EQ(t.unitNames[static_cast<size_t>(i)], units[i].name);
    EXPECT_DOUBLE_EQ(t.unitsPerDay[static_cast<size_t>(i)], units[i].perDay);
  }
}

TEST_F(TablesTest, StarColoursDimWithTheSinglePrecisionFactor) {
  // Level 0 and every negative level are the base colour.
  EXPECT_EQ(t.StarColour(0, 0), 130 + 256 * 255 + 65536 * 255);
  // A negative level is not a brightening: -1 gives the undimmed base colour, just as 0 does.
  EXPECT_EQ(t.StarColour(7, -1), 240 + 256 * 200 + 65536 * 150);
  EXPECT_EQ(t.StarColour(7, -128), t.StarColour(7, 0));
  // 255 x 0.9 is exactly 229.5; with 0.9 held in single precision the
  // product is just below and rounds down. 190 x 0.9 = 171 either way.
  EXPECT_EQ(Red(t.StarColour(8, 1)), 229);
  EXPECT_EQ(Green(t.StarColour(8, 1)), 171);
  EXPECT_EQ(Blue(t.StarColour(8, 1)), 117);
  // Level 2: 125 x 0.81 = 101.25 -> 101.
  EXPECT_EQ(Red(t.StarColour(3, 2)), 101);
  // Level 127 is black to the last bit (0.9^127 is about 1.5e-6).
  for (int c = 0; c < 9; ++c) EXPECT_EQ(t.StarColour(c, 127), 0) << c;
  // Class 9 has no colour.
  for (int level = -128; level < 128; ++level) ASSERT_EQ(t.StarColour(9, level), 0);
}

// Levels up to 0 give the base colour of red 255, green 0 and blue 225; dimming starts at level 1.
TEST_F(TablesTest, NebulaColours) {
  EXPECT_EQ(t.NebulaColour(-128), 255 + 65536 * 225);
  EXPECT_EQ(t.NebulaColour(-1), 255 + 65536 * 225);
  EXPECT_EQ(t.NebulaColour(0), 255 + 65536 * 225);
  // Here 255 x 0.9 = 229.5 gives 230, where StarColour gives 229 for the same product. Blue
  // follows suit: 225 x 0.9 = 202.5 gives 203. The two tables must therefore not share one
  // rounding.
  EXPECT_EQ(Red(t.NebulaColour(1)), 230);
  EXPECT_EQ(Green(t.NebulaColour(1)), 0);
  EXPECT_EQ(Blue(t.NebulaColour(1)), 203);
  EXPECT_EQ(t.NebulaColour(127), 0);
}

// With a, b and c from 0 to 2, entry 26 - (9a + 3b + c) has red 127a, green 127b and blue 127c.
// The cube thus runs backwards: black is the last entry and the brightest the first.
TEST_F(TablesTest, ColourCube) {
  EXPECT_EQ(t.colourCube[26], 0);
  EXPECT_EQ(t.colourCube[0], 254 + 256 * 254 + 65536 * 254);
  // a = 1, b = 0, c = 2: entry 26 - 11 = 15.
  EXPECT_EQ(t.colourCube[15], 127 + 65536 * 254);
  // a = 0, b = 2, c = 0: entry 20.
  EXPECT_EQ(t.colourCube[20], 256 * 254);
}

// The tens of the index pick the letter and the units are the digit: 25 takes letter 2, B, and
// gives B5. Below 10 the digit is dropped, so 9 gives 00 and not 09.
TEST_F(TablesTest, SpectralCodes) {
  const struct {
    int index;
    const char* code;
  } cases[] = {{0, "00"}, {9, "00"}, {10, "O0"}, {19, "O9"}, {25, "B5"}, {30, "A0"},
               {44, "F4"}, {52, "G2"}, {68, "K8"}, {70, "M0"}, {79, "M9"}};
  for (const auto& c : cases) EXPECT_EQ(t.spectralCodes[static_cast<size_t>(c.index)], c.code);
  // The length is given explicitly, so the check does not rely on a terminating zero after the
  // nine letters.
  EXPECT_EQ(std::string(t.spectralLetters.data(), 9), "0OBAFGKM0");
}

// The numbers are taken as one stream, three to an entry, with commas and line ends both
// separating them. In the first entry 300 becomes 255, -5 becomes 0 and 12.6 becomes 13.
TEST(BodyColoursFile, ComponentsAreClampedAndSeparatorsAccepted) {
  std::string text = "300, -5, 12.6\r\n";      // clamped and rounded
  text += "1,2\n3\n";                           // an entry over two lines
  text += "\n";                                 // a blank line is skipped
  text += "4,,6\n";                             // an empty field reads 0
  for (int i = 3; i < 32; ++i) text += "7, 8, 9,\n";  // trailing commas
  const std::vector<int32_t> c = ParseBodyColours(text);
  // The size is asserted so that the test stops here before indexing a shorter vector.
  ASSERT_EQ(c.size(), 32u);
  EXPECT_EQ(c[0], 255 + 0 + 65536 * 13);
  EXPECT_EQ(c[1], 1 + 256 * 2 + 65536 * 3);
  EXPECT_EQ(c[2], 4 + 0 + 65536 * 6);
  EXPECT_EQ(c[31], 7 + 256 * 8 + 65536 * 9);
}

// The text has 31 x 3 + 2 = 95 numbers where 96 are needed. An empty field reads as 0, but a
// number missing at the end is an error.
TEST(BodyColoursFile, TooFewNumbersIsInputPastEnd) {
  std::string text;
  for (int i = 0; i < 31; ++i) text += "1, 2, 3\n";
  text += "1, 2\n";
  try {
    ParseBodyColours(text);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), kErrInputPastEnd);
  }
}

TEST(BodyColoursFile, MissingFileAndVectorGrowth) {
  std::vector<int> colours(4, -1);
  try {
    ReadBodyColours("/nonexistent/COLORS.DAT", colours);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), kErrFileNotFound);
  }
  const auto path = std::filesystem::temp_directory_path() / "travo_colors_test.dat";
  {
    // The inner block closes the stream, so the text is on disk before the file is read. Entry i
    // has red i and nothing else, and its packed colour is therefore i itself.
    std::ofstream out(path);
    for (int i = 0; i < 32; ++i) out << i << ",0,0\n";
  }
  // Forty entries are more than the 32 of the file, so the ones still at -1 show where the reader
  // stopped.
  colours.assign(40, -1);
  ReadBodyColours(path.string(), colours);
  EXPECT_EQ(colours[31], 31);
  EXPECT_EQ(colours[32], -1);  // entries beyond 31 are not the file's
  std::filesystem::remove(path);
}

TEST(BannerFile, FourLinesWithoutLineEnds) {
  const auto path = std::filesystem::temp_directory_path() / "travo_title_test.110";
  {
    // Binary mode writes the mixed line ends exactly as given on any platform.
    std::ofstream out(path, std::ios::binary);
    out << "one\r\ntwo\nthree  \r\nfour\nfive\n";
  }
  const auto lines = ReadBannerLines(path.string());
  EXPECT_EQ(lines[0], "one");
  // The carriage return is removed but the two trailing blanks stay, so the reader must not trim
  // the lines. The fifth line of the file is ignored.
  EXPECT_EQ(lines[2], "three  ");
  EXPECT_EQ(lines[3], "four");
  {
    // Opening the file again empties it; with three lines left, the fourth read has to raise the
    // error.
    std::ofstream out(path, std::ios::binary);
    out << "one\ntwo\nthree\n";
  }
  try {
    ReadBannerLines(path.string());
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), kErrInputPastEnd);
  }
  std::filesystem::remove(path);
}

// Reading stops at the first character that cannot continue the number, and what came before
// counts: 2000,1 gives 2000 and the unfinished exponent of 1e is dropped. A D works as an exponent
// letter like E. A blank after the sign ends the number before any digit, so the result is 0.
TEST(TextValueTest, ReadsTheLeadingNumber) {
  const struct {
    const char* text;
    // The comparison is exact, so fractions such as 0.013L carry the L suffix; a double literal
    // would differ wherever long double is wider.
    long double value;
  } cases[] = {{"12abc", 12},  {"abc", 0},   {"", 0},       {"  -3.5e2x", -350}, {"1D3", 1000},
               {"1e", 1},      {".", 0},     {"+.5", 0.5L}, {"- 5", 0},          {"2000,1", 2000},
               {"0.0130", 0.013L}, {"\t7", 7}};
  for (const auto& c : cases) EXPECT_EQ(TextValue(c.text), c.value) << c.text;
  // A value beyond the range of long double becomes infinity and raises no error.
  EXPECT_TRUE(std::isinf(TextValue("1e99999")));
}

}  // namespace
}  // namespace travo::session
