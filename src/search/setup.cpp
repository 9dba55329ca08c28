// Search set-up dialogs and their parsers.
#include "search/setup.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "catalog/designations.h"
#include "core/text.h"
#include "core/format_mask.h"
#include "platform/cp437.h"
#include "platform/system.h"
#include "search/lunar_eclipse.h"
#include "search/reports.h"

namespace travo::search {
namespace {

// The dialogs draw in one fixed rectangle at the right of the screen, rows 19 to 29, and put their
// menu lines, entry line and messages on hard-coded rows inside it. Each answer goes from the
// console through a parser that writes into the shared SearchSettings, and a non-empty string from
// a parser makes the dialog ask again. The order of the prompts matters, because the upper bound
// of a limit depends on the body chosen before it.
constexpr int kPanelColumn = 76;  // the right-hand panel of the ephemeris screen
constexpr int kPanelWidth = 23;   // columns 76..98: the status texts of the menu end at 97
constexpr int kPanelTop = 19;
constexpr int kPanelBottom = 29;
constexpr int kYellow = 14;
constexpr int kBlue = 1;
constexpr int kGreen = 10;
constexpr char kDegree = static_cast<char>(248);  // CP437 degree sign
constexpr int kEntryLength = 18;



// A typed number as an int32, rounded half to even like an integer
// conversion, and held inside the int32 range so that an absurd entry cannot
// overflow.
int32_t RoundToInt32(double v) {
  // NaN compares false with 0, so it takes the upper end of the range, like plus infinity.
  if (!std::isfinite(v)) return v < 0 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
  // In the default rounding mode a tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  const double r = std::nearbyint(v);
  // The range is tested on the double, before the cast, because converting an out-of-range double
  // to int32_t is undefined behaviour.
  if (r >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Printing blanks, rather than clearing the console, leaves the rest of the screen as it was. Only
// text on rows kPanelTop to kPanelBottom is erased, so a prompt must not write below them.
void ClearPanel(platform::Console& console) {
  const std::string blanks(kPanelWidth, ' ');
  for (int row = kPanelTop; row <= kPanelBottom; ++row)
    console.PrintAt(row, kPanelColumn, blanks, kYellow, kBlue);
}

// Reads a line at the cursor (a click ends it empty).
std::string ReadEntry(platform::Console& console) {
  console.ShowCursor(true);
  std::string line = console.ReadLine(kEntryLength);
  console.ShowCursor(false);
  return Upper(Trim(line));
}

// One menu line. The same entry serves to draw the line, to test a click on it and to name its
// key, so the three cannot drift apart.
struct MenuOption {
  int row;
  const char* text;
  char key;
};

// Waits for one of the option keys or Esc ("\x1b"); a left click on an
// option line counts as its key. Returns the key, upper-cased.
char WaitOption(platform::Console& console, const std::vector<MenuOption>& options) {
  for (;;) {
    const platform::InputEvent event = console.WaitEvent();
    if (event.kind == platform::InputEvent::Kind::Click && !event.graphics) {
      for (const MenuOption& o : options) {
        // The clickable width is the whole text with its padding blanks. " S = Spatial " has 13
        // characters and so answers to columns 76 to 88.
        const int length = static_cast<int>(std::string_view(o.text).size());
        if (event.row == o.row && event.col >= kPanelColumn &&
            event.col < kPanelColumn + length)
          return o.key;
      }
      continue;
    }
    // Events with a key name longer than one character are skipped, as are clicks that hit no
    // option; the loop ends only on Esc or a listed option.
    if (event.kind != platform::InputEvent::Kind::Key || event.key.size() != 1) continue;
    const char key = static_cast<char>(std::toupper(static_cast<unsigned char>(event.key[0])));
    if (key == '\x1b') return key;
    for (const MenuOption& o : options)
      if (o.key == key) return key;
  }
}

// This clears the whole console and not just the panel, so whatever surrounded the dialog is gone
// when it returns.
void LeaveDialog(platform::Console& console) {
  console.SetColor(kYellow, kBlue);
  console.Clear();
  console.ShowCursor(false);
}

// The Moon counts as present only if its number lies within 1..bodyCount. With moonIndex 10 and 9
// bodies the Moon options are not offered.
bool MoonInSet(const SetupContext& c) { return c.moonIndex >= 1 && c.bodyCount >= c.moonIndex; }

void AskBodies(platform::Console& console, BodyPromptForm form, const SetupContext& context,
               SearchSettings& settings) {
  ClearPanel(console);
  console.PrintAt(20, kPanelColumn, "Enter Name or # ", kYellow, kBlue);
  console.PrintAt(21, kPanelColumn, "of Selected body ");
  console.PrintAt(22, kPanelColumn, "-1=All,#-#=Range ");
  console.Locate(23, kPanelColumn);
  // ParseBodyEntry resets the body and range fields at its start, so a new answer does not inherit
  // those of a refused one.
  for (;;) {
    const std::string entry = ReadEntry(console);
    const std::string problem = ParseBodyEntry(entry, form, context, settings);
    if (problem.empty()) break;
    // Said on the panel's last row; the body is asked again.
    console.PrintAt(24, kPanelColumn, std::string(21, ' '), kYellow, kBlue);
    // The conversion comes before the cut: in CP437 one byte is one column, while cutting UTF-8 at
    // 21 bytes could split a character.
    console.PrintAt(24, kPanelColumn, platform::Utf8ToCp437(problem).substr(0, 21), 12, kBlue);
    console.PrintAt(23, kPanelColumn, std::string(21, ' '), kYellow, kBlue);
    console.Locate(23, kPanelColumn);
  }
  ClearPanel(console);
}

}  // namespace

// The number is copied out character by character and only then given to strtod, which by itself
// would also accept words such as INF or NAN and hexadecimal. Text such as "NANCY" therefore reads
// as 0, which the callers take as a sign that it may be a name.
double LeadingValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  bool digits = false;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    number += text[i++];
    digits = true;
  }
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      number += text[i++];
      digits = true;
    }
  }
  // A sign or a point without any digit is no number, so "-" and "." give 0.
  if (!digits) return 0;
  // The exponent is added only if digits follow its letter: "1D3" gives 1000, but "2EROS" stays 2.
  // D is rewritten as e because strtod does not know it.
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::string exponent = "e";
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    bool expDigits = false;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
      exponent += text[j++];
      expDigits = true;
    }
    if (expDigits) number += exponent;
  }
  return std::strtod(number.c_str(), nullptr);
}

