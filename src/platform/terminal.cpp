// The terminal backend (ncursesw): the grid drawn at the top left of the
// terminal with CP437 shown as Unicode, keys and xterm mouse read without
// delay. The terminal is restored on every way out: destruction, exit(),
// SIGINT/SIGTERM/SIGHUP and the crash signals.
#include <curses.h>
#include <unistd.h>

#include <algorithm>
#include <langinfo.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "core/errors.h"
#include "platform/backend.h"
#include "platform/cp437.h"

namespace travo::platform {
namespace {

volatile std::sig_atomic_t cursesActive = 0;

void RestoreTerminal() {
  if (cursesActive) {
    cursesActive = 0;
    // Switch the xterm mouse reporting off before leaving curses.
    std::fputs("\033[?1000l\033[?1002l\033[?1006l", stdout);
    std::fflush(stdout);
    endwin();
  }
}

// Restores the terminal, then lets the signal do what it would have done.
void OnSignal(int sig) {
  RestoreTerminal();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void InstallHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(RestoreTerminal);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    struct sigaction action{};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(sig, &action, nullptr);
  }
}

// Console colour (0..15, PC order: blue = 1, red = 4) to a curses colour.
constexpr short kCursesBase[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

std::string Extended(char scan) { return std::string(1, '\0') + scan; }

// What a cell shows: its typed character when it has one that takes one
// terminal column (a wide or combining one would shift the row), else the
// character of its CP437 code.
char32_t CellCharacter(const Cell& cell) {
  if (cell.unicode != 0 && ::wcwidth(static_cast<wchar_t>(cell.unicode)) == 1) return cell.unicode;
  return Cp437ToUnicode(cell.code);
}

class TerminalBackend : public Backend {
 public:
  TerminalBackend() {
    std::setlocale(LC_ALL, "");
    // Numbers are read and written the same in every locale: a user's
    // decimal comma must not turn 2024.0315 into 2024 (strtod and printf
    // follow LC_NUMERIC).
    std::setlocale(LC_NUMERIC, "C");
    // The grid is drawn as Unicode and keys are read as UTF-8: under the plain
    // C locale neither would work, so its character type becomes C.UTF-8.
    const char* codeset = nl_langinfo(CODESET);
    if (!codeset || std::string(codeset) != "UTF-8") std::setlocale(LC_CTYPE, "C.UTF-8");
    InstallHandlers();
    screen_ = newterm(nullptr, stdout, stdin);
    if (!screen_) {
      const char* term = std::getenv("TERM");
      TRAVO_FAIL(travo::kErrIllegalFunctionCall,
                 std::string("cannot use the terminal (TERM=") + (term ? term : "") +
                     "); run with --headless");
    }
    set_term(screen_);
    cursesActive = 1;
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(25);
    // Home and End as sent by common terminals whose terminfo entry is not the
    // one in TERM (tmux and screen send "\e[1~", xterm "\e[H" or "\eOH").
    define_key("\033[1~", KEY_HOME);
    define_key("\033[7~", KEY_HOME);
    define_key("\033[H", KEY_HOME);
    define_key("\033OH", KEY_HOME);
    define_key("\033[4~", KEY_END);
    define_key("\033[8~", KEY_END);
    define_key("\033[F", KEY_END);
    define_key("\033OF", KEY_END);
    if (has_colors()) {
      start_color();
      colours16_ = COLORS >= 16;
      const int pairsNeeded = 16 * 16 + 1;
      pairs_ = COLOR_PAIRS >= pairsNeeded ? 16 : 8;
      for (int f = 0; f < pairs_; ++f)
        for (int b = 0; b < pairs_; ++b)
          if (1 + f * pairs_ + b < COLOR_PAIRS)
            init_pair(static_cast<short>(1 + f * pairs_ + b), CursesColour(f), CursesColour(b));
    }
    mouseinterval(200);
  }

  ~TerminalBackend() override {
    RestoreTerminal();
    if (screen_) delscreen(screen_);
  }

  bool HasInput() const override { return true; }

  void Show(const Console& console) override {
    if (!cursesActive) return;
    int termRows = 0, termCols = 0;
    getmaxyx(stdscr, termRows, termCols);
    if (Unchanged(console, termRows, termCols)) return;  // waits refresh every 10 ms
    const bool small = termRows < console.Height() || termCols < console.Width();
    const int rows = std::min(console.Height(), small ? termRows - 1 : termRows);
    const int cols = std::min(console.Width(), termCols);
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= cols; ++c) {
        const Cell& cell = console.At(r, c);
        wchar_t text[2] = {static_cast<wchar_t>(CellCharacter(cell)), 0};
        cchar_t cc;
        attr_t attrs = 0;
        const short pair = Pair(cell.fg, cell.bg, attrs);
        setcchar(&cc, text, attrs, pair, nullptr);
        mvadd_wch(r - 1, c - 1, &cc);
      }
      // Blank what lies right of the grid (after a resize of the grid).
      if (cols < termCols) {
        move(r - 1, cols);
        attrset(A_NORMAL);
        clrtoeol();
      }
    }
    attrset(A_NORMAL);
    for (int r = rows; r < termRows; ++r) {
      move(r, 0);
      clrtoeol();
    }
    if (small && termRows >= 1) {
      char notice[160];
      std::snprintf(notice, sizeof notice,
                    "Screen %dx%d > terminal %dx%d: enlarge the terminal", console.Width(),
                    console.Height(), termCols, termRows);
      attrset(A_REVERSE);
      mvaddnstr(termRows - 1, 0, notice, termCols);
      attrset(A_NORMAL);
    }
    const int cr = console.CursorRow(), ccol = console.CursorCol();
    const bool cursorShown = console.CursorVisible() && cr <= rows && ccol <= cols;
    curs_set(cursorShown ? 1 : 0);
    if (cursorShown) move(cr - 1, ccol - 1);
    refresh();
  }

