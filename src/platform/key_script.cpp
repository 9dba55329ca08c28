/*
 * Turns the text of a key script into a list of waits and input events, in the order they are
 * written. LoadKeyScript reads a file and hands its text to ParseKeyScript, which runs a fresh
 * Parser. Run walks the text once, passing plain characters to Key and braced names to Brace, and
 * both append to the same list. The byte position moves together with a line and column, which
 * errors report. The first malformed part throws, so a caller gets the whole script or nothing.
 */
#include "platform/key_script.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "core/text.h"
#include "platform/cp437.h"

namespace travo::platform {

KeyScriptError::KeyScriptError(const std::string& what, int line, int column)
    : std::runtime_error("key script, line " + std::to_string(line) + ", column " +
                         std::to_string(column) + ": " + what),
      line_(line),
      column_(column) {}

namespace {

struct NamedKey {
  const char* name;
  // Read together with length: as a plain C string, "\0H" would end at its first byte and give an
  // empty key.
  const char* code;
  size_t length;  // extended codes start with a NUL
};

constexpr NamedKey kNamedKeys[] = {
    {"enter", "\r", 1},     {"esc", "\x1b", 1},      {"tab", "\t", 1},
    {"backspace", "\b", 1}, {"space", " ", 1},       {"f1", "\0;", 2},
    {"f2", "\0<", 2},       {"f3", "\0=", 2},        {"f4", "\0>", 2},
    {"f5", "\0?", 2},       {"f6", "\0@", 2},        {"f7", "\0A", 2},
    {"f8", "\0B", 2},       {"f9", "\0C", 2},        {"f10", "\0D", 2},
    {"f11", "\0\x85", 2},   {"f12", "\0\x86", 2},    {"up", "\0H", 2},
    {"down", "\0P", 2},     {"left", "\0K", 2},      {"right", "\0M", 2},
    {"pgup", "\0I", 2},     {"pgdn", "\0Q", 2},      {"home", "\0G", 2},
    {"end", "\0O", 2},      {"ins", "\0R", 2},       {"del", "\0S", 2},
};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A non-negative decimal number; false when the text is not one.
bool ParseNumber(const std::string& text, long& value) {
  // Nine digits at most keep the value at or below 999999999, which fits the int that callers cast
  // it to. A sign is not a digit, so "-1" fails too.
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// Good for one Run, which moves the list out and leaves the position at the end. text_ is only a
// view, so the caller's text must outlive the parser.
class Parser {
 public:
  Parser(std::string_view text, bool fileSyntax) : text_(text), fileSyntax_(fileSyntax) {}

  std::vector<ScriptItem> Run() {
    while (pos_ < text_.size()) {
      // Tested before atLineStart_ is cleared, so a "#" after a key on the same line is itself a
      // key. The inner loop leaves the newline to the line-end branch below.
      if (atLineStart_ && fileSyntax_ && text_[pos_] == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') Advance();
        continue;
      }
      const char c = text_[pos_];
      if (c == '\n' || c == '\r') {
        Advance();
        continue;
      }
      atLineStart_ = false;
      if (c == '{') {
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '{') {
          // "{{Up}" therefore gives the four keys "{", "U", "p" and "}".
          Key(std::string(1, '{'));
          Advance();
          Advance();
        } else {
          Brace();
        }
        continue;
      }
      // Kept from before decoding, which moves pos_ past the character, so that an error points at
      // its start.
      const int line = line_, column = column_;
      const size_t start = pos_;
      const char32_t ch = DecodeUtf8(text_, pos_);
      // Counts characters, not bytes: a two-byte "é" moves pos_ by 2 but the column by 1.
      column_ += 1;
      if (ch < 0x20 && ch != '\t' && ch != 0x1b && ch != '\b')
        throw KeyScriptError("control character in the script", line, column);
      if (ch == '\t' || ch == 0x1b || ch == '\b') {
        Key(std::string(1, static_cast<char>(ch)));
      } else if (ch == 0xFFFD || (ch >= 0x7F && ch < 0xA0)) {
        throw KeyScriptError("character \"" + std::string(text_.substr(start, pos_ - start)) +
                                 "\" is no key",
                             line, column);
      } else {
        // ASCII as itself; any other character as its UTF-8 bytes, as a
        // terminal delivers it.
        Key(std::string(text_.substr(start, pos_ - start)));
      }
    }
    return std::move(items_);
  }

 private:
  void Advance() {
    if (text_[pos_] == '\n') {
      ++line_;
      column_ = 1;
      atLineStart_ = true;
    } else {
      ++column_;
    }
    ++pos_;
  }

  void Key(std::string code) {
    ScriptItem item;
    item.event.kind = InputEvent::Kind::Key;
    item.event.key = std::move(code);
    items_.push_back(std::move(item));
  }

  void Brace() {
    const int line = line_, column = column_;
    const size_t close = text_.find('}', pos_);
    // The closing brace must be on the same line; otherwise a forgotten one would take in text up
    // to some later key's brace.
    const size_t newline = text_.find('\n', pos_);
    if (close == std::string_view::npos || (newline != std::string_view::npos && newline < close))
      throw KeyScriptError("\"{\" without \"}\" (write \"{{\" for a brace)", line, column);
    const std::string inner(text_.substr(pos_ + 1, close - pos_ - 1));
    while (pos_ <= close) Advance();

    const std::string body = Trim(inner);
    // "{Click 3,5}" splits into the name "click" and the arguments "3,5". With no blank, npos
    // makes substr take the whole body.
    const size_t space = body.find_first_of(" \t");
    const std::string name = Lower(body.substr(0, space));
    const std::string args = space == std::string::npos ? "" : Trim(body.substr(space));

    for (const NamedKey& k : kNamedKeys) {
      if (name == k.name) {
        if (!args.empty()) throw KeyScriptError("{" + inner + "} takes no argument", line, column);
        Key(std::string(k.code, k.length));
        return;
      }
    }
    if (name == "wait") {
      long ms = 0;
      if (!ParseNumber(args, ms))
        throw KeyScriptError("{Wait ms} needs a whole number of milliseconds", line, column);
      ScriptItem item;
      item.isWait = true;
      item.waitMs = static_cast<int>(ms);
      items_.push_back(item);
      return;
    }
    struct Pointer {
      const char* name;
      InputEvent::Kind kind;
      bool pixel;
    };
    static constexpr Pointer kPointers[] = {
        {"click", InputEvent::Kind::Click, false},
        {"rightclick", InputEvent::Kind::RightClick, false},
        {"doubleclick", InputEvent::Kind::DoubleClick, false},
        {"gfxclick", InputEvent::Kind::Click, true},
        {"gfxrightclick", InputEvent::Kind::RightClick, true},
        {"gfxmove", InputEvent::Kind::Move, true},
    };
    for (const Pointer& p : kPointers) {
      if (name != p.name) continue;
      // Splits at the first comma, so "1,2,3" leaves "2,3" for the second number, and ParseNumber
      // rejects it.
      const size_t comma = args.find(',');
      long a = 0, b = 0;
      if (comma == std::string::npos || !ParseNumber(Trim(args.substr(0, comma)), a) ||
          !ParseNumber(Trim(args.substr(comma + 1)), b))
        throw KeyScriptError("{" + inner + "}: expected two numbers \"a,b\"", line, column);
      ScriptItem item;
      item.event.kind = p.kind;
      item.event.graphics = p.pixel;
      // Pixels may be 0, while cells start at 1. No upper limit is checked, since the parser knows
      // neither the grid nor the window size.
      if (p.pixel) {
        item.event.px = static_cast<int>(a);
        item.event.py = static_cast<int>(b);
      } else {
        if (a < 1 || b < 1)
          throw KeyScriptError("{" + inner + "}: rows and columns count from 1", line, column);
        item.event.row = static_cast<int>(a);
        item.event.col = static_cast<int>(b);
      }
      items_.push_back(item);
      return;
    }
    throw KeyScriptError("unknown key {" + inner + "}", line, column);
  }

  std::string_view text_;
  bool fileSyntax_;
  size_t pos_ = 0;
  int line_ = 1;
  int column_ = 1;
  bool atLineStart_ = true;
  std::vector<ScriptItem> items_;
};

}  // namespace

std::vector<ScriptItem> ParseKeyScript(std::string_view text, bool fileSyntax) {
  return Parser(text, fileSyntax).Run();
}

std::vector<ScriptItem> LoadKeyScript(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw KeyScriptError("cannot read \"" + path + "\"", 0, 0);
  std::ostringstream text;
  text << in.rdbuf();
  std::string content = text.str();
  // Left in place, the mark would become a key, and a "#" after it would no longer start the line.
  if (content.rfind("\xEF\xBB\xBF", 0) == 0) content.erase(0, 3);  // a UTF-8 byte-order mark
  return ParseKeyScript(content, true);
}

}  // namespace travo::platform