// The text must already be upper-cased, since only the stored names are converted here. The search
// starts at 1, so body 0 cannot be found by name.
int FindBodyByName(std::string_view text, const SetupContext& context) {
  if (text.empty() || !context.names) return -1;
  // The count is held to the length of the name list, so a short list is not read past its end; an
  // empty list gives -1 and neither loop runs.
  const int last = std::min<int>(context.bodyCount, static_cast<int>(context.names->size()) - 1);
  // A provisional designation typed in either form ("K22O15U", "2022 OU15")
  // finds the body carrying it under its readable name.
  const std::string packed = catalog::PackDesignation(std::string(text));
  if (!packed.empty())
    for (int i = 1; i <= last; ++i)
      if (catalog::PackDesignation(Trim((*context.names)[i])) == packed) return i;
  // The lowest-numbered body whose name contains the text wins, so a short fragment can match an
  // earlier body than the one meant. Names are compared on their first 9 characters, and a longer
  // text matches nothing here.
  for (int i = 1; i <= last; ++i) {
    std::string name = Upper((*context.names)[i]);
    if (name.size() > 9) name.resize(9);
    if (Contains(name, text)) return i;
  }
  return -1;
}

// The entry is first read as a number, and later rules then correct that reading: pair or star
// after "/", number out of range, "a-b" range, and name. The order matters, because each rule
// tests what the earlier ones left in selectedBody and secondBody. starMode and customDirection
// must be set by the caller beforehand, as they decide what the part after "/" means.
std::string ParseBodyEntry(std::string_view entry, BodyPromptForm form, const SetupContext& context,
                           SearchSettings& s) {
  std::string problem;
  const int n = context.bodyCount;
  std::string t = Upper(Trim(entry));
  int32_t number = RoundToInt32(LeadingValue(t));
  s.selectedBody = number;
  s.secondBody = -1;
  s.rangeLow = 0;
  s.rangeHigh = n;
  s.rangeActive = false;

  // "-n": the range 0..n.
  if (number < -1) {
    // The entry is rewritten as a range for the "a-b" rule below: "-5" becomes "0-5". Negation is
    // done in 64 bits because the lowest int32 value has no positive counterpart in 32 bits.
    t = "0-" + std::to_string(-static_cast<int64_t>(number));
    number = 0;
    s.selectedBody = 0;
  }

  const size_t slash = t.find('/');
  // A custom direction enters here even without a "/", since it always uses star slot 0 and needs
  // no star number.
  if (slash != std::string::npos || s.customDirection) {
    if (!t.empty() && t.back() == 'C') s.longitudeMode = true;
    const std::string after = slash == std::string::npos ? "" : t.substr(slash + 1);
    if (s.starMode) {
      if (s.customDirection) {
        s.oneStar = true;
        s.starIndex = 0;
      } else {
        s.oneStar = false;
        s.starIndex = 0;
        const int32_t wanted = RoundToInt32(LeadingValue(after));
        if (context.stars && !after.empty()) {
          // Star numbers are searched from slot 1, as slot 0 holds the custom direction. The count
          // is also held to the length of the number list, to stay inside it.
          const int count = std::min<int>(context.stars->count,
                                          static_cast<int>(context.stars->catalogueNumber.size()) - 1);
          for (int k = 1; k <= count; ++k) {
            if (context.stars->catalogueNumber[k] == wanted) {
              s.oneStar = true;
              s.starIndex = k;
              break;
            }
          }
        }
      }
    } else if (slash != std::string::npos) {
      // Text that is no number also reads as 0, so body 0 is accepted as second body only when "0"
      // is typed literally. Other text stays at -1 until the name lookup further down.
      if (after == "0") {
        s.secondBody = 0;
      } else {
        const int32_t second = RoundToInt32(LeadingValue(after));
        if (second > 0) s.secondBody = second;
      }
    }
  }

  auto hasLetter = [](const std::string& x) {
    return std::any_of(x.begin(), x.end(), [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)); });
  };
  // "2022 OU15" reads as 2022 but is a designation: the name rules below take it.
  if (s.selectedBody > n && hasLetter(Trim(t.substr(0, slash)))) s.selectedBody = 0;
  // With 100 bodies, "250" becomes selectedBody 101 with originBody set in the spatial form, while
  // the angular form refuses it and falls back to -1.
  if (s.selectedBody > n) {
    if (form == BodyPromptForm::Spatial) {
      s.selectedBody = n + 1;
      s.originBody = true;
    } else {
      // A number no body has would have run the search for every body.
      problem = "No body number " + std::to_string(s.selectedBody);
      s.selectedBody = -1;
    }
  }

  // "a-b": pairs with at least one body in the range.
  const size_t dash = t.find('-', 1);
  if (number >= 0 && dash != std::string::npos) {
    int32_t a = RoundToInt32(LeadingValue(std::string_view(t).substr(0, dash)));
    int32_t b = RoundToInt32(LeadingValue(std::string_view(t).substr(dash + 1)));
    // The ends may be typed in either order and are then held to 0..n, with b limited first so
    // that a cannot exceed it. With 100 bodies, "300-40" gives 40..100. A range covering all of
    // 0..n leaves rangeActive false.
    if (b < a) std::swap(a, b);
    a = std::max(a, 0);
    b = std::max(b, 0);
    b = std::min(b, n);
    a = std::min(a, b);
    s.rangeLow = a;
    s.rangeHigh = b;
    s.rangeActive = (b - a < n);
    s.selectedBody = -1;
  }

  // A name: text longer than two characters that reads as 0. A star number
  // alone, with no text before "/", selects every body; a name no body has
  // is refused (it would have run the search for every body).
  if (s.selectedBody == 0 && s.secondBody == -1 && t.size() > 2) {
    // If there is no slash, substr with npos takes the whole text. In "/123" the name is empty:
    // the lookup gives -1, which means every body, and no problem is reported.
    const std::string name = Trim(t.substr(0, slash));
    s.selectedBody = FindBodyByName(name, context);
    if (s.selectedBody < 0 && !name.empty()) problem = "No body named " + name;
  }

  // Names on either side of "/" ("EROS/3", "VENUS/0", "MARS/JUPITER"): each
  // side that is no number is looked up, and a name no body has is refused
  // (it would have left the Sun, or every body, in its place).
  if (slash != std::string::npos && !s.starMode && !s.customDirection) {
    const std::string before = Trim(t.substr(0, slash));
    const std::string after = Trim(t.substr(slash + 1));
    if (hasLetter(before)) {
      const int id = FindBodyByName(before, context);
      if (id < 0) problem = "No body named " + before;
      else s.selectedBody = id;
    }
    if (hasLetter(after) && after != "C") {
      const int id = FindBodyByName(after, context);
      if (id < 0) problem = "No body named " + after;
      else s.secondBody = id;
    } else if (after == "0") {
      s.secondBody = 0;
    }
  }

  // A body is not paired with itself: "3/3" ends as body 3 with no second body.
  if (s.secondBody < 0 || s.secondBody > n || s.secondBody == s.selectedBody) s.secondBody = -1;
  return problem;
}

