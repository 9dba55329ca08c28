#include "reduce/site_dialog.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/errors.h"
#include "core/math_helpers.h"
#include "core/text.h"
#include "platform/cp437.h"

namespace travo::reduce {

bool ReadSessionSite(platform::Console& console, SessionState& state, int row) {
  const std::string path = SettingPath(state.cfgDir, "GEOLOC.CRD", false);
  return TrapFaults([&] { catalog::ApplySite(catalog::ReadSite(path), state); }, [&](const RunError& e) {
    console.PrintAt(row, 1, FormatError(e.number(), "ReadSessionSite", e.line()));
    if (row < console.Height()) console.PrintAt(row + 1, 1, platform::Utf8ToCp437(PlainReason(e)));
  });
}

namespace {

constexpr double kRad = kPiD / 180;

struct Panel {
  platform::Console& console;
  const SiteDialogOptions& o;
  int line = 0;
  void Clear(int lines) {
    for (int k = 0; k < lines; ++k)
      console.PrintAt(o.row + k, o.column, std::string(19, ' '), o.colour, o.background);
    line = 0;
  }
  // Prints a line of the panel and returns its row. UTF-8: the names of
  // sites are shown as the user or the list of places wrote them.
  int Say(const std::string& text) {
    const int row = o.row + line++;
    console.PrintUtf8At(row, o.column, text, o.colour, o.background);
    return row;
  }
  std::string Ask(const std::string& prompt, int length, bool* escaped = nullptr) {
    Say(prompt);
    console.Locate(o.row + line, o.column);
    console.SetColor(o.colour, o.background);
    console.ShowCursor(true);
    const std::string text = console.ReadLine(length, nullptr, escaped);
    console.ShowCursor(false);
    ++line;
    return text;
  }
  // Blanks a line of the panel.
  void Blank(int index) {
    console.PrintAt(o.row + index, o.column, std::string(19, ' '), o.colour, o.background);
  }
};

// A clickable place of the panel: row, first and last column, and its key.
struct ClickTarget {
  int row, firstColumn, lastColumn;
  char key;
};

// Waits for one of the keys (or Esc), or a click on a target.
std::string WaitChoice(platform::Console& console, const std::string& keys,
                       const std::vector<ClickTarget>& targets) {
  console.MouseOn(true);
  for (;;) {
    const platform::InputEvent e = console.WaitEvent();
    if (e.kind == platform::InputEvent::Kind::Key) {
      std::string k = e.key;
      // Letters are compared in upper case, so keys must be given in upper case. The cast matters
      // because toupper is undefined for negative char values.
      if (k.size() == 1) k[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(k[0])));
      // Esc is accepted even though it is not in keys, so every caller must handle it.
      if (k == "\x1b") return k;
      if (k.size() == 1 && keys.find(k[0]) != std::string::npos) return k;
    } else if (e.kind == platform::InputEvent::Kind::Click) {
      // Both end columns count as part of the target; a click elsewhere is ignored and the wait
      // goes on.
      for (const auto& t : targets)
        if (e.row == t.row && e.col >= t.firstColumn && e.col <= t.lastColumn)
          return std::string(1, t.key);
    }
  }
}

// A decimal number and nothing else (blanks around it allowed): "abc",
// "nan", "0x10" and "45N" are not. An empty entry is 0.
bool ReadEntryNumber(const std::string& text, double& value) {
  const std::string t = Trim(text);
  value = 0;
  if (t.empty()) return true;
  if (!IsDecimalNumber(t)) return false;
  value = std::strtod(t.c_str(), nullptr);
  return std::isfinite(value);
}

// One field of the manual site, asked until it is a number within its
// limits; the refusal says why on the panel's lines 9 and 10. False on Esc.
struct ManualField {
  const char* prompt;
  double low, high;
  const char* range;  // "Lat. -90 to 90", as the refusal names it
};
bool AskManualField(Panel& panel, const ManualField& f, double& value) {
  const int first = panel.line;
  for (;;) {
    panel.line = first;
    bool escaped = false;
    const std::string text = panel.Ask(f.prompt, 12, &escaped);
    if (escaped) return false;
    const bool number = ReadEntryNumber(text, value);
    if (number && value >= f.low && value <= f.high) {
      panel.Blank(9);
      panel.Blank(10);
      return true;
    }
    std::string shown = text.substr(std::min(text.find_first_not_of(" \t"), text.size()));
    if (shown.size() > 10) shown = shown.substr(0, 9) + "~";
    panel.Blank(9);
    panel.Blank(10);
    panel.console.PrintAt(panel.o.row + 9, panel.o.column,
                          platform::Utf8ToCp437((number ? "Refused: " : "No number: ") + shown).substr(0, 19),
                          12, panel.o.background);
    panel.console.PrintAt(panel.o.row + 10, panel.o.column, f.range, 12, panel.o.background);
    panel.Blank(first + 1);
  }
}

}  // namespace

