// Key scripts: unattended input for `--keys FILE` and `--keys-text "..."`.
//
// Literal characters are keys (a non-ASCII character is one key holding its
// UTF-8 bytes, as a terminal sends it). Named keys in braces (names are
// case-insensitive): {Enter} {Esc} {Tab} {Backspace} {Space}
// {F1}..{F12} {Up} {Down} {Left} {Right} {PgUp} {PgDn} {Home} {End} {Ins} {Del};
// mouse clicks on a console cell {Click r,c} {RightClick r,c} {DoubleClick r,c}
// (row, column from 1); clicks in the graphics window at a pixel
// {GfxClick x,y} {GfxRightClick x,y} (from 0, 0 at the top left), and the
// pointer moved over the graphics window without a click {GfxMove x,y};
// {Wait ms} holds the following keys back for ms of wall-clock time;
// "{{" is a literal "{" (a lone "}" is a literal too). Line ends are ignored
// (type {Enter}); in a file, lines whose first character is "#" are comments.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace travo::platform {

struct ScriptItem {
  bool isWait = false;
  int waitMs = 0;     // for a wait
  InputEvent event;   // otherwise
};

// A malformed script: what is wrong and where (line and column from 1).
class KeyScriptError : public std::runtime_error {
 public:
  KeyScriptError(const std::string& what, int line, int column);
  int line() const { return line_; }
  int column() const { return column_; }

 private:
  int line_;
  int column_;
};

// Parses a script; `fileSyntax` enables "#" comment lines. Throws KeyScriptError.
std::vector<ScriptItem> ParseKeyScript(std::string_view text, bool fileSyntax);
// Reads and parses a script file; a missing file is a KeyScriptError at line 0.
std::vector<ScriptItem> LoadKeyScript(const std::string& path);

}  // namespace travo::platform