// On refusal body is left at -1, which also means all bodies, so the caller has to look at the
// returned text and not at body alone.
std::string ParseExtremesBody(std::string_view entry, const SetupContext& context, int32_t& body) {
  const std::string t = Upper(Trim(entry));
  body = RoundToInt32(LeadingValue(t));
  // A designation that starts with its year ("2022 OU15") is a name.
  const bool named = std::any_of(t.begin(), t.end(), [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)); });
  // Setting the number to 0 sends the entry past the range test and on to the name lookup below.
  if (named && body > 0) body = 0;
  // Only -1 (all) and the body numbers 0..N mean anything to the search.
  if (body > context.bodyCount || body < -1) {
    const std::string problem = "No body number " + Trim(entry);
    body = -1;
    return problem;
  }
  // A plain "0" is too short for the name rule and stays body 0, as does an empty entry.
  if (body == 0 && t.size() > 2) {
    body = FindBodyByName(t, context);
    if (body < 0) return "No body named " + Trim(entry);
  }
  return "";
}

// ParseDistanceEntry asks this again, so typing "/A" when the line was not shown has no effect.
bool FarthestOffered(const SearchSettings& s, int n) { return s.selectedBody > 0 || n < 64; }

// The bound shrinks as the number of bodies grows, but only when no single body is chosen. With
// 600 bodies and all selected it is 30000; the range 3-7 spans 4 and raises it to 300000. The
// range fields must therefore be set before this is called.
int32_t DistanceBound(const SearchSettings& s, int n) {
  constexpr int32_t kMax = 9999999;
  int32_t bound = kMax;
  if (s.selectedBody == -1) {
    if (n >= 8192) bound = 5000;
    else if (n >= 2024) bound = 15000;
    else if (n >= 513) bound = 30000;
    else if (n >= 129) bound = 60000;
    // A small range is cheap to search: ten times the bound, within the
    // overall upper bound of the limit.
    if (s.rangeHigh - s.rangeLow < 11) bound = static_cast<int32_t>(std::min<int64_t>(int64_t{bound} * 10, kMax));
  }
  return bound;
}

