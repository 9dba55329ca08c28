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
// Backspace is "\b".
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
};

struct InputEvent {
  enum class Kind { Key, Click, RightClick, DoubleClick };
  Kind kind = Kind::Key;
  std::string key;  // for Key: one character or a two-character extended code
  int row = 0;      // for clicks: the cell clicked (1-based)
  int col = 0;
};

// Thrown by a waiting input call when a key script has run out: the program
// ends cleanly with a message instead of waiting for ever.
struct ScriptExhausted {};

class Backend;

class Console {
 public:
  explicit Console(std::unique_ptr<Backend> backend);
  ~Console();

  // Grid.
  void Resize(int columns, int rows);  // contents cleared to the current colours
  int Width() const;
  int Height() const;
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
  const Cell& At(int row, int col) const;
  std::string RowText(int row) const;   // the row's codes as a CP437 string
  void ShowCursor(bool visible);
  bool CursorVisible() const;
  void SetTitle(const std::string& title);

  // Pages: page 0 is shown; CopyPage saves or restores a whole screen.
  void CopyPage(int from, int to);

  // Input.
  void MouseOn(bool on);
  bool MouseEnabled() const;
  // Non-blocking: "" when nothing is waiting. Used by runs between steps; never
  // throws, never dumps.
  std::string InKey();
  // Non-blocking event poll (keys and clicks); false when nothing is waiting.
  bool PollEvent(InputEvent& event);
  // Waits for the next key or click, polling every 10 ms. Each time the program
  // starts waiting the screen is shown (and dumped with --dump). Throws
  // ScriptExhausted when a key script has run out.
  InputEvent WaitEvent();
  // WaitEvent, but only keys (clicks discarded).
  std::string WaitKey();
  void DiscardInput();
  // Line input with echo at the cursor in the current colours, at most maxLength
  // characters; Enter ends it; Backspace edits. A mouse click ends it with
  // clicked = true and an empty text.
  std::string ReadLine(int maxLength, bool* clicked = nullptr);

  void Beep();
  void Sleep(int milliseconds);  // shows the screen first
  void Refresh();                 // shows the screen now

  Backend& backend();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Picks and builds the backend from the command-line options.
struct ConsoleOptions {
  bool headless = false;          // forced by --headless or when stdin is not a terminal
  std::string keysFile;           // --keys FILE
  std::string keysText;           // --keys-text "..."
  std::string dumpDir;            // --dump DIR
};
std::unique_ptr<Console> MakeConsole(const ConsoleOptions& options);

}  // namespace travo::platform
