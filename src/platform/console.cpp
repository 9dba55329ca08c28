#include "platform/console.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <fstream>

#include "core/errors.h"
#include "core/safe_write.h"
#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/key_script.h"
#include "platform/system.h"
#include "platform/window.h"

namespace travo::platform {
namespace {

constexpr int kPages = 2;
constexpr int kPollMs = 10;
// A scripted run has nobody to watch it: screen pauses shrink to this, except
// while a {Wait} holds the script back (then time passes as it would for a user).
constexpr int kScriptedSleepCapMs = 2;
// Between integration steps InKey shows the screen at most this often.
constexpr double kPollRefreshSeconds = 0.05;

const Cell kOutsideCell{};

bool MakeDirectories(const std::string& dir) {
  std::string path;
  for (size_t i = 0; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == '/') {
      if (!path.empty() && ::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    if (i < dir.size()) path += dir[i];
  }
  return true;
}

// "" when written, else the file and the cause.
std::string WriteDumpFile(const std::string& path, const std::string& content) {
  int error = 0;
  if (ReplaceFile(path, content, &error)) return "";
  return path + ": " + DescribeWriteError(error);
}

}  // namespace

struct Console::Impl {
  std::unique_ptr<Backend> backend;
  System* system = &RealSystem();
  Console* owner = nullptr;
  int width = 80;
  int height = 25;
  std::vector<Cell> pages[kPages];
  int fg = 14;
  int bg = 1;
  int row = 1;
  int col = 1;
  bool cursorVisible = true;
  bool mouse = false;
  std::string title;

  std::deque<InputEvent> queue;  // device and window events waiting
  std::deque<double> arrivals;   // when each of them was read from the device, monotonic s
  bool scripted = false;
  std::vector<ScriptItem> script;
  size_t scriptPos = 0;
  double waitUntil = -1;  // end of the running {Wait}, monotonic seconds; -1 none
  double headSince = 0;   // when the script's next item became the next one, monotonic s

  std::string dumpDir;
  int dumpCount = 0;
  std::string lastDumpText;
  std::string lastDumpColours;
  bool finalDumped = false;
  std::string dumpFailure;  // set once a dump could not be written

  Window* window = nullptr;
  int pointerX = kPointerOutside;
  int pointerY = kPointerOutside;
  double lastShown = -1;

  std::vector<Cell>& grid() { return pages[0]; }
  bool Inside(int r, int c) const { return r >= 1 && r <= height && c >= 1 && c <= width; }
  Cell& CellAt(int r, int c) { return pages[0][static_cast<size_t>((r - 1) * width + (c - 1))]; }

  // Script head: true while a {Wait} still holds it back.
  bool ScriptHeld() {
    while (scriptPos < script.size() && script[scriptPos].isWait) {
      const double now = system->MonotonicSeconds();
      if (waitUntil < 0) waitUntil = now + script[scriptPos].waitMs / 1000.0;
      if (now < waitUntil) return true;
      headSince = waitUntil;  // the keys after a {Wait} are pressed when it ends
      waitUntil = -1;
      ++scriptPos;
    }
    return false;
  }

  void PollDevice() {
    if (window) window->PumpEvents(*owner);
    InputEvent device;
    while (backend->Poll(device)) {
      queue.push_back(device);
      arrivals.push_back(system->MonotonicSeconds());
    }
  }

