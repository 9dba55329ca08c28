// The text console: a virtual grid of cells (CP437 code, foreground,
// background; 16 colours) of the size the program asks for, a cursor, two
// pages, and one input queue of keys and mouse clicks. Screens write only to
// the grid; a backend (terminal or headless) shows it and feeds the queue.
//
// Rows and columns count from 1. Colour requests of 16 or more keep the
// current colour. Extended keys arrive as two-character codes: "\0" followed
// by the scan code (F1 = "\0;", F10 = "\0D", Up = "\0H", Down = "\0P",
// Left = "\0K", Right = "\0M", PgUp = "\0I", PgDn = "\0Q", Home = "\0G",
// End = "\0O", Ins = "\0R", Del = "\0S"). Esc is "\x1b", Enter is "\r",
// Backspace is "\b", Tab is "\t"; F11 = "\0\x85", F12 = "\0\x86".
//
// Dumps (--dump DIR). Each time the program starts waiting for input
// (WaitEvent, WaitKey, ReadLine) and once at the end (DumpFinal, also run by
// the destructor), the grid is written as
//   DIR/screen-NNNN.txt  one line per row, UTF-8 (CP437 mapped to Unicode),
//                        every column kept (trailing blanks too), "\n" ends
//                        each line;
//   DIR/screen-NNNN.col  one line per row with two hex digits per cell,
//                        the foreground then the background colour (0..F),
//                        e.g. "E1E1..." for yellow on blue; the colours of
//                        column c are characters 2c-1 and 2c;
// and DIR/last.txt, DIR/last.col as copies of the newest. NNNN counts from
// 0001. While a graphics window or area is attached, its canvas is written as
// DIR/picture-NNNN.png with the same number. The final dump is skipped when
// the screen is unchanged since the last one; a wait dumps once, however long
// it polls.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace travo::platform {

struct Cell {
  uint8_t code = ' ';
  uint8_t fg = 14;
  uint8_t bg = 1;
  // A character typed at a line prompt, shown as itself (0: the character of
  // `code`). `code` then holds its CP437 look-alike, or '?' when there is none.
  char32_t unicode = 0;
};

struct InputEvent {
  // Move: the mouse pointer moved to px, py in the graphics window (from a key
  // script's {GfxMove x,y}; a live window only updates the pointer position).
  enum class Kind { Key, Click, RightClick, DoubleClick, Move };
  Kind kind = Kind::Key;
  // For Key: one character (ASCII, or one UTF-8 encoded character from a
  // terminal or a key script) or a two-character extended code.
  std::string key;
  int row = 0;      // for clicks: the cell clicked (1-based)
  int col = 0;
  // Events from the graphics window (or {GfxClick x,y} in a key script):
  // graphics = true and px, py the pixel (from 0, 0 at the top left);
  // row and col are 0 then. For console events px = py = -1.
  bool graphics = false;
  int px = -1;
  int py = -1;
};

// Thrown by a waiting input call when a key script has run out: the program
// ends cleanly with a message instead of waiting for ever.
struct ScriptExhausted {};

// Thrown when a screen dump (--dump) cannot be written: the disk is full, the
// file-size limit is reached, the folder is gone. Not a RunError, so that no
// procedure takes it for a fault of its own and goes on: it ends the session,
// whose files stay as they were. Every later wait throws it again.
struct DumpFailed {
  std::string message;  // "cannot write the screen dump DIR/screen-0005.txt: disk full"
};

class Backend;
class Window;
class System;
struct ScriptItem;

// The UTF-8 text a key adds to a typed line: a printable ASCII key, a CP437
// code from the graphics window or the tests, or one UTF-8 character from the
// terminal; "" for control and extended keys.
std::string TypedText(const std::string& key);

class Console {
 public:
  explicit Console(std::unique_ptr<Backend> backend);
  ~Console();

  // Grid.
  void Resize(int columns, int rows);  // contents cleared to the current colours
  int Width() const;
  int Height() const;
  // The largest grid the device can show (terminal size; 160 x 50 headless),
  // for screens that size themselves to the display.
  void LargestSize(int& columns, int& rows) const;
  void Clear();                         // fill with blanks in the current colours, cursor to 1,1
  void SetColor(int fg, int bg = 16);   // >= 16 keeps the current one
  int Foreground() const;
  int Background() const;
  void Locate(int row, int col);
  int CursorRow() const;
  int CursorCol() const;
  // Prints CP437 text at the cursor in the current colours and advances the cursor;
  // text past the last column is clipped.
  void Print(std::string_view cp437);
  void PrintAt(int row, int col, std::string_view cp437);
  void PrintAt(int row, int col, std::string_view cp437, int fg, int bg = 16);
  void PutCode(int row, int col, uint8_t code);
  // Prints UTF-8 text at the cursor, one cell per character, each shown as
  // itself (a name typed by the user); malformed bytes show as '?'.
  void PrintUtf8(std::string_view utf8);
  void PrintUtf8At(int row, int col, std::string_view utf8, int fg, int bg = 16);
  const Cell& At(int row, int col) const;  // a blank cell outside the grid
  std::string RowText(int row) const;   // the row's codes as a CP437 string
  void ShowCursor(bool visible);
  bool CursorVisible() const;
  void SetTitle(const std::string& title);
  const std::string& Title() const;

