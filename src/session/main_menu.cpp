/*
 * Draws the main menu, waits until a digit or Esc is chosen and returns that choice as a number.
 * Keyboard and mouse meet early: a click is turned into the key string it stands for, so one set
 * of tests serves both. Entering the menu resets part of the session's force model; the options
 * panel then edits session.dynamics and the integration order in place, so what it leaves there
 * still stands when the menu returns. A click on the library label changes the session without
 * leaving the loop.
 */
#include "session/main_menu.h"


#include "core/utf8.h"
#include "session/options_panel.h"
#include "session/screens.h"
#include "session/text_value.h"

namespace travo::session {

namespace {

using platform::Console;
using platform::InputEvent;

struct MenuItem {
  int row;
  const char* text;
  int colour;
};

// The rows must agree with the row ranges in MenuClickKey, which does not read this table.
constexpr MenuItem kItems[] = {
    {10, "1.     DE421", 10},
    {11, "2.     DE421, Planets only", 10},
    {12, "3.     DE406", 13},
    {13, "4.     DE406, Planets only", 13},
    {14, "5.     406sh, no minor pl.", 13},
    {15, "6.     Min. Bodies File", 15},
    {16, "7.     Full N-body File", 15},
    {17, "8.     Asteroid Library", 11},
    {18, "9.     Comet Library", 11},
    {19, "0.     Reload Stars ", 9},
    {20, "X.     Extra Options", 12},
    {21, "Esc.   Quit", 14},
};

constexpr int kItemColumn = 32;
constexpr int kLabelRow = 17, kLabelColumn = 57, kLabelWidth = 9;
constexpr int kNoticeRow = 24;
const char* const kEsc = "\x1b";

void DrawMenu(Session& session) {
  Console& console = *session.console;
  const int width = console.Width();
  console.SetColor(14, 1);
  console.Clear();
  DrawScreenFrame(console, 14, 1, 26, width);
  DrawTitleBanner(console, session.tables.bannerLines, 11, 2, 14, width);
  console.PrintAt(8, kItemColumn, "Select Option", 14);
  for (const MenuItem& item : kItems) console.PrintAt(item.row, kItemColumn, item.text, item.colour);
  if (!session.menuNotice.empty()) {
    // UTF-8: a refused file name shows as typed. A second line (the reason
    // of an error line) goes on the row below.
    const size_t split = session.menuNotice.find('\n');
    // Without a newline, split is npos: the first substr takes the whole notice and the second
    // line stays empty.
    const std::string lines[2] = {session.menuNotice.substr(0, split),
                                  split == std::string::npos ? "" : session.menuNotice.substr(split + 1)};
    for (int k = 0; k < 2; ++k) {
      // Trimmed by characters, not bytes, so a multi-byte name is not cut too early; at width 80
      // up to 76 characters remain, in columns 3 to 78.
      std::string notice = lines[k];
      if (notice.empty()) continue;
      while (CharacterCount(notice) > static_cast<size_t>(width - 4)) DropLastCharacter(notice);
      console.SetColor(12, 16);
      console.Locate(kNoticeRow + k, 3);
      console.PrintUtf8(notice);
    }
    session.menuNotice.clear();
  }
  console.SetColor(14, 1);
  console.ShowCursor(false);
  console.MouseOn(true);
  // Input made before the menu was complete is dropped, so it cannot pick an item.
  console.DiscardInput();
}

// The options panel over the middle of the menu (the menu is drawn anew after it).
void OpenOptions(Session& session) {
  Console& console = *session.console;
  const int off = LeftOffset(console.Width());
  console.SetColor(14, 1);
  // Rows 7 to 23 cover the panel (rows 8 to 18) and the dialog or error lines that start at row
  // 19.
  for (int r = 7; r <= 23; ++r) console.PrintAt(r, 2, std::string(static_cast<size_t>(console.Width() - 2), ' '));
  ShowDynamicalOptions(console, session.dynamics, session.state.orderChoice,
                       session.dynamics.moonTidalAccel, 0, 8, off + 27, session.workDir);
  // The panel changes the value in dynamics through a reference; the session's own copy has to
  // follow.
  session.lunarTidalValue = session.dynamics.moonTidalAccel;
}

}  // namespace

std::string LibrarySourceLabel(int librarySource) {
  switch (librarySource) {
    case -1: return " TwinLib ";
    case 0: return " Average ";
    case 1: return " Astorb  ";
    case 2: return " AstDys  ";
    default: return "         ";
  }
}

int NextLibrarySource(int librarySource) { return librarySource >= 2 ? -1 : librarySource + 1; }

std::string MenuClickKey(int row, int col) {
  if (col < kItemColumn || col > 54) return "";
  // Row 10 gives '0' + 1, the key "1"; row 18 gives "9".
  if (row >= 10 && row <= 18) return std::string(1, static_cast<char>('0' + row - 9));
  if (row == 19) return "0";
  if (row == 20) return "X";
  if (row == 21) return kEsc;
  return "";
}

int ShowMainMenu(Session& session) {
  Console& console = *session.console;
  // Entry: no tidal value given yet, mass loss and the full model back to their start.
  session.state.lunarTidalDeviation = 0;
  session.lunarTidalValue = 0;
  session.dynamics.moonTidalAccel = 0;
  session.dynamics.solarMassLoss = -1;
  session.dynamics.fullModel = true;

  DrawMenu(session);
  std::string key;
  for (;;) {
    // Printed on each pass, so it shows a newly clicked source and returns after DrawMenu has
    // cleared the screen.
    console.PrintAt(kLabelRow, kLabelColumn, LibrarySourceLabel(session.librarySource), 6, 0);
    console.SetColor(14, 1);
    const InputEvent event = console.WaitEvent();
    key.clear();
    if (event.kind == InputEvent::Kind::Click && !event.graphics) {
      if (event.row == kLabelRow && event.col >= kLabelColumn &&
          event.col < kLabelColumn + kLabelWidth) {
        session.librarySource = NextLibrarySource(session.librarySource);
        continue;
      }
      key = MenuClickKey(event.row, event.col);
    } else if (event.kind == InputEvent::Kind::Key) {
      key = UpperCase(event.key);
    }
    if (key.size() != 1) continue;  // extended keys and other clicks are ignored
    if (key == kEsc || (key[0] >= '0' && key[0] <= '9')) break;
    if (key == "X") {
      OpenOptions(session);
      DrawMenu(session);
    }
  }
  console.MouseOn(false);
  // The key '7' becomes 7; kMenuQuit lies outside 0 to 9 and cannot be mistaken for a digit.
  return key == kEsc ? kMenuQuit : key[0] - '0';
}

}  // namespace travo::session