// The typed text as a note quotes it.
static std::string QuotedEntry(const std::string& t) {
  // A longer entry keeps 11 characters plus "~", so the quoted text holds at most 12.
  const std::string cut = t.size() > 12 ? t.substr(0, 11) + "~" : t;
  return "'" + platform::Utf8ToCp437(cut) + "'";
}

// A limit in the note: up to three decimals, trailing zeros dropped.
static std::string LimitText(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  // The format always prints a point, so the loop above stops there and cannot eat zeros of the
  // whole part: 30.000 becomes "30." and then "30".
  if (s.back() == '.') s.pop_back();
  return s;
}

// The sign is ignored and the value is rounded to whole thousands of km, so "0.4" gives 0 and
// cancels. With a bound of 30000, "50000" is stored as 30000 together with a note.
void ParseDistanceEntry(std::string_view entry, int n, SearchSettings& s) {
  const std::string t = Upper(Trim(entry));
  const double bound = DistanceBound(s, n);
  const double v = std::fabs(LeadingValue(t));
  s.distanceLimit = std::min(RoundToInt32(v), static_cast<int32_t>(bound));
  s.limitNote.clear();
  if (!(v <= bound))
    s.limitNote = "Dmax " + LimitText(bound) + " (/1000 km), the largest for this search: " +
                  QuotedEntry(Trim(entry)) + " asked";
  // "/A" is handled last because it replaces the typed limit; a note about the bound would then
  // describe a limit no longer in use.
  if (Contains(t, "/A") && FarthestOffered(s, n)) {
    s.distanceLimit = SearchSettings::kFarthestLimit;
    s.farthest = true;
    s.limitNote.clear();
  }
}

double AngleBound(const SearchSettings& s, int n) {
  // The square is formed in double because n * n overflows a 32-bit int from 46341 bodies on.
  const double q = static_cast<double>(n) * n;
  // With 100 bodies q is 10000: every body gives 5 degrees, one chosen body 30, and a chosen pair
  // 75. A chosen body never reaches the smaller bands, however large the set is.
  const bool selected = s.selectedBody >= 0;
  double bound;
  if (selected && q < 1024) bound = 75;
  else if (q < 257) bound = 45;
  else if (q < 1025 || selected) bound = s.secondBody >= 0 ? 75 : 30;
  else if (q < 4097) bound = 12;
  else if (q < 65536) bound = 5;
  else if (q < 1100000) bound = 2;
  else if (q < 8100000) bound = 1;
  else if (q < 21000000) bound = 0.75;
  else if (q < 65000000) bound = 0.5;
  else if (q < 1000000000) bound = 0.25;
  else bound = 0.125;
  // For a single star the bound is doubled but held to 30: 5 becomes 10, while 75 becomes 30.
  if (s.oneStar) bound = std::min(2 * bound, 30.0);
  return bound;
}

