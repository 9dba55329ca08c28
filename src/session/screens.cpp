#include "session/screens.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/errors.h"
#include "core/timestamp.h"
#include "platform/backend.h"
#include "platform/canvas.h"
#include "platform/cp437.h"
#include "platform/system.h"
#include "platform/window.h"

namespace travo::session {

namespace {

// CP437 box drawing, double lines.
constexpr uint8_t kTopLeft = 201, kHorizontal = 205, kTopRight = 187, kVertical = 186,
                  kBottomLeft = 200, kBottomRight = 188;

constexpr int kTitleFrames = 69;

using platform::Console;
using platform::InputEvent;

// True when a key is waiting; it is put back so that the wait that follows
// takes it (and dumps the screen as it stands). Clicks are dropped.
bool KeyWaiting(Console& console) {
  InputEvent event;
  while (console.PollEvent(event)) {
    if (event.kind == InputEvent::Kind::Key) {
      console.PushEvent(event);
      return true;
    }
  }
  return false;
}

// Sleeps ms in 10 ms polls; true as soon as a key is waiting. A finished key
// script counts as a key: the wait that follows reports it.
bool PauseUnlessKey(Console& console, int ms) {
  for (int left = ms;; left -= 10) {
    if (KeyWaiting(console)) return true;
    if (console.Scripted() && console.ScriptFinished()) return true;
    if (left <= 0) return false;
    console.Sleep(left < 10 ? left : 10);
  }
}

void ShowPicture(platform::Window& area, const std::string& file) {
  platform::Canvas& canvas = area.canvas();
  int w = 0, h = 0;
  if (!platform::Canvas::BitmapSize(file, w, h)) TRAVO_FAIL(kErrFileNotFound, file);
  canvas.Clear();
  if (!canvas.DisplayBitmap(file, (canvas.Width() - w) / 2, (canvas.Height() - h) / 2))
    TRAVO_FAIL(kErrFileNotFound, file);
}

// The animation: forwards every 50 ms, a pause, backwards over the odd frames
// every 30 ms, a longer pause, again; returns when a key is waiting.
void Animate(Console& console, platform::Window& area, const std::string& imgDir) {
  for (;;) {
    for (int f = 0; f < kTitleFrames; ++f) {
      ShowPicture(area, TitlePicturePath(imgDir, f));
      if (PauseUnlessKey(console, 50)) return;
    }
    if (PauseUnlessKey(console, 600)) return;
    for (int f = kTitleFrames - 2; f >= 1; f -= 2) {
      ShowPicture(area, TitlePicturePath(imgDir, f));
      if (PauseUnlessKey(console, 30)) return;
    }
    if (PauseUnlessKey(console, 1000)) return;
  }
}

}  // namespace

void DrawScreenFrame(Console& console, int foreground, int background, int rows, int columns) {
  console.Resize(columns, rows);
  console.Sleep(250);
  console.SetColor(14, 1);
  console.Clear();
  console.SetColor(foreground, background);
  const std::string middle(static_cast<size_t>(columns > 2 ? columns - 2 : 0),
                           static_cast<char>(kHorizontal));
  console.PrintAt(1, 1, std::string(1, static_cast<char>(kTopLeft)) + middle +
                            static_cast<char>(kTopRight));
  for (int r = 2; r < rows; ++r) {
    console.PutCode(r, 1, kVertical);
    console.PutCode(r, columns, kVertical);
  }
  console.PrintAt(rows, 1, std::string(1, static_cast<char>(kBottomLeft)) + middle +
                               static_cast<char>(kBottomRight));
}

void DrawTitleBanner(Console& console, const std::array<std::string, 4>& lines, int colour,
                     int row, int column, int /*consoleWidth*/) {
  console.SetColor(colour);
  for (int i = 0; i < 4; ++i) console.PrintAt(row + i, column, lines[static_cast<size_t>(i)]);
  // The overlays sit on the banner's letters: placed from its column,
  // whatever the width of the console around it.
  console.PrintAt(row + 2, column + 34, "ext");
  console.PrintAt(row + 2, column + 55, "9");
}

std::string TitlePicturePath(const std::string& imgDir, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "TRECL%03d.PNG", frame);
  return imgDir + name;
}

void ReportTrappedError(Console& console, int row, int column, int number,
                        const std::string& procedure, int line, const std::string& reason) {
  const std::string message = FormatError(number, procedure, line);
  console.PrintAt(row, column, message);
  EchoToStderr(console, message);
  if (reason.empty() || row + 1 > console.Height()) return;
  const int room = std::max(console.Width() - column, 0);
  console.PrintAt(row + 1, column, platform::Utf8ToCp437(reason).substr(0, static_cast<size_t>(room)));
  EchoToStderr(console, reason);
}

void EchoToStderr(Console& console, const std::string& message) {
  // A terminal shows the console itself: writing there would scribble over it.
  if (!console.backend().HasInput()) std::fprintf(stderr, "travo: %s\n", message.c_str());
}

void ShowTitleScreen(Session& session) {
  Console& console = *session.console;
  platform::System& clock = console.system();
  const double startSeconds = clock.WallClockSeconds();
  const Real startTicks = ReadTimestampCounter();

  console.SetColor(14, 1);
  DrawScreenFrame(console, 14, 1, 26, 81);
  DrawTitleBanner(console, session.tables.bannerLines, 11, 2, 14, 81);
  console.SetColor(11, 1);
  console.PrintAt(7, 15, "High Precision Ephemerides by Numerical Integration");
  console.PrintAt(23, 12, "Welcome to Travo 11.09");
  console.PrintAt(23, 35, "(December 2011), a free astronomy suite");
  console.SetColor(14);
  console.PrintAt(12, 11, "Simultaneous");
  console.PrintAt(13, 11, "transit of Venus");
  console.PrintAt(14, 11, "and solar eclipse");
  console.PrintAt(12, 52, "predicted by TRAVO");
  console.PrintAt(13, 52, "for JD 7284529 TT");
  console.PrintAt(14, 52, "(April 5, 15232)");
  console.PrintAt(25, 29, "Press a key to continue ...");

  {
    std::unique_ptr<platform::Window> area =
        platform::Window::OpenGraphicsArea(console, 29, 9, 50, 18);
    area->canvas().BackgroundColor(platform::Rgb(1, 1, 1));
    area->canvas().Clear();
    // The pictures are required files: say which one failed, then wait as
    // the title would have.
    TrapFaults([&] { Animate(console, *area, session.state.imgDir); }, [&](const RunError& e) {
      console.SetColor(12, 1);
      // The reason beside the error line: row 25 holds "Press a key".
      const std::string message = FormatErrorWithReason(e, "ShowTitleScreen", e.line());
      console.PrintAt(24, 3, platform::Utf8ToCp437(message).substr(0, 77));
      EchoToStderr(console, message);
      console.SetColor(14, 1);
    });
    console.WaitKey();  // the key that ended the title (or the first one after an error)
  }  // the graphics area closes here

  const double seconds = clock.WallClockSeconds() - startSeconds;
  const Real ticks = ReadTimestampCounter() - startTicks;
  // Milliseconds per tick; the monotonic clock ticks in nanoseconds, which
  // is also the fallback when the title passed too fast to measure.
  session.state.clockScale =
      (ticks > 0 && seconds > 0) ? static_cast<double>(1000.0L * seconds / ticks) : 1e-6;
}

}  // namespace travo::session