  bool ScriptFinished() {
    ScriptHeld();
    return scriptPos >= script.size() && waitUntil < 0;
  }
};

Console::Console(std::unique_ptr<Backend> backend) : impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  impl_->backend = backend ? std::move(backend) : MakeHeadlessBackend();
  impl_->scripted = !impl_->backend->HasInput();
  Resize(80, 25);
}

Console::~Console() {
  try {
    DumpFinal();
  } catch (...) {
  }
}

Backend& Console::backend() { return *impl_->backend; }

// ---------------------------------------------------------------- grid

void Console::Resize(int columns, int rows) {
  if (columns < 1 || rows < 1 || columns > 1000 || rows > 1000)
    TRAVO_FAIL(kErrIllegalFunctionCall, "console size " + std::to_string(columns) + "x" +
                                            std::to_string(rows));
  impl_->width = columns;
  impl_->height = rows;
  const Cell blank{' ', static_cast<uint8_t>(impl_->fg), static_cast<uint8_t>(impl_->bg)};
  for (auto& page : impl_->pages) page.assign(static_cast<size_t>(columns * rows), blank);
  impl_->row = impl_->col = 1;
}

int Console::Width() const { return impl_->width; }
int Console::Height() const { return impl_->height; }

void Console::LargestSize(int& columns, int& rows) const {
  impl_->backend->LargestSize(columns, rows);
}

void Console::Clear() {
  const Cell blank{' ', static_cast<uint8_t>(impl_->fg), static_cast<uint8_t>(impl_->bg)};
  std::fill(impl_->grid().begin(), impl_->grid().end(), blank);
  impl_->row = impl_->col = 1;
}

void Console::SetColor(int fg, int bg) {
  if (fg >= 0 && fg < 16) impl_->fg = fg;
  if (bg >= 0 && bg < 16) impl_->bg = bg;
}

int Console::Foreground() const { return impl_->fg; }
int Console::Background() const { return impl_->bg; }

void Console::Locate(int row, int col) {
  impl_->row = std::max(row, 1);
  impl_->col = std::max(col, 1);
}

int Console::CursorRow() const { return impl_->row; }
int Console::CursorCol() const { return impl_->col; }

void Console::Print(std::string_view cp437) {
  Impl& m = *impl_;
  for (char c : cp437) {
    if (m.Inside(m.row, m.col)) {
      m.CellAt(m.row, m.col) = {static_cast<uint8_t>(c), static_cast<uint8_t>(m.fg),
                                static_cast<uint8_t>(m.bg)};
    }
    if (m.col <= m.width) ++m.col;
  }
}

void Console::PrintAt(int row, int col, std::string_view cp437) {
  Locate(row, col);
  Print(cp437);
}

void Console::PrintAt(int row, int col, std::string_view cp437, int fg, int bg) {
  SetColor(fg, bg);
  PrintAt(row, col, cp437);
}

void Console::PutCode(int row, int col, uint8_t code) {
  if (impl_->Inside(row, col))
    impl_->CellAt(row, col) = {code, static_cast<uint8_t>(impl_->fg),
                               static_cast<uint8_t>(impl_->bg)};
}

void Console::PrintUtf8(std::string_view utf8) {
  Impl& m = *impl_;
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t ch = DecodeUtf8(utf8, pos);
    if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0)) ch = U'?';
    if (m.Inside(m.row, m.col)) {
      const int look = ch < 0x80 ? static_cast<int>(ch) : UnicodeToCp437(ch);
      Cell& cell = m.CellAt(m.row, m.col);
      cell = {static_cast<uint8_t>(look > 0 ? look : '?'), static_cast<uint8_t>(m.fg),
              static_cast<uint8_t>(m.bg)};
      cell.unicode = ch < 0x80 ? 0 : ch;
    }
    if (m.col <= m.width) ++m.col;
  }
}

void Console::PrintUtf8At(int row, int col, std::string_view utf8, int fg, int bg) {
  SetColor(fg, bg);
  Locate(row, col);
  PrintUtf8(utf8);
}

const Cell& Console::At(int row, int col) const {
  if (!impl_->Inside(row, col)) return kOutsideCell;
  return impl_->pages[0][static_cast<size_t>((row - 1) * impl_->width + (col - 1))];
}

std::string Console::RowText(int row) const {
  std::string text;
  if (row < 1 || row > impl_->height) return text;
  for (int c = 1; c <= impl_->width; ++c) text += static_cast<char>(At(row, c).code);
  return text;
}

void Console::ShowCursor(bool visible) { impl_->cursorVisible = visible; }
bool Console::CursorVisible() const { return impl_->cursorVisible; }

