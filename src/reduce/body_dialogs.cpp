/*
 * Runs two modal text dialogs that write their results straight into the caller's state. The
 * centre dialog reads typed numbers through a forgiving parser, repeats the question until the
 * index is usable, and may place the pseudo-body after the last real one before storing the index.
 * The hide/show dialog redraws its whole list before each event and turns keys and clicks into the
 * same key strings, so a single piece of code does the switching. Each dialog blocks until it is
 * answered; neither has a way to cancel and restore the earlier values.
 */
#include "reduce/body_dialogs.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/format_mask.h"
#include "reduce/ephemeris_tables.h"

namespace travo::reduce {

namespace {

// Name padded or cut to n characters.
std::string Fit(const std::string& text, size_t n) {
  std::string s = text.substr(0, n);
  s.resize(n, ' ');
  return s;
}

// One box line of the centre dialog: 20 columns, black on yellow.
void BoxLine(platform::Console& console, int row, int column, const std::string& text) {
  console.PrintAt(row, column, Fit(text, 20), kBlack, kYellow);
}

void ClearBox(platform::Console& console, int column) {
  for (int row = 20; row <= 25; ++row) BoxLine(console, row, column, "");
}

// Reads one answer on row 24 of the box.
double AskBoxValue(platform::Console& console, int column) {
  console.Locate(24, column + 2);
  console.SetColor(kBlack, kYellow);
  console.ShowCursor(true);
  const std::string text = console.ReadLine(12);
  console.ShowCursor(false);
  return EntryValue(text);
}

}  // namespace

// Marks off the longest valid number by hand and passes only that piece to strtod. "-1.5D2xyz" is
// cut to "-1.5D2", rewritten as "-1.5E2" and gives -150.
double EntryValue(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  // Only the characters of a plain decimal number: strtod would also take
  // "inf", "nan" and hexadecimal forms, which VAL does not know.
  size_t j = i;
  if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
  bool digits = false;
  while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j, digits = true;
  if (j < text.size() && text[j] == '.') {
    ++j;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j, digits = true;
  }
  // At least one digit is required before or after the point, so "", "-" and "." all end here with
  // 0.
  if (!digits) return 0;
  if (j < text.size() && (text[j] == 'E' || text[j] == 'e' || text[j] == 'D' || text[j] == 'd')) {
    // The exponent is looked at through k, and j moves only when a digit follows; "12E+" therefore
    // stays 12 instead of being rejected.
    size_t k = j + 1;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
    if (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) {
      while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) ++k;
      j = k;
    }
  }
  std::string number = text.substr(i, j - i);
  for (char& c : number)
    if (c == 'D' || c == 'd') c = 'E';
  errno = 0;
  const double v = std::strtod(number.c_str(), nullptr);
  // ERANGE is also reported for underflow; that result is finite and is kept, and only an overflow
  // becomes 0.
  if (errno == ERANGE && !std::isfinite(v)) return 0;
  return std::isfinite(v) ? v : 0;
}

int ChooseCentreBody(platform::Console& console, SessionState& state, BodySet& bodies) {
  const int n = bodies.bodyCount;
  const int column = console.Width() - 20;
  const std::string lastName = n >= 0 && n < static_cast<int>(bodies.name.size())
                                   ? bodies.name[n].substr(0, 4)
                                   : std::string();
  int answer = 0;
  for (;;) {
    ClearBox(console, column);
    BoxLine(console, 21, column, " Enter Center Body");
    BoxLine(console, 22, column, " 0=Sun,...," + FormatMask("##", n) + "=" + lastName);
    BoxLine(console, 23, column, " -1 = Fixed Point");
    // Rounded to a whole index before the range test, so -1.4 counts as -1. A blank or unreadable
    // entry has the value 0 and thus chooses the Sun.
    const double v = std::nearbyint(AskBoxValue(console, column));
    // Only the bodies of the set, the pseudo-body after them and the fixed
    // point have a state: anything else would index past the arrays.
    if (v >= -1 && v <= n + 1) {
      answer = static_cast<int>(v);
      break;
    }
    console.Beep();
  }
  // The fixed point lives in the slot of the pseudo-body. Typing N+1 directly skips this block and
  // chooses that slot with the position it already has.
  if (answer == -1) {
    answer = n + 1;
    const char* prompts[3] = {" X ? ", " Y ? ", " Z ? "};
    Real value[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      ClearBox(console, column);
      BoxLine(console, 21, column, " Enter Coordin. (AU)");
      BoxLine(console, 23, column, prompts[k]);
      // Typed in AU and stored in the unit of the body positions through state.AU; an empty answer
      // leaves that coordinate at 0.
      value[k] = static_cast<Real>(AskBoxValue(console, column)) * state.AU;
    }
    const size_t p = static_cast<size_t>(answer);
    if (p < bodies.x.size()) {
      bodies.x[p] = value[0];
      bodies.y[p] = value[1];
      bodies.z[p] = value[2];
      // The slot may still carry a velocity from earlier use, which would make the point drift and
      // enter the observer's velocity.
      if (p < bodies.vx.size()) bodies.vx[p] = bodies.vy[p] = bodies.vz[p] = 0;
      if (p < bodies.name.size())
        bodies.name[p] = (value[0] == 0 && value[1] == 0 && value[2] == 0) ? "Baryc" : "Fixed";
    }
  }
  state.centreIndex = answer;
  console.SetColor(kYellow, kBlue);
  console.Clear();
  return answer;
}

