/*
 * Computes the colour, unit and spectral-code tables that need no file, and turns the text of two
 * start-up files into banner lines and body colours. The computed part fills a FixedTables the
 * caller owns and leaves its file-based members alone. Both file readers load the whole file first
 * and then parse it in memory, so a missing file fails before any parsing, and a short one fails
 * without a partial result reaching the caller.
 */
#include "session/fixed_tables.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "core/errors.h"
#include "platform/canvas.h"
#include "session/text_value.h"

namespace travo::session {

namespace {

// The undimmed colour: used as it stands for levels below 0, multiplied by the dimming factor from
// level 0 up.
struct SpectralBase {
  char letter;
  int red, green, blue;
};

// Base colour and letter of the spectral classes 0..8 (class 9 stays black).
constexpr SpectralBase kSpectralBase[9] = {
    {'0', 130, 255, 255}, {'O', 105, 190, 255}, {'B', 115, 200, 255},
    {'A', 125, 210, 240}, {'F', 135, 220, 220}, {'G', 190, 225, 200},
    {'K', 210, 205, 175}, {'M', 240, 200, 150}, {'0', 255, 190, 130},
};

// The dimming factor per brightness level of the stars is held in single
// precision (0.8999999761581421), which decides the rounding of halves.
constexpr float kStarDimming = 0.9f;

// Halves round away from zero, after the value has been narrowed to double.
int RoundComponent(long double v) { return static_cast<int>(std::lround(static_cast<double>(v))); }

}  // namespace

void BuildFixedTables(FixedTables& t) {
  t.dayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  t.unitNames = {"day ", "hr  ", "min ", "sec ", "yrJ "};
  t.unitsPerDay = {1.0, 24.0, 1440.0, 86400.0, 1.0 / 365.25};

  for (int c = 0; c < kSpectralClasses; ++c) {
    auto& row = t.starColours[static_cast<size_t>(c)];
    row.fill(0);
    // kSpectralBase ends at class 8, so class 9 must leave before the lookup below; its row keeps
    // the zeros just filled in.
    if (c == 9) {
      t.spectralLetters[9] = ' ';
      continue;
    }
    const SpectralBase& base = kSpectralBase[c];
    t.spectralLetters[static_cast<size_t>(c)] = base.letter;
    for (int level = -128; level < 128; ++level) {
      int32_t colour;
      if (level < 0) {
        colour = platform::Rgb(base.red, base.green, base.blue);
      } else {
        // Level 0 gives factor 1, the base colour. At level 1 the red of class 2 is 115 *
        // 0.89999998 = 103.499997, stored as 103; an exact 0.9 would give 103.5 and so 104.
        const long double f = powl(static_cast<long double>(kStarDimming), level);
        colour = platform::Rgb(RoundComponent(base.red * f), RoundComponent(base.green * f),
                               RoundComponent(base.blue * f));
      }
      row[static_cast<size_t>(level + 128)] = colour;
    }
  }

  for (int level = -128; level < 128; ++level) {
    int32_t colour;
    if (level < 0) {
      colour = platform::Rgb(255, 0, 225);
    } else {
      // Double precision here, unlike the stars: level 1 gives red 229.5, stored as 230, where
      // kStarDimming would give 229.
      const double f = std::pow(0.9, level);
      colour = platform::Rgb(RoundComponent(255 * f), 0, RoundComponent(225 * f));
    }
    t.nebulaColours[static_cast<size_t>(level + 128)] = colour;
  }

  // The index runs backwards: entry 0 is the brightest (254, 254, 254), entry 8 pure red, entry 26
  // black.
  for (int a = 0; a <= 2; ++a)
    for (int b = 0; b <= 2; ++b)
      for (int c = 0; c <= 2; ++c)
        t.colourCube[static_cast<size_t>(26 - (9 * a + 3 * b + c))] =
            platform::Rgb(127 * a, 127 * b, 127 * c);

  // Needs the letters set by the class loop above. Code 52 is class 5, digit 2: "G2"; codes 0 to 9
  // are all "00".
  for (int i = 0; i < kSpectralCodes; ++i) {
    if (i < 10) {
      t.spectralCodes[static_cast<size_t>(i)] = "00";
    } else {
      t.spectralCodes[static_cast<size_t>(i)] =
          std::string(1, t.spectralLetters[static_cast<size_t>(i / 10)]) +
          static_cast<char>('0' + i % 10);
    }
  }
}

std::string ReadWholeFile(const std::string& path) {
  // Binary mode keeps "\r" in the text, so the parsers drop it themselves.
  std::ifstream in(path, std::ios::binary);
  if (!in) TRAVO_FAIL(kErrFileNotFound, path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::array<std::string, kBannerLines> ReadBannerLines(const std::string& path) {
  std::istringstream in(ReadWholeFile(path));
  std::array<std::string, kBannerLines> lines;
  for (auto& line : lines) {
    // A last line without a line end still counts; lines after the fourth are not looked at.
    if (!std::getline(in, line)) TRAVO_FAIL(kErrInputPastEnd, path + ": fewer than 4 lines");
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  return lines;
}

std::vector<int32_t> ParseBodyColours(std::string_view text) {
  // Numbers are separated by commas and line ends, blanks around them do not
  // count; blank lines are skipped, an empty field before a comma reads as 0.
  std::vector<double> numbers;
  std::string current;
  for (size_t i = 0; i <= text.size(); ++i) {
    // A line end is supplied after the last character, so a final number without one is still
    // stored.
    const char c = i < text.size() ? text[i] : '\n';
    if (c == ',' || c == '\n') {
      const std::string trimmed = TrimBlanks(current);
      // "255,,0" gives 255, 0, 0, while nothing is added for the empty rest of a line that ends in
      // a comma.
      if (!trimmed.empty() || c == ',') numbers.push_back(static_cast<double>(TextValue(trimmed)));
      current.clear();
    } else if (c != '\r') {
      current += c;
    }
  }
  // Numbers beyond the first 96 are ignored.
  if (numbers.size() < 3 * kFileBodyColours)
    TRAVO_FAIL(kErrInputPastEnd, "COLORS.DAT: " + std::to_string(numbers.size()) +
                                     " numbers, 96 needed");
  std::vector<int32_t> colours(kFileBodyColours);
  for (int i = 0; i < kFileBodyColours; ++i) {
    int rgb[3];
    for (int k = 0; k < 3; ++k) {
      double v = numbers[static_cast<size_t>(3 * i + k)];
      if (!(v >= 0)) v = 0;  // also NaN-safe
      if (v > 255) v = 255;
      rgb[k] = static_cast<int>(std::lround(v));
    }
    colours[static_cast<size_t>(i)] = platform::Rgb(rgb[0], rgb[1], rgb[2]);
  }
  return colours;
}

// Parsing finishes before colours is touched, so a failure leaves the vector as it was; entries
// from 32 on keep their values.
void ReadBodyColours(const std::string& path, std::vector<int>& colours) {
  const std::vector<int32_t> file = ParseBodyColours(ReadWholeFile(path));
  if (colours.size() < file.size()) colours.resize(file.size(), 0);
  for (size_t i = 0; i < file.size(); ++i) colours[i] = file[i];
}

}  // namespace travo::session