// Angles are kept in thousandths of a degree, so "1.6" is stored as 1600. The options after "/"
// are applied after the number because some of them replace it. The body choice and starMode must
// already be settled, since both the bound and the allowed options depend on them.
std::string ParseAngleEntry(std::string_view entry, char key, int n, SearchSettings& s) {
  std::string problem;
  const std::string t = Upper(Trim(entry));
  const double bound = AngleBound(s, n) * 1000;
  double value = LeadingValue(t) * 1000;
  s.limitNote.clear();
  // A huge exponent such as "1E999" reads as infinity, and is caught here before it is rounded.
  if (!std::isfinite(value) || std::fabs(value) > bound) {
    value = value < 0 ? -bound : bound;
    s.limitNote = "Max angle " + LimitText(bound / 1000) + kDegree + ", the largest for this search: " +
                  QuotedEntry(Trim(entry)) + " asked";
  }
  s.angleLimit = RoundToInt32(value);

  const size_t m = t.find("/M");
  if (m != std::string::npos) {
    s.multipleConjunction = true;
    const int32_t count = RoundToInt32(LeadingValue(std::string_view(t).substr(m + 2)));
    // Two is taken off the typed count with a floor of 1: "/M5" gives 3, and "/M" without a number
    // gives 1. The subtraction is done in 64 bits so that the lowest int32 value cannot wrap
    // around.
    s.multipleMinimum = std::max<int64_t>(int64_t{count} - 2, 1);
  }

  if (Contains(t, "/")) {
    // Only the last character is examined, so C, O, Q or E has to end the entry: "2/M4/C" sets
    // both options, while in "2/M4" the last character is a digit and matches none.
    const char option = t.back();
    if (option == 'C') s.longitudeMode = true;
    if ((s.selectedBody >= 0 && key == 'A') || key == 'M' || key == 'E') {
      // These three options put a fixed limit in place of the typed angle, so a note about the
      // bound no longer applies.
      if (option == 'O' || option == 'Q' || option == 'E') s.limitNote.clear();
      if (option == 'O') {
        s.opposition = true;
        s.longitudeMode = true;
        s.angleLimit = SearchSettings::kOppositionLimit;
      } else if (option == 'Q') {
        s.quadrature = true;
        s.longitudeMode = true;
        s.angleLimit = SearchSettings::kQuadratureLimit;
      } else if (option == 'E') {
        s.maxElongation = true;
        s.longitudeMode = false;
        s.angleLimit = SearchSettings::kOppositionLimit;
      }
    } else if (option == 'O' || option == 'Q' || option == 'E') {
      // Oppositions, quadratures and elongations are of one chosen body and
      // the planets: with every body, or the stars, the option would be
      // dropped unseen.
      problem = std::string("/") + option + " does not apply";
    }
  }

  // In star mode the limit moves to its own field and angleLimit becomes 0. Code that asks whether
  // an angular search is set has to test both, as SetUpSearch does.
  if (s.starMode) {
    s.starAngleLimit = s.angleLimit;
    s.angleLimit = 0;
    s.secondBody = -1;
  }
  return problem;
}

// Only an empty entry gives the default of 15. Text that is no number reads as 0 and is raised to
// 5, just as "3" is.
double ParseGeoWindow(std::string_view entry) {
  const std::string t = Trim(entry);
  if (t.empty()) return 15;
  const double v = LeadingValue(t);
  if (!(v >= 5)) return 5;  // also NaN
  return std::min(v, 45.0);
}

void StoreCustomDirection(double longitudeDeg, double latitudeDeg, catalog::StarCatalogue& stars) {
  const double r = M_PI / 180;
  const double l = longitudeDeg * r, b = latitudeDeg * r;
  const double v[3] = {std::cos(l) * std::cos(b), std::sin(l) * std::cos(b), std::sin(b)};
  // A loaded catalogue keeps its size and only slot 0 is overwritten; empty arrays are given that
  // one slot first.
  if (stars.x.empty()) {
    for (auto* a : {&stars.x, &stars.y, &stars.z}) a->assign(1, 0.0);
  }
  stars.x[0] = v[0];
  stars.y[0] = v[1];
  stars.z[0] = v[2];
  // The integer copy (unit vector x 2e9) used where the stars are drawn.
  if (stars.xi.empty()) {
    for (auto* a : {&stars.xi, &stars.yi, &stars.zi}) a->assign(1, 0);
  }
  // No component of a unit vector exceeds 1 in size, so the scaled value stays within 2000000000
  // and fits an int32. Longitude 90 with latitude 0 gives yi = 2000000000.
  stars.xi[0] = static_cast<int32_t>(std::lround(v[0] * 2e9));
  stars.yi[0] = static_cast<int32_t>(std::lround(v[1] * 2e9));
  stars.zi[0] = static_cast<int32_t>(std::lround(v[2] * 2e9));
}

// ---------------------------------------------------------------- screens