void Console::SetTitle(const std::string& title) {
  impl_->title = title;
  impl_->backend->SetTitle(title);
}

void Console::CopyPage(int from, int to) {
  if (from < 0 || from >= kPages || to < 0 || to >= kPages)
    TRAVO_FAIL(kErrIllegalFunctionCall, "console page " + std::to_string(from) + " -> " +
                                            std::to_string(to));
  if (from != to) impl_->pages[to] = impl_->pages[from];
}

const std::string& Console::Title() const { return impl_->title; }

// ---------------------------------------------------------------- input

void Console::MouseOn(bool on) {
  impl_->mouse = on;
  impl_->backend->SetMouse(on);
}

bool Console::MouseEnabled() const { return impl_->mouse; }

void Console::SetScript(const std::vector<ScriptItem>& items) {
  impl_->script = items;
  impl_->scriptPos = 0;
  impl_->waitUntil = -1;
  impl_->scripted = true;
}

bool Console::Scripted() const { return impl_->scripted; }
bool Console::ScriptFinished() const { return impl_->ScriptFinished(); }

void Console::PushEvent(const InputEvent& event) {
  impl_->queue.push_back(event);
  impl_->arrivals.push_back(impl_->system->MonotonicSeconds());
}
// An event read before and put back counts as typed ahead.
void Console::UngetEvent(const InputEvent& event) {
  impl_->queue.push_front(event);
  impl_->arrivals.push_front(-1e300);
}

bool Console::PollEvent(InputEvent& event) {
  Impl& m = *impl_;
  m.PollDevice();
  if (!m.queue.empty()) {
    event = m.queue.front();
    m.queue.pop_front();
    m.arrivals.pop_front();
  } else if (m.scripted && !m.ScriptHeld() && m.scriptPos < m.script.size()) {
    event = m.script[m.scriptPos++].event;
    m.headSince = m.system->MonotonicSeconds();
  } else {
    return false;
  }
  if (event.graphics && event.px >= 0) {
    m.pointerX = event.px;
    m.pointerY = event.py;
  }
  return true;
}

std::string Console::KeyPressedSince(double since) {
  Impl& m = *impl_;
  m.PollDevice();
  if (!m.queue.empty()) {
    if (m.queue.front().kind != InputEvent::Kind::Key || m.arrivals.front() < since) return "";
    const std::string key = m.queue.front().key;
    m.queue.pop_front();
    m.arrivals.pop_front();
    return key;
  }
  if (!m.scripted || m.ScriptHeld() || m.scriptPos >= m.script.size()) return "";
  const InputEvent& head = m.script[m.scriptPos].event;
  if (head.kind != InputEvent::Kind::Key || m.headSince < since) return "";
  ++m.scriptPos;
  m.headSince = m.system->MonotonicSeconds();
  return head.key;
}

std::string Console::InKey() {
  const double now = impl_->system->MonotonicSeconds();
  if (impl_->lastShown < 0 || now - impl_->lastShown >= kPollRefreshSeconds) Refresh();
  InputEvent event;
  while (PollEvent(event))
    if (event.kind == InputEvent::Kind::Key) return event.key;
  return "";
}

// The common part of the waiting calls: show (and dump) the screen, then poll.
InputEvent Console::WaitFor(bool dump, bool keysOnly) {
  Refresh();
  if (dump) DumpNow();
  for (;;) {
    InputEvent event;
    while (PollEvent(event))
      if (!keysOnly || event.kind == InputEvent::Kind::Key) return event;
    if (impl_->scripted && impl_->ScriptFinished()) throw ScriptExhausted{};
    impl_->system->SleepMilliseconds(kPollMs);
    Refresh();
  }
}

InputEvent Console::WaitEvent() { return WaitFor(true, false); }

std::string Console::WaitKey() { return WaitFor(true, true).key; }

