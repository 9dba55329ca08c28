// The fixed tables built or loaded once at start-up and read by the screens,
// the graphics and the reductions: day names, time units, display colours,
// star and nebula colours, spectral-type codes, the 27-colour cube, the
// banner lettering; the long-term precession table is the frame code's.
//
// Colours are red + 256 * green + 65536 * blue.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/precession_table.h"

namespace travo::session {

constexpr int kTimeUnits = 5;         // day, hour, minute, second, Julian year
constexpr int kFileBodyColours = 32;  // bodies 0..31 take their colours from COLORS.DAT
constexpr int kSpectralClasses = 10;  // 0..9
constexpr int kBrightnessLevels = 256;  // -128..127
constexpr int kSpectralCodes = 80;
constexpr int kColourCubeEntries = 27;
constexpr int kBannerLines = 4;

struct FixedTables {
  std::array<std::string, 7> dayNames;               // "Sun".."Sat", 0 = Sunday
  std::array<std::string, kTimeUnits> unitNames;     // "day ", "hr  ", ...
  std::array<double, kTimeUnits> unitsPerDay{};      // 1, 24, 1440, 86400, 1/365.25
  std::array<std::string, kBannerLines> bannerLines;  // TITLE.110
  std::array<char, kSpectralClasses> spectralLetters{};  // class 9 has none (' ')
  std::array<std::string, kSpectralCodes> spectralCodes;  // "00".."M9"
  // starColours[class][level + 128]; class 9 stays black.
  std::array<std::array<int32_t, kBrightnessLevels>, kSpectralClasses> starColours{};
  std::array<int32_t, kBrightnessLevels> nebulaColours{};  // [level + 128]
  std::array<int32_t, kColourCubeEntries> colourCube{};
  frame::PrecessionTable precession;  // PRECDAT.BIN, read by the frame code

  int32_t StarColour(int spectralClass, int level) const {
    return starColours[spectralClass][level + 128];
  }
  int32_t NebulaColour(int level) const { return nebulaColours[level + 128]; }
};

// Fills the computed tables (everything but the banner lines, the body colours
// and the precession table, which come from files).
void BuildFixedTables(FixedTables& tables);

// The first four lines of TITLE.110 (line ends "\n" or "\r\n"). Missing file:
// RunError 53; fewer than four lines: RunError 62.
std::array<std::string, kBannerLines> ReadBannerLines(const std::string& path);

// COLORS.DAT: 32 entries of red, green, blue, the numbers separated by commas
// or line ends; components clamped to 0..255. Returns the 32 RGB colours.
// Fewer than 96 numbers: RunError 62 (input past end).
std::vector<int32_t> ParseBodyColours(std::string_view text);
// Reads the file into colours[0..31] (the vector grows when shorter).
// Missing file: RunError 53.
void ReadBodyColours(const std::string& path, std::vector<int>& colours);

// Whole file as bytes; RunError 53 when it cannot be opened.
std::string ReadWholeFile(const std::string& path);

}  // namespace travo::session
