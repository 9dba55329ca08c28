// The Delta-T mode dialog: the panel's menu, the entry of a fixed value and of
// the custom coefficients (stored in DELTAT.COF).
#include "reduce/delta_t_menu.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "core/errors.h"
#include "core/text.h"
#include "core/session_state.h"

namespace travo::reduce {

namespace {

// A number with a fixed mask of intDigits digit positions, the point and
// decimals digits ("######.####" = 6, 4). A value too wide for the mask is
// shown whole with a leading "%".
std::string Masked(double v, int intDigits, int decimals) {
  // Fixed-point text in the given number of decimals; the mask is applied to its length
  // afterwards, so a minus sign takes up one of the digit positions.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  // With 6 and 4 the field is 11 wide: 64.184 becomes "64.1840" behind four blanks, while
  // 1234567.5 needs 12 characters and comes out as "%1234567.5000".
  const size_t width = static_cast<size_t>(intDigits + 1 + decimals);
  if (s.size() > width) return "%" + s;
  return std::string(width - s.size(), ' ') + s;
}

// Restores cursor visibility and mouse input however the dialog ends.
struct ConsoleStateGuard {
  platform::Console& console;
  bool cursor, mouse;
  // The states are read here, so the guard has to be built before the dialog first touches cursor
  // or mouse. Colours are not covered; DeltaTMenu puts them back itself.
  explicit ConsoleStateGuard(platform::Console& c)
      : console(c), cursor(c.CursorVisible()), mouse(c.MouseEnabled()) {}
  ~ConsoleStateGuard() {
    console.ShowCursor(cursor);
    console.MouseOn(mouse);
  }
};

// Blanks are printed in the current colours, so SetColor has to come first for the panel to get
// its background.
void ClearPanel(platform::Console& console, int top, int left) {
  const std::string blanks(kDeltaTPanelWidth, ' ');
  for (int r = 0; r < kDeltaTPanelRows; ++r) console.PrintAt(top + r, left, blanks);
}

std::string ReadEntry(platform::Console& console, int row, int col) {
  console.Locate(row, col);
  console.ShowCursor(true);
  const std::string line = console.ReadLine(12);
  console.ShowCursor(false);
  return line;
}

// An empty string counts as blank, which is what makes a bare Enter keep a coefficient.
bool IsBlank(const std::string& s) {
  for (char ch : s)
    if (ch != ' ' && ch != '\t') return false;
  return true;
}

// The fixed value, seconds: asked until it is a number within
// +-kMaxFixedDeltaTSeconds (an empty line is 0). A refusal names the range.
double AskFixedDeltaT(platform::Console& console, int top, int left) {
  const std::string blanks(kDeltaTPanelWidth, ' ');
  console.PrintAt(top, left, "Enter Delta-T ");
  console.PrintAt(top + 2, left, "(s, +-1000000)");
  for (;;) {
    const std::string entry = ReadEntry(console, top + 1, left + 1);
    if (IsBlank(entry)) return 0;
    if (IsDecimalNumber(entry)) {
      const double v = timescale::DeltaTNumber(entry);
      if (std::fabs(v) <= kMaxFixedDeltaTSeconds) return v;
    }
    std::string shown = entry.substr(entry.find_first_not_of(" \t"));
    if (shown.size() > kDeltaTPanelWidth - 2) shown = shown.substr(0, kDeltaTPanelWidth - 3) + "~";
    const std::string lines[] = {"'" + shown + "'", "refused: Delta-T", "is -1000000 to", "1000000 seconds"};
    for (int r = 0; r < 4; ++r) {
      console.PrintAt(top + 4 + r, left, blanks);
      console.PrintAt(top + 4 + r, left, lines[r]);
    }
    console.PrintAt(top + 1, left, blanks);
  }
}

}  // namespace

void DeltaTMenu(platform::Console& console, timescale::DeltaTSettings& settings,
                const std::string& cfgDir, int top, int left) {
  ConsoleStateGuard guard(console);
  const timescale::DeltaTSettings before = settings;
  const int fg = console.Foreground(), bg = console.Background();
  console.SetColor(14, 0);
  try {
    console.ShowCursor(false);
    console.MouseOn(true);
    ClearPanel(console, top, left);
    console.PrintAt(top, left, "Select Mode   ");
    static const char* const kItems[] = {" A   Auto     ", " F   Fixed    ", " C   Custom   ",
                                         "Esc  Off      "};
    static const char* const kItemKeys[] = {"A", "F", "C", "\x1b"};
    for (int i = 0; i < 4; ++i) console.PrintAt(top + 2 + i, left, kItems[i]);
    // Which model Auto follows, and how to choose the other one.
    const bool polynomials =
        timescale::CurrentDeltaTAutoModel() == timescale::DeltaTAutoModel::kPolynomials;
    console.PrintAt(top + 7, left, polynomials ? "Auto=polynomials" : "Auto=SMH 2016");
    console.PrintAt(top + 8, left, polynomials ? "(travo without" : "(travo with");
    console.PrintAt(top + 9, left, polynomials ? " --deltat-poly:" : " --deltat-poly:");
    console.PrintAt(top + 10, left, polynomials ? " SMH 2016)" : " polynomials)");

    std::string key;
    while (key.empty()) {
      const platform::InputEvent ev = console.WaitEvent();
      if (ev.kind == platform::InputEvent::Kind::Key) {
        std::string k = ev.key;
        if (k.size() == 1) k[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(k[0])));
        if (k == "A" || k == "F" || k == "C" || k == "\x1b") key = k;
      } else if (ev.kind == platform::InputEvent::Kind::Click && !ev.graphics) {
        const int item = ev.row - (top + 2);
        if (item >= 0 && item < 4 && ev.col >= left && ev.col < left + kDeltaTPanelWidth)
          key = kItemKeys[item];
      }
    }

    ClearPanel(console, top, left);
    if (key == "A") {
      settings.mode = timescale::DeltaTMode::kAuto;
    } else if (key == "F") {
      settings.mode = timescale::DeltaTMode::kFixed;
      settings.a = AskFixedDeltaT(console, top, left);
    } else if (key == "C") {
      settings.mode = timescale::DeltaTMode::kCustom;
      timescale::ReadDeltaTCoefficients(SettingPath(cfgDir, "DELTAT.COF", false), settings);
      console.PrintAt(top, left, "D=A+B*T+C*T^2 ");
      console.PrintAt(top + 1, left, "T=y from J2000");
      console.PrintAt(top + 2, left, "Enter A, B, C ");
      struct Coefficient {
        const char* name;
        double* value;
        int intDigits, decimals;
        const char* trail;
      } coefficients[] = {{"A=", &settings.a, 6, 4, " "},
                          {"B=", &settings.b, 3, 7, " "},
                          {"C=", &settings.c, 2, 9, ""}};
      for (int i = 0; i < 3; ++i) {
        const Coefficient& c = coefficients[i];
        const int row = top + 4 + 3 * i;
        console.PrintAt(row, left, std::string(c.name) + Masked(*c.value, c.intDigits, c.decimals) +
                                       c.trail);
        console.PrintAt(row + 1, left, "Enter = accept");
        const std::string entry = ReadEntry(console, row + 2, left + 1);
        if (!IsBlank(entry)) *c.value = timescale::DeltaTNumber(entry);
      }
      timescale::WriteDeltaTCoefficients(SettingPath(cfgDir, "DELTAT.COF", true), settings);
    } else {
      settings.mode = timescale::DeltaTMode::kOff;
    }
  } catch (const RunError& e) {
    // The dialog's handler: report in the panel and leave the previous choice.
    settings = before;
    ClearPanel(console, top, left);
    // The panel is 18 columns wide: the message is wrapped at blanks.
    // The error line, then its reason from the next row.
    int row = top;
    for (const std::string& text : {FormatError(e.number(), "DeltaTMenu", e.line()), PlainReason(e)}) {
      std::istringstream words(text);
      std::string word, line;
      while (words >> word && row < top + kDeltaTPanelRows) {
        // A path longer than the panel keeps its end, the file's name.
        if (word.size() > kDeltaTPanelWidth)
          word = "~" + word.substr(word.size() - (kDeltaTPanelWidth - 1));
        if (!line.empty() && line.size() + 1 + word.size() > kDeltaTPanelWidth) {
          console.PrintAt(row++, left, line);
          line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
      }
      if (!line.empty() && row < top + kDeltaTPanelRows) console.PrintAt(row++, left, line);
    }
  }
  console.SetColor(fg, bg);
}

}  // namespace travo::reduce