void Console::DiscardInput() {
  Impl& m = *impl_;
  if (m.window) m.window->PumpEvents(*this);
  InputEvent device;
  while (m.backend->Poll(device)) {
  }
  m.queue.clear();
  m.arrivals.clear();
}

// The key as the UTF-8 text it adds to a line; "" when it adds nothing.
std::string TypedText(const std::string& key) {
  if (key.size() == 1) {
    const auto code = static_cast<uint8_t>(key[0]);
    if (code < 32 || code == 127) return "";
    if (code < 128) return key;
    std::string utf8;
    AppendUtf8(utf8, Cp437ToUnicode(code));  // a CP437 code (graphics window, tests)
    return utf8;
  }
  if (key.empty() || key[0] == '\0') return "";  // extended keys do not edit the line
  size_t pos = 0;
  const char32_t ch = DecodeUtf8(key, pos);
  if (pos != key.size() || ch == 0xFFFD || ch < 0xA0) return "";
  return key;
}



std::string Console::ReadLine(int maxLength, bool* clicked, bool* escaped) {
  if (clicked) *clicked = false;
  if (escaped) *escaped = false;
  std::string text;
  bool first = true;
  for (;;) {
    const InputEvent event = WaitFor(first, false);
    first = false;
    if (event.kind != InputEvent::Kind::Key) {
      if (event.kind == InputEvent::Kind::Click && !event.graphics) {
        if (clicked) *clicked = true;
        return "";
      }
      continue;
    }
    const std::string& key = event.key;
    if (key == "\r") return text;
    if (key == "\x1b" && escaped) {
      *escaped = true;
      return "";
    }
    if (key == "\b") {
      if (!text.empty()) {
        DropLastCharacter(text);
        Locate(CursorRow(), CursorCol() - 1);
        Print(" ");
        Locate(CursorRow(), CursorCol() - 1);
      }
      continue;
    }
    const std::string typed = TypedText(key);
    if (typed.empty()) continue;
    if (static_cast<int>(CharacterCount(text)) >= maxLength) continue;
    text += typed;
    PrintUtf8(typed);
  }
}

// ---------------------------------------------------------------- output

void Console::Beep() { impl_->backend->Beep(); }

void Console::Sleep(int milliseconds) {
  Refresh();
  Impl& m = *impl_;
  int ms = milliseconds;
  if (m.scripted && !m.ScriptHeld()) ms = std::min(ms, kScriptedSleepCapMs);
  m.system->SleepMilliseconds(ms);
}

void Console::Refresh() {
  Impl& m = *impl_;
  m.backend->Show(*this);
  if (m.window) m.window->Present();
  m.lastShown = m.system->MonotonicSeconds();
}

// ---------------------------------------------------------------- dumps

void Console::SetDumpDir(const std::string& dir) {
  impl_->dumpDir = dir;
  if (!dir.empty() && !MakeDirectories(dir))
    TRAVO_FAIL(kErrPermissionDenied, "cannot create the dump directory \"" + dir + "\"");
}

int Console::DumpCount() const { return impl_->dumpCount; }
const std::string& Console::DumpDir() const { return impl_->dumpDir; }

namespace {

std::string ScreenText(const Console& c) {
  std::string text;
  for (int r = 1; r <= c.Height(); ++r) {
    for (int col = 1; col <= c.Width(); ++col) {
      const Cell& cell = c.At(r, col);
      AppendUtf8(text, cell.unicode != 0 ? cell.unicode : Cp437ToUnicode(cell.code));
    }
    text += '\n';
  }
  return text;
}

std::string ScreenColours(const Console& c) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (int r = 1; r <= c.Height(); ++r) {
    for (int col = 1; col <= c.Width(); ++col) {
      const Cell& cell = c.At(r, col);
      text += kHex[cell.fg & 15];
      text += kHex[cell.bg & 15];
    }
    text += '\n';
  }
  return text;
}

}  // namespace