void CustomDirectionInput(platform::Console& console, int row, const SetupContext& context) {
  const std::string first = context.ecliptic ? "Long. " : " R.A. ";
  const std::string second = context.ecliptic ? "Lat. " : "Dec. ";
  console.SetColor(kYellow, kBlue);
  console.PrintAt(row, kPanelColumn, "Enter " + first + " (deg.)");
  console.PrintAt(row + 1, kPanelColumn, "? ");
  const double longitude = LeadingValue(ReadEntry(console));
  console.PrintAt(row + 2, kPanelColumn, "Enter " + second + " (deg.)");
  console.PrintAt(row + 3, kPanelColumn, "? ");
  const double latitude = LeadingValue(ReadEntry(console));
  const std::string blanks(kPanelWidth, ' ');
  for (int r = row; r < row + 6; ++r) console.PrintAt(r, kPanelColumn, blanks);
  if (context.stars) StoreCustomDirection(longitude, latitude, *context.stars);
}

// The menu key sets the mode flags, then the body is asked unless the Moon is already chosen, and
// the limit comes last because its bound depends on both. Esc at the menu clears the limits and
// returns without asking anything else.
void CloseApproachDialog(platform::Console& console, const SetupContext& context,
                         SearchSettings& s) {
  const int n = context.bodyCount;
  // Reset: every flag off, no body chosen.
  const double geoWindow = s.geoWindow;
  // The geographic window is the one value carried over from earlier settings. rangeHigh is set
  // here because the Moon choices skip the body prompt that would otherwise fill it.
  s = SearchSettings{};
  s.geoWindow = geoWindow;
  s.rangeHigh = n;

  console.SetColor(kYellow, kBlue);
  ClearPanel(console);
  // The list is both drawn and passed to WaitOption, so an option left out for lack of the Moon
  // cannot be picked by its key either.
  std::vector<MenuOption> options = {{20, " S = Spatial ", 'S'}, {21, " A = Angular ", 'A'}};
  const bool moon = MoonInSet(context);
  if (moon) {
    options.push_back({22, " M = Moon-Planets", 'M'});
    options.push_back({23, " E = Moon-Sun ", 'E'});
  }
  options.push_back({24, " * = Star Conj.", '*'});
  if (moon) options.push_back({25, " X = Moon-Stars", 'X'});
  options.push_back({26, " C = Custom Coord.", 'C'});
  for (const MenuOption& o : options) console.PrintAt(o.row, kPanelColumn, o.text, kYellow, kBlue);
  console.PrintAt(28, kPanelColumn, "?");

  const char key = WaitOption(console, options);
  if (key == '\x1b') {
    ClearSearchLimits(s);
    ClearPanel(console);
    LeaveDialog(console);
    return;
  }

  if (key == 'S') {
    s.starMode = false;
    s.moonMode = false;
    AskBodies(console, BodyPromptForm::Spatial, context, s);
    const int32_t bound = DistanceBound(s, n);
    console.PrintAt(20, kPanelColumn, "Dmax (/1000 Km)", kYellow, kBlue);
    console.PrintAt(21, kPanelColumn, "1-" + FormatMask("#######", bound) + " (0=Cancel)");
    if (FarthestOffered(s, n)) console.PrintAt(22, kPanelColumn, "/A = Farthest dist.", kGreen, kBlue);
    console.SetColor(kYellow, kBlue);
    console.Locate(23, kPanelColumn);
    ParseDistanceEntry(ReadEntry(console), n, s);
  } else {
    // starMode and customDirection have to be set before AskBodies, because ParseBodyEntry reads
    // them to interpret the answer.
    if (key == '*' || key == 'X' || key == 'C') s.starMode = true;
    if (key == 'C') {
      ClearPanel(console);
      CustomDirectionInput(console, 22, context);
      s.customDirection = true;
    }
    if (key == 'M' || key == 'X' || key == 'E') {
      s.moonMode = true;
      s.selectedBody = context.moonIndex;
      if (key == 'E') s.eclipseMode = true;
    } else {
      s.moonMode = false;
    }
    if (!s.moonMode) AskBodies(console, BodyPromptForm::Angular, context, s);

    const double bound = AngleBound(s, n);
    ClearPanel(console);
    console.PrintAt(20, kPanelColumn, std::string("Max Angle ") + kDegree + " ?", kYellow, kBlue);
    console.PrintAt(21, kPanelColumn, ".001-" + FormatMask("##.#", bound) + "(0=Cancel)");
    // The entry line follows the last option shown, and a refusal goes one row below it. The
    // Moon-Sun search fills rows 22 to 27, so its entry is on 28 and its message on 29, the
    // panel's last row. Another option line there would push the message out of the area
    // ClearPanel erases.
    int row = 22;
    // The Moon-Sun search: a partial eclipse is seen from somewhere on the
    // Earth while the centres are up to the two semi-diameters and the Moon's
    // parallax apart seen from the Earth's centre (up to 1.5 deg), so 1.6 finds
    // every one; 1 misses those beyond 1.1 (10 of the 70 of 2000-2030).
    if (key == 'E') console.PrintAt(row++, kPanelColumn, "1.6 = every eclipse", kYellow, kBlue);
    if (key != 'C') {
      console.PrintAt(row++, kPanelColumn, "/M = Multiple conj.", kGreen, kBlue);
      console.PrintAt(row++, kPanelColumn, "/C = Conjunctions ", kGreen, kBlue);
      if (s.selectedBody >= 0 && !s.starMode) {
        console.PrintAt(row++, kPanelColumn, "/O = Oppositions  ", kGreen, kBlue);
        console.PrintAt(row++, kPanelColumn, "/Q = Quadratures  ", kGreen, kBlue);
        console.PrintAt(row++, kPanelColumn, "/E = Max Elongat. ", kGreen, kBlue);
      }
    } else {
      console.PrintAt(row++, kPanelColumn, "/C = Conjunctions ", kGreen, kBlue);
    }
    console.SetColor(kYellow, kBlue);
    console.Locate(row, kPanelColumn);
    for (;;) {
      const std::string problem = ParseAngleEntry(ReadEntry(console), key, n, s);
      if (problem.empty()) break;
      console.PrintAt(row + 1, kPanelColumn, problem.substr(0, 21), 12, kBlue);
      console.PrintAt(row, kPanelColumn, std::string(21, ' '), kYellow, kBlue);
      console.Locate(row, kPanelColumn);
    }

    if (context.topocentric) {
      ClearPanel(console);
      console.PrintAt(20, kPanelColumn, std::string("Geogr. Window ") + kDegree + " ?", kYellow, kBlue);
      console.PrintAt(21, kPanelColumn, " 5-45 (default=15) ");
      console.Locate(22, kPanelColumn);
      const std::string window = ReadEntry(console);
      s.geoWindow = ParseGeoWindow(window);
      // The window's note is added on a new line if the angle already left one. Typing "50" stores
      // 45 and notes it; an accepted value or an empty entry adds nothing.
      if (!Trim(window).empty() && LeadingValue(window) != s.geoWindow)
        s.limitNote += std::string(s.limitNote.empty() ? "" : "\n") + "Geogr. window " +
                       LimitText(s.geoWindow) + kDegree + " (5-45): " + QuotedEntry(Trim(window)) + " asked";
    }
  }
  ClearPanel(console);
  LeaveDialog(console);
}