bool SiteDialog(platform::Console& console, SessionState& state,
                const std::vector<catalog::GeoPlace>& places, const SiteDialogOptions& options) {
  int where = __LINE__;
  try {
    Panel panel{console, options};
    panel.Clear(12);
    const double latDeg = state.siteLatitude / kRad, lonDeg = state.siteLongitude / kRad;
    panel.Say("Lat:  " + FormatNumber(" %7.3f", latDeg));
    panel.Say("Lon:  " + FormatNumber(" %7.3f", std::fabs(lonDeg)) + (lonDeg >= 0 ? " (E)" : " (W)"));
    panel.Say("  h:  " + FormatNumber("%6.0f", state.siteHeight * 1e9) + " m");
    const int acceptRow = panel.Say(" Accept ? (Y or N)");
    const int c0 = options.column;
    where = __LINE__;
    // " Accept ? (Y or N)": Y is the 12th character, N the 17th.
    const std::string accept =
        WaitChoice(console, "YN", {{acceptRow, c0 + 11, c0 + 11, 'Y'}, {acceptRow, c0 + 16, c0 + 16, 'N'}});
    if (accept != "N") return false;

    panel.Clear(12);
    panel.Say(" Select input type ");
    const int rowO = panel.Say("O  Observatory Code");
    const int rowL = panel.Say("L  Location Library");
    const int rowM = panel.Say("M   Manual Input   ");
    const int c1 = options.column + 18;
    const std::string kind = WaitChoice(
        console, "OLM", {{rowO, c0, c1, 'O'}, {rowL, c0, c1, 'L'}, {rowM, c0, c1, 'M'}});
    if (kind == "\x1b") return false;

    catalog::Site site = catalog::SessionSite(state);
    bool chosen = false;
    panel.Clear(12);
    if (kind == "O") {
      const std::string code = panel.Ask("Observatory Code ?", 3);  // UTF-8, as typed
      where = __LINE__;
      if (catalog::LookUpObservatory(state.cfgDir, code, site)) {
        panel.Say(FirstCharacters("Ob:" + code + " " + site.name, 19));
        chosen = true;
      } else if (!catalog::ObservatoryListInstalled(state.cfgDir)) {
        // Not a wrong code: the list is not installed (no Debian package has it).
        for (const char* line : {"No observatory", "list installed:", "make it from the",
                                 "MPC's codes with", "travo-mkdata", "--only sites",
                                 "--obscodes FILE"})
          panel.Say(line);
      } else {
        panel.Say("Obs. not found!");
      }
    } else if (kind == "L") {
      const std::string entry = panel.Ask("   Location Name ?", 19);  // UTF-8, as typed
      where = __LINE__;
      for (int k : catalog::LocationCandidates(places, entry)) {
        const catalog::GeoPlace& p = places[k];
        panel.Clear(12);
        panel.Say(FirstCharacters(p.name, 19));
        panel.Say(FirstCharacters(p.region, 19));
        const int okRow = panel.Say("OK (Y or N) ? ");
        // "OK (Y or N) ? ": Y is the 5th character, N the 10th.
        const std::string ok =
            WaitChoice(console, "YN", {{okRow, c0 + 4, c0 + 4, 'Y'}, {okRow, c0 + 9, c0 + 9, 'N'}});
        if (ok == "\x1b") break;
        if (ok == "Y") {
          site.latitude = p.latitudeDeg * kRad;
          site.longitude = catalog::ReduceLongitudeDeg(p.longitudeDeg) * kRad;
          site.height = p.heightM / 1e9;
          site.name = p.name;
          chosen = true;
          break;
        }
      }
      panel.Clear(12);
      panel.Say(chosen ? FirstCharacters("Loc: " + site.name, 19)
                       : std::string("Loc. not found!"));
    } else {
      panel.Say("Custom Site");
      panel.Say("East Long. positive");
      // Each value is asked until it is a number within its limits (a
      // latitude beyond the poles, a height of 100 000 km are typing errors);
      // Esc keeps the previous site.
      double lat = 0, lon = 0, h = 0;
      where = __LINE__;
      if (!AskManualField(panel, {"Lat (deg) ", -90, 90, "Lat. is -90 to 90"}, lat) ||
          !AskManualField(panel, {"Lon (deg) ", -360, 360, "Lon. is -360 to 360"}, lon) ||
          !AskManualField(panel, {" h (m)  ", -1e8, 1e8, "h is +-100000000 m"}, h)) {
        panel.line = 8;
        panel.Say(platform::Utf8ToCp437("Kept: " + state.siteName).substr(0, 19));
      } else {
        site.latitude = lat * kRad;
        site.longitude = catalog::ReduceLongitudeDeg(lon) * kRad;
        site.height = h / 1e9;
        site.name = "Custom Site";
        chosen = true;
      }
    }
    console.Sleep(1200);  // let the result be read
    if (!chosen) return false;
    catalog::ApplySite(site, state);
    where = __LINE__;
    catalog::WriteSite(SettingPath(state.cfgDir, "GEOLOC.CRD", true), site);
    return true;
  } catch (const RunError& e) {
    console.PrintAt(options.row + 12, options.column,
                    platform::Utf8ToCp437(FormatErrorWithReason(e, "SiteDialog", e.line() ? e.line() : where)));
    return false;
  }
}

}  // namespace travo::reduce