void Console::DumpFinal() {
  Impl& m = *impl_;
  if (m.dumpDir.empty() || m.finalDumped || !m.dumpFailure.empty()) return;
  m.finalDumped = true;
  if (m.dumpCount > 0 && ScreenText(*this) == m.lastDumpText &&
      ScreenColours(*this) == m.lastDumpColours)
    return;
  DumpNow();
}

void Console::DumpFrame() { DumpNow(); }

void Console::DumpNow() {
  Impl& m = *impl_;
  if (m.dumpDir.empty()) return;
  if (!m.dumpFailure.empty()) throw DumpFailed{m.dumpFailure};
  m.lastDumpText = ScreenText(*this);
  m.lastDumpColours = ScreenColours(*this);
  ++m.dumpCount;
  char number[16];
  std::snprintf(number, sizeof number, "%04d", m.dumpCount);
  const std::string base = m.dumpDir + "/screen-" + number;
  std::string failed;
  for (const auto& [path, content] : {std::pair{base + ".txt", &m.lastDumpText},
                                      std::pair{base + ".col", &m.lastDumpColours},
                                      std::pair{m.dumpDir + "/last.txt", &m.lastDumpText},
                                      std::pair{m.dumpDir + "/last.col", &m.lastDumpColours}}) {
    failed = WriteDumpFile(path, *content);
    if (!failed.empty()) break;
  }
  if (failed.empty() && m.window) {
    const std::string picture = m.dumpDir + "/picture-" + number + ".png";
    int error = 0;
    if (!m.window->SavePicture(picture, &error)) failed = picture + ": " + DescribeWriteError(error);
  }
  if (failed.empty()) return;
  m.dumpFailure = "cannot write the screen dump " + failed;
  throw DumpFailed{m.dumpFailure};
}

// ---------------------------------------------------------------- windows

void Console::AttachWindow(Window* window) { impl_->window = window; }

void Console::DetachWindow(Window* window) {
  if (impl_->window == window) impl_->window = nullptr;
}

Window* Console::AttachedWindow() const { return impl_->window; }

void Console::SetPointer(int px, int py) {
  impl_->pointerX = px;
  impl_->pointerY = py;
}

int Console::PointerX() const { return impl_->pointerX; }
int Console::PointerY() const { return impl_->pointerY; }

void Console::UseSystem(System& system) { impl_->system = &system; }
System& Console::system() { return *impl_->system; }

// ---------------------------------------------------------------- factory

std::unique_ptr<Console> MakeConsole(const ConsoleOptions& options) {
  std::vector<ScriptItem> script;
  bool haveScript = false;
  if (!options.keysFile.empty()) {
    script = LoadKeyScript(options.keysFile);
    haveScript = true;
  }
  if (!options.keysText.empty()) {
    auto more = ParseKeyScript(options.keysText, false);
    script.insert(script.end(), more.begin(), more.end());
    haveScript = true;
  }
  const bool headless = options.headless || !::isatty(0);
  auto console = std::make_unique<Console>(headless ? MakeHeadlessBackend() : MakeTerminalBackend());
  if (haveScript) console->SetScript(script);
  if (!options.dumpDir.empty()) console->SetDumpDir(options.dumpDir);
  return console;
}

bool TakeConsoleOptions(std::vector<std::string>& args, ConsoleOptions& options,
                        std::string& error) {
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--headless") {
      options.headless = true;
      continue;
    }
    bool known = false;
    for (auto [name, field] : {std::pair{"--keys", &options.keysFile},
                               std::pair{"--keys-text", &options.keysText},
                               std::pair{"--dump", &options.dumpDir}}) {
      const std::string flag = name;
      if (a == flag) {
        if (i + 1 >= args.size()) {
          error = flag + " needs a value";
          return false;
        }
        *field = args[++i];
        known = true;
        break;
      }
      if (a.rfind(flag + "=", 0) == 0) {
        *field = a.substr(flag.size() + 1);
        known = true;
        break;
      }
    }
    if (!known) rest.push_back(a);
  }
  args = std::move(rest);
  return true;
}

}  // namespace travo::platform