// Unlike the close-approach dialog, this resets only its own four fields, so SetUpSearch clears
// the limits beforehand. MinMax is the case with neither zeroMode nor stationaryMode set. Esc
// leaves extremaOn false, which the caller reads as no search.
void ExtremesDialog(platform::Console& console, const SetupContext& context, SearchSettings& s) {
  s.selectedBody = -1;
  s.extremaOn = false;
  s.zeroMode = false;
  s.stationaryMode = false;
  console.SetColor(kYellow, kBlue);
  ClearPanel(console);
  const std::vector<MenuOption> options = {
      {21, " M = MinMax    ", 'M'}, {22, " 0 = Zero      ", '0'}, {23, " S = Stationary", 'S'}};
  for (const MenuOption& o : options) console.PrintAt(o.row, kPanelColumn, o.text, kYellow, kBlue);
  console.PrintAt(25, kPanelColumn, "?");
  const char key = WaitOption(console, options);
  if (key != '\x1b') {
    s.extremaOn = true;
    if (key == '0') s.zeroMode = true;
    if (key == 'S') s.stationaryMode = true;
    ClearPanel(console);
    console.PrintAt(20, kPanelColumn, "Enter Name or # ", kYellow, kBlue);
    console.PrintAt(21, kPanelColumn, "of Selected body ");
    console.PrintAt(22, kPanelColumn, "   -1=All  ");
    console.Locate(23, kPanelColumn);
    for (;;) {
      int32_t body = -1;
      const std::string problem = ParseExtremesBody(ReadEntry(console), context, body);
      if (problem.empty()) {
        // The body is stored only once accepted, so a refused entry does not touch the settings.
        s.selectedBody = body;
        break;
      }
      // Said on the panel's last row; the body is asked again.
      console.PrintAt(24, kPanelColumn, std::string(21, ' '), kYellow, kBlue);
      console.PrintAt(24, kPanelColumn, platform::Utf8ToCp437(problem).substr(0, 21), 12, kBlue);
      console.PrintAt(23, kPanelColumn, std::string(21, ' '), kYellow, kBlue);
      console.Locate(23, kPanelColumn);
    }
  }
  ClearPanel(console);
  LeaveDialog(console);
}