// Body 10 gives code 65, "A"; body 35 would give "Z", which the list reserves for all bodies, so
// it gets "!"; body 36 continues with "[". Body 200 reaches code 255 and is the last to have a
// key.
std::string HideShowKey(int body) {
  if (body < 0) return "";
  if (body < 10) return std::string(1, static_cast<char>('0' + body));
  const int code = 65 + body - 10;
  if (code > 255) return "";
  if (code == 'Z') return "!";
  return std::string(1, static_cast<char>(code));
}

void HideShowBodies(platform::Console& console, const BodySet& bodies, EphemerisOptions& options,
                    int topRow, int leftColumn, int extraBlankWidth) {
  const int n = bodies.bodyCount;
  // Entries added for a larger set start as shown, and existing choices are kept. The loops below
  // index bodyShown directly and rely on this size.
  if (static_cast<int>(options.bodyShown.size()) < n + 2)
    options.bodyShown.resize(static_cast<size_t>(n) + 2, kOn);
  const int width = 21 + (extraBlankWidth > 0 ? extraBlankWidth : 0);
  // Leaves room for the three lines under the list: on a 25-row screen the last body is on row 22,
  // the line for all bodies on 23, a blank on 24 and Esc on 25.
  const int lastBodyRow = console.Height() - 3;
  const bool mouse = console.MouseEnabled();
  console.MouseOn(true);

  for (;;) {
    // Row of each listed body, for keys and clicks.
    std::vector<std::pair<int, std::string>> rows;  // body, key
    console.PrintAt(topRow, leftColumn, Fit("Key   Planet   Status", width), kWhite, kBlack);
    int row = topRow + 1;
    for (int k = 0; k <= n && row <= lastBodyRow; ++k, ++row) {
      const std::string key = HideShowKey(k);
      if (key.empty()) break;
      const bool shown = options.Shown(k);
      const std::string name = k < static_cast<int>(bodies.name.size()) ? bodies.name[k] : "";
      console.PrintAt(row, leftColumn, Fit(" " + key + "    " + Fit(name, 9) + " " +
                                               (shown ? "Show " : "Hide "), width),
                      shown ? kLightGreen : kLightRed, kBlack);
      rows.push_back({k, key});
    }
    const int allRow = row;
    const bool hideAll = options.hidePlanets;
    console.PrintAt(allRow, leftColumn,
                    Fit(std::string(" Z  All Bodies  ") + (hideAll ? "Hide " : "Show "), width),
                    hideAll ? kLightRed : kLightGreen, kBlack);
    console.PrintAt(allRow + 1, leftColumn, std::string(width, ' '), kWhite, kBlack);
    const int escRow = allRow + 2;
    console.PrintAt(escRow, leftColumn, Fit("Esc   Done      ", width), kWhite, kBlack);

    const platform::InputEvent event = console.WaitEvent();
    std::string key;
    if (event.kind == platform::InputEvent::Kind::Key) {
      key = event.key;
      // Only typed keys are folded to upper case; a click takes the key string from the list as it
      // stands.
      if (key.size() == 1) key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    } else if (event.kind == platform::InputEvent::Kind::Click && !event.graphics &&
               event.col >= leftColumn && event.col < leftColumn + width) {
      const int r = event.row;
      // The first body row is topRow + 1, hence the subtraction of 1; the bounds keep the index
      // inside rows.
      if (r > topRow && r < allRow) key = rows[static_cast<size_t>(r - topRow - 1)].second;
      else if (r == allRow) key = "Z";
      else if (r == escRow) key = "\x1b";
    }
    if (key.empty()) continue;
    if (key == "\x1b") {
      // Looks at all bodies of the set, including those that found no room on the screen, so
      // hidePlanets can end up on with every listed row shown.
      bool anyHidden = false;
      for (int k = 0; k <= n; ++k) anyHidden = anyHidden || !options.Shown(k);
      options.hidePlanets = anyHidden;
      for (int r = topRow; r <= escRow; ++r)
        console.PrintAt(r, leftColumn, std::string(width, ' '), kYellow, kBlue);
      break;
    }
    if (key == "Z") {
      options.hidePlanets = !options.hidePlanets;
      // Follows the new value of hidePlanets, not the individual switches: a mixed list becomes
      // all hidden or all shown, beyond the listed rows too.
      const Flag shown = options.hidePlanets ? kOff : kOn;
      for (int k = 0; k <= n; ++k) options.bodyShown[static_cast<size_t>(k)] = shown;
      continue;
    }
    // A key that belongs to no listed row matches nothing, and the list is just drawn again.
    for (const auto& [body, bodyKey] : rows) {
      if (bodyKey == key) {
        Flag& s = options.bodyShown[static_cast<size_t>(body)];
        s = s != kOff ? kOff : kOn;
        break;
      }
    }
  }
  // Mouse input was switched on for the dialog and now returns to the state found on entry.
  console.MouseOn(mouse);
}

}  // namespace travo::reduce