  bool Poll(InputEvent& event) override {
    if (!cursesActive) return false;
    for (;;) {
      wint_t ch = 0;
      const int kind = get_wch(&ch);
      if (kind == ERR) return false;
      event = InputEvent{};
      if (kind == KEY_CODE_YES) {
        if (ch == KEY_RESIZE) {  // the next Show draws for the new size
          forceRedraw_ = true;
          continue;
        }
        if (ch == KEY_MOUSE) {
          if (MouseEvent(event)) return true;
          continue;
        }
        event.key = SpecialKey(ch);
        if (!event.key.empty()) return true;
        continue;
      }
      // A typed character.
      if (ch == '\n' || ch == '\r') {
        event.key = "\r";
      } else if (ch == 127 || ch == 8) {
        event.key = "\b";
      } else if (ch < 0x80) {
        event.key = std::string(1, static_cast<char>(ch));
      } else {
        // Any other character as its UTF-8 bytes (a file name typed in any
        // script); C1 controls and lone surrogates are no characters.
        if (ch < 0xA0 || (ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) continue;
        AppendUtf8(event.key, static_cast<char32_t>(ch));
      }
      return true;
    }
  }

  void LargestSize(int& columns, int& rows) const override {
    getmaxyx(stdscr, rows, columns);
  }

  void Beep() override {
    if (cursesActive) beep();
  }

  void SetTitle(const std::string& title) override {
    if (!cursesActive) return;
    // xterm title sequence; control characters are dropped so the title cannot
    // inject terminal commands.
    std::string clean;
    for (char c : title)
      if (static_cast<unsigned char>(c) >= 32 && c != 127) clean += c;
    std::printf("\033]0;%s\007", Cp437ToUtf8(clean).c_str());
    std::fflush(stdout);
  }

  void SetMouse(bool on) override {
    if (!cursesActive) return;
    mousemask(on ? (BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED | BUTTON3_CLICKED) : 0, nullptr);
  }

  void Suspend() override {
    if (!cursesActive) return;
    def_prog_mode();
    endwin();
    suspended_ = true;
  }

  void Resume() override {
    if (!suspended_) return;
    suspended_ = false;
    reset_prog_mode();
    clearok(stdscr, TRUE);
    refresh();
    forceRedraw_ = true;
  }

 private:
  // True when the grid, the cursor and the terminal size are as last drawn;
  // otherwise remembers them.
  bool Unchanged(const Console& console, int termRows, int termCols) {
    Shown now{console.Width(), console.Height(), console.CursorRow(), console.CursorCol(),
              console.CursorVisible(), termRows, termCols, {}};
    now.cells.reserve(static_cast<size_t>(now.width * now.height));
    for (int r = 1; r <= now.height; ++r)
      for (int c = 1; c <= now.width; ++c) {
        const Cell& cell = console.At(r, c);
        now.cells.push_back(static_cast<uint64_t>(cell.code | cell.fg << 8 | cell.bg << 16) |
                            static_cast<uint64_t>(cell.unicode) << 24);
      }
    if (!forceRedraw_ && now == shown_) return true;
    forceRedraw_ = false;
    shown_ = std::move(now);
    return false;
  }

  short CursesColour(int c) const {
    const short base = kCursesBase[c & 7];
    return static_cast<short>(c >= 8 && colours16_ ? base + 8 : base);
  }

  short Pair(int fg, int bg, attr_t& attrs) const {
    if (!has_colors()) {
      attrs = (bg != 0) ? A_REVERSE : A_NORMAL;
      return 0;
    }
    int f = fg & 15, b = bg & 15;
    if (pairs_ == 8) {
      if (f >= 8) attrs |= A_BOLD;  // bright foreground shown as bold
      f &= 7;
      b &= 7;
    }
    const int pair = 1 + f * pairs_ + b;
    return static_cast<short>(pair < COLOR_PAIRS ? pair : 0);
  }

  static std::string SpecialKey(wint_t ch) {
    if (ch >= static_cast<wint_t>(KEY_F(1)) && ch <= static_cast<wint_t>(KEY_F(10)))
      return Extended(static_cast<char>(';' + (ch - KEY_F(1))));
    switch (ch) {
      case KEY_F(11): return Extended('\x85');
      case KEY_F(12): return Extended('\x86');
      case KEY_UP: return Extended('H');
      case KEY_DOWN: return Extended('P');
      case KEY_LEFT: return Extended('K');
      case KEY_RIGHT: return Extended('M');
      case KEY_PPAGE: return Extended('I');
      case KEY_NPAGE: return Extended('Q');
      case KEY_HOME: return Extended('G');
      case KEY_END: return Extended('O');
      case KEY_IC: return Extended('R');
      case KEY_DC: return Extended('S');
      case KEY_BACKSPACE: return "\b";
      case KEY_ENTER: return "\r";
      default: return "";
    }
  }

  static bool MouseEvent(InputEvent& event) {
    MEVENT m;
    if (getmouse(&m) != OK) return false;
    event.row = m.y + 1;
    event.col = m.x + 1;
    if (m.bstate & BUTTON1_DOUBLE_CLICKED) {
      event.kind = InputEvent::Kind::DoubleClick;
    } else if (m.bstate & BUTTON1_CLICKED) {
      event.kind = InputEvent::Kind::Click;
    } else if (m.bstate & BUTTON3_CLICKED) {
      event.kind = InputEvent::Kind::RightClick;
    } else {
      return false;
    }
    return true;
  }

  struct Shown {
    int width, height, row, col;
    bool cursor;
    int termRows, termCols;
    std::vector<uint64_t> cells;
    bool operator==(const Shown&) const = default;
  };
  Shown shown_{};
  bool forceRedraw_ = true;
  SCREEN* screen_ = nullptr;
  bool colours16_ = false;
  int pairs_ = 8;
  bool suspended_ = false;
};

}  // namespace

std::unique_ptr<Backend> MakeTerminalBackend() { return std::make_unique<TerminalBackend>(); }

}  // namespace travo::platform