// The list follows from the settings, so it must be built after the dialog has filled them.
// Entries may be patterns, which OverwriteCheck passes to ListFiles.
std::vector<std::string> FilesToOverwrite(const SearchSettings& s, const SetupContext& context) {
  // The lunar-eclipse report depends on the centre too, which is chosen
  // later: counted whenever the settings alone would start it.
  std::vector<std::string> names =
      ReportsToEmpty(s, context.topocentric, LunarEclipseSettingsOn(s, context.moonIndex));
  if (PairSearchOn(s)) names.push_back("*.OCC");  // the occultation paths are deleted
  return names;
}

// Mind the sense of the result: true means stop. If no listed file exists, it returns before
// drawing anything.
bool OverwriteCheck(platform::Console& console, const std::string& workDir,
                    const std::vector<std::string>& names) {
  const std::string dir = workDir.empty() ? "." : workDir;
  const bool any = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
    return !platform::ListFiles(dir, n).empty();
  });
  if (!any) return false;
  const int width = console.Width();
  // On a screen of fewer than 50 rows the box gets a cleared and framed screen; on a taller one it
  // is drawn over what is there.
  if (console.Height() < 50) {
    // Clear and frame the screen.
    console.SetColor(kYellow, kBlue);
    console.Clear();
    const int rows = console.Height();
    // These are the CP437 double-line corners and edges, the same characters as the \xc9, \xcd and
    // \xba of the box below.
    console.PutCode(1, 1, 201);
    console.PutCode(1, width, 187);
    console.PutCode(rows, 1, 200);
    console.PutCode(rows, width, 188);
    for (int c = 2; c < width; ++c) {
      console.PutCode(1, c, 205);
      console.PutCode(rows, c, 205);
    }
    for (int r = 2; r < rows; ++r) {
      console.PutCode(r, 1, 186);
      console.PutCode(r, width, 186);
    }
  }
  // The box is 43 columns wide, 41 inside plus two borders, and (81 - 43) / 2 = 19 centres it in
  // an 81-column field that is itself centred on the screen. A width of 128 gives 42.
  const int left = (width - 81) / 2 + 19;
  const std::string inside(41, ' ');
  console.SetColor(kYellow, kBlue);
  console.PrintAt(11, left, "\xc9" + std::string(41, '\xcd') + "\xbb");
  for (int r = 12; r <= 17; ++r) console.PrintAt(r, left, "\xba" + inside + "\xba");
  console.PrintAt(18, left, "\xc8" + std::string(41, '\xcd') + "\xbc");
  console.PrintAt(12, left + 18, "Warning", 12, kBlue);
  console.PrintAt(14, left + 1, "Existing datafiles will be overwritten ", kYellow, kBlue);
  console.PrintAt(15, left + 1, "Rename the files if you want to save them");
  console.PrintAt(17, left + 1, " Press Y key when ready, N to abort");
  // Esc and other keys are ignored here; the question has to be answered with Y or N.
  for (;;) {
    const std::string key = Upper(console.WaitKey());
    if (key == "Y") return false;
    if (key == "N") return true;
  }
}

bool SetUpSearch(platform::Console& console, char key, const SetupContext& context,
                 SearchSettings& s, const std::string& workDir) {
  ClearSearchLimits(s);
  if (key == 'Y') {
    CloseApproachDialog(console, context, s);
  } else {
    ExtremesDialog(console, context, s);
  }
  // A cancelled dialog or a limit of 0 leaves nothing set, and the function then ends before the
  // overwrite question. extremaOn counts only for key I.
  const bool configured = PairSearchOn(s) || (key == 'I' && s.extremaOn);
  if (!configured) return false;
  if (OverwriteCheck(console, workDir, FilesToOverwrite(s, context))) {
    // Both kinds of search are disarmed here, since ClearSearchLimits is followed by an explicit
    // reset of extremaOn.
    ClearSearchLimits(s);
    s.extremaOn = false;
    return false;
  }
  // This comes after the overwrite question, so answering N leaves Delta-T as it was. A mode that
  // is already on is kept. The context is const, but its pointers lead to the session's own
  // settings, which are changed here.
  if ((s.angleLimit != 0 || s.starAngleLimit != 0) && context.deltaT &&
      !timescale::DeltaTOn(*context.deltaT)) {
    context.deltaT->mode = timescale::DeltaTMode::kAuto;
    if (context.deltaTAutomatic) *context.deltaTAutomatic = true;
  }
  return true;
}

}  // namespace travo::search