  // Pages: page 0 is shown; CopyPage saves or restores a whole screen.
  void CopyPage(int from, int to);

  // Input.
  void MouseOn(bool on);
  bool MouseEnabled() const;
  // Non-blocking: "" when nothing is waiting (clicks waiting are dropped).
  // Used by runs between steps; never throws, never dumps; shows the screen
  // at most every 50 ms.
  std::string InKey();
  // Non-blocking: the next key when it was pressed at or after `since`
  // (monotonic seconds), consumed; "" otherwise, and then nothing is consumed.
  // A long run asks this for a stop request: keys typed ahead of it (a key
  // script's included) stay queued for the screen that follows the run.
  std::string KeyPressedSince(double since);
  // Non-blocking event poll (keys and clicks); false when nothing is waiting.
  bool PollEvent(InputEvent& event);
  // Waits for the next key or click, polling every 10 ms. Each time the program
  // starts waiting the screen is shown (and dumped with --dump). Throws
  // ScriptExhausted when a key script has run out.
  InputEvent WaitEvent();
  // WaitEvent, but only keys (clicks discarded).
  std::string WaitKey();
  // Drops the keys and clicks typed ahead (the key script's own are kept:
  // they are what the user meant to type next).
  void DiscardInput();
  // Line input with echo at the cursor in the current colours, at most maxLength
  // characters; Enter ends it; Backspace edits (a whole character). The text
  // is UTF-8: ASCII as typed, any other character as its UTF-8 bytes (a
  // single-byte key of 128 or more is a CP437 code and is converted), so that
  // a typed file name reaches the file system as typed. A mouse click ends it
  // with clicked = true and an empty text.
  // With `escaped`, Esc ends it too, with *escaped = true and an empty text.
  std::string ReadLine(int maxLength, bool* clicked = nullptr, bool* escaped = nullptr);

  void Beep();
  void Sleep(int milliseconds);  // shows the screen first
  void Refresh();                 // shows the screen now

  Backend& backend();

  // Scripted input (see key_script.h). With a script, input comes from it
  // (window events still join the queue); when it has run out, waiting calls
  // throw ScriptExhausted. A headless console without a script behaves as one
  // whose script has run out.
  void SetScript(const std::vector<ScriptItem>& items);
  bool Scripted() const;          // input is scripted (or there is no input at all)
  bool ScriptFinished() const;    // every script item has been consumed

  // Dumps to DIR (created when missing); "" switches them off.
  void SetDumpDir(const std::string& dir);
  int DumpCount() const;          // number of the last dump written (0 = none)
  const std::string& DumpDir() const;  // "" when there are no dumps
  void DumpFinal();               // the dump at the end of the program
  // A dump now, without waiting (nothing without a dump directory): for
  // pictures that change while nothing is awaited, e.g. continuous motion.
  void DumpFrame();

  // Adds an event to the end of the input queue (backends, graphics windows, tests).
  void PushEvent(const InputEvent& event);
  // Puts an event back at the front, so the next poll or wait returns it
  // first (a peek: poll, then unget).
  void UngetEvent(const InputEvent& event);

  // The graphics window or area shown beside the console: presented and its
  // events pumped whenever the console refreshes or waits, and its picture
  // dumped with the screens. One at a time; Detach is a no-op for another one.
  void AttachWindow(Window* window);
  void DetachWindow(Window* window);
  Window* AttachedWindow() const;

  // The pixel under the mouse pointer in the graphics window; kPointerOutside
  // when it is not over it.
  static constexpr int kPointerOutside = 100000;
  void SetPointer(int px, int py);
  int PointerX() const;
  int PointerY() const;

  // Clock and sleep used by waits (tests may stand in a fake system).
  void UseSystem(System& system);
  System& system();

 private:
  InputEvent WaitFor(bool dump, bool keysOnly);
  void DumpNow();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Picks and builds the backend from the command-line options: headless when
// asked or when stdin is not a terminal, the terminal (ncursesw) otherwise;
// loads the key script and sets the dump directory. A bad key script throws
// KeyScriptError (key_script.h) naming its position: the program must not start.
struct ConsoleOptions {
  bool headless = false;          // forced by --headless or when stdin is not a terminal
  std::string keysFile;           // --keys FILE
  std::string keysText;           // --keys-text "..."
  std::string dumpDir;            // --dump DIR
};
std::unique_ptr<Console> MakeConsole(const ConsoleOptions& options);

// Takes the console options (--headless, --keys FILE, --keys-text TEXT,
// --dump DIR, also written --keys=FILE etc.) out of the command-line
// arguments, leaving the others in order. False, with a message in error, when
// an option lacks its value.
bool TakeConsoleOptions(std::vector<std::string>& args, ConsoleOptions& options,
                        std::string& error);

// Left margin of the centred 81-column screens: (console width - 81) \ 2.
inline int LeftOffset(int consoleWidth) { return (consoleWidth - 81) / 2; }
inline int LeftOffset(const Console& console) { return LeftOffset(console.Width()); }

}  // namespace travo::platform
