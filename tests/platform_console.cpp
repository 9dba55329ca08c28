// The console grid, pages, input queue, scripted waits and dumps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "core/errors.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/key_script.h"
#include "platform/system.h"
#include "platform/window.h"

using namespace travo::platform;
namespace fs = std::filesystem;

namespace {

// Builds a headless console and loads keys into it. Passing false parses them as script text, not
// a file, so a line starting with # would be typed as keys.
std::unique_ptr<Console> Scripted(const std::string& keys) {
  auto console = std::make_unique<Console>(MakeHeadlessBackend());
  console->SetScript(ParseKeyScript(keys, false));
  return console;
}

// Opens in binary mode so that dump files are compared byte for byte, line ends included. A file
// that cannot be opened reads as an empty string.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A clock that only moves when the console sleeps.
class FakeSystem : public System {
 public:
  double MonotonicSeconds() override { return now; }
  // Moves now in seconds and slept in milliseconds, so Sleep(250) adds 0.25 and 250. A test may
  // also advance now itself, which leaves slept untouched and keeps it a pure count of what the
  // console asked for.
  void SleepMilliseconds(int ms) override {
    now += ms / 1000.0;
    slept += ms;
  }
  double now = 1000.0;
  long slept = 0;
};

// The process id keeps test processes running at the same time apart. The directory is removed,
// not created: the caller must create it or leave that to the console's dump.
fs::path TempDir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() /
                 ("travo_platform_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  return dir;
}

}  // namespace

TEST(ConsoleGrid, ResizeClearsToCurrentColoursAndHomesCursor) {
  Console c(MakeHeadlessBackend());
  // The colours must be set before the resize, because the new cells are filled with whatever is
  // current at that moment.
  c.SetColor(14, 1);
  c.Resize(99, 26);
  EXPECT_EQ(c.Width(), 99);
  EXPECT_EQ(c.Height(), 26);
  EXPECT_EQ(c.CursorRow(), 1);
  EXPECT_EQ(c.CursorCol(), 1);
  for (int r : {1, 26})
    for (int col : {1, 99}) {
      EXPECT_EQ(c.At(r, col).code, ' ');
      EXPECT_EQ(c.At(r, col).fg, 14);
      EXPECT_EQ(c.At(r, col).bg, 1);
    }
}

TEST(ConsoleGrid, PrintAdvancesAndClipsAtTheLastColumn) {
  Console c(MakeHeadlessBackend());
  c.Resize(10, 3);
  c.SetColor(15, 4);
  // From column 7 of 10 only A to D fit, in cells 7 to 10. The cursor stops at 11, one past the
  // edge, and not at 14 where the full text would have ended.
  c.PrintAt(2, 7, "ABCDEFG");
  EXPECT_EQ(c.RowText(2), "      ABCD");
  EXPECT_EQ(c.At(2, 7).fg, 15);
  EXPECT_EQ(c.At(2, 7).bg, 4);
  EXPECT_EQ(c.RowText(3), "          ");  // nothing wrapped
  EXPECT_EQ(c.CursorCol(), 11);
  c.Print("Z");  // still clipped, the cursor stays past the edge
  EXPECT_EQ(c.RowText(2), "      ABCD");

  c.PrintAt(1, 1, "xy");
  EXPECT_EQ(c.CursorRow(), 1);
  EXPECT_EQ(c.CursorCol(), 3);
  c.Print("z");
  EXPECT_EQ(c.RowText(1).substr(0, 3), "xyz");
}

TEST(ConsoleGrid, OutsideTheGridNothingIsWrittenAndAtGivesABlank) {
  Console c(MakeHeadlessBackend());
  c.Resize(5, 2);
  // Only the low side is clamped: row 3 of a 2-row grid is dropped, while row 0 and column 0 below
  // both become 1.
  c.PrintAt(3, 1, "hello");
  c.PrintAt(0, 0, "h");  // row 0 is clamped to 1
  c.PutCode(9, 9, 'Q');
  EXPECT_EQ(c.RowText(1), "h    ");
  EXPECT_EQ(c.RowText(2), "     ");
  EXPECT_EQ(c.At(7, 7).code, ' ');
  // A row outside the grid gives an empty string, not a row of blanks, unlike At, which returns a
  // blank cell.
  EXPECT_EQ(c.RowText(5), "");
}

TEST(ConsoleGrid, ColourRequestsOfSixteenOrMoreKeepTheCurrentColour) {
  Console c(MakeHeadlessBackend());
  c.SetColor(14, 1);
  // Each colour is judged by itself: 16 is ignored and leaves the foreground at 14, while the
  // valid 3 still becomes the background.
  c.SetColor(16, 3);
  EXPECT_EQ(c.Foreground(), 14);
  EXPECT_EQ(c.Background(), 3);
  c.SetColor(10);
  EXPECT_EQ(c.Foreground(), 10);
  EXPECT_EQ(c.Background(), 3);
  c.SetColor(99, 200);
  EXPECT_EQ(c.Foreground(), 10);
  EXPECT_EQ(c.Background(), 3);
  c.Resize(4, 1);
  // With only a foreground given, the text takes the current background, 3 here.
  c.PrintAt(1, 1, "ab", 12);
  EXPECT_EQ(c.At(1, 1).fg, 12);
  EXPECT_EQ(c.At(1, 1).bg, 3);
}

TEST(ConsoleGrid, PagesSaveAndRestoreAScreen) {
  Console c(MakeHeadlessBackend());
  c.Resize(6, 2);
  c.PrintAt(1, 1, "menu", 14, 1);
  // The arguments are source, then destination. Page 0 is the one the print calls and RowText work
  // on, so copying 1 back to 0 brings the saved screen into view, colours included.
  c.CopyPage(0, 1);
  c.Clear();
  c.PrintAt(1, 1, "dlg", 0, 7);
  EXPECT_EQ(c.RowText(1), "dlg   ");
  c.CopyPage(1, 0);
  EXPECT_EQ(c.RowText(1), "menu  ");
  EXPECT_EQ(c.At(1, 1).fg, 14);
  // Only pages 0 and 1 are used here; a copy to page 2 is refused with an exception.
  EXPECT_THROW(c.CopyPage(0, 2), travo::RunError);
}

TEST(ConsoleInput, ScriptFeedsKeysAndClicksInOrder) {
  auto c = Scripted("a{F10}{Click 10,32}{Enter}");
  EXPECT_EQ(c->InKey(), "a");
  // An extended key is a zero byte followed by a code, 'D' for F10. The explicit length is needed
  // because a plain literal would end at the zero byte.
  EXPECT_EQ(c->WaitKey(), std::string("\0D", 2));
  InputEvent e = c->WaitEvent();
  EXPECT_EQ(e.kind, InputEvent::Kind::Click);
  EXPECT_EQ(e.row, 10);
  EXPECT_EQ(e.col, 32);
  EXPECT_FALSE(e.graphics);
  EXPECT_EQ(c->WaitKey(), "\r");
  EXPECT_TRUE(c->ScriptFinished());
}

TEST(ConsoleInput, ExhaustedScriptThrowsOnlyFromWaits) {
  auto c = Scripted("x");
  EXPECT_EQ(c->WaitKey(), "x");
  EXPECT_EQ(c->InKey(), "");  // polls never throw
  InputEvent e;
  EXPECT_FALSE(c->PollEvent(e));
  EXPECT_THROW(c->WaitEvent(), ScriptExhausted);
  EXPECT_THROW(c->WaitKey(), ScriptExhausted);
  EXPECT_THROW(c->ReadLine(5), ScriptExhausted);
}

TEST(ConsoleInput, HeadlessWithoutScriptEndsAtTheFirstWait) {
  Console c(MakeHeadlessBackend());
  // A headless console counts as scripted even when no script was set, so a wait throws instead of
  // hanging with nobody there to type.
  EXPECT_TRUE(c.Scripted());
  EXPECT_EQ(c.InKey(), "");
  EXPECT_THROW(c.WaitKey(), ScriptExhausted);
}

TEST(ConsoleInput, WaitKeyDiscardsClicks) {
  auto c = Scripted("{Click 1,1}{RightClick 2,2}q");
  EXPECT_EQ(c->WaitKey(), "q");
}

TEST(ConsoleInput, PushedEventsComeBeforeTheScript) {
  auto c = Scripted("s");
  InputEvent pushed;
  pushed.key = "p";
  c->PushEvent(pushed);
  EXPECT_EQ(c->InKey(), "p");
  EXPECT_EQ(c->InKey(), "s");
  c->PushEvent(pushed);
  // The script's only key is already taken, so what is thrown away here is the pushed event.
  c->DiscardInput();
  EXPECT_EQ(c->InKey(), "");
  // A peek: the event put back comes before everything else waiting.
  InputEvent first, second;
  first.key = "1";
  second.key = "2";
  c->PushEvent(second);
  // PushEvent adds at the back and UngetEvent at the front, so "1" is read before "2" although it
  // was queued later.
  c->UngetEvent(first);
  EXPECT_EQ(c->WaitKey(), "1");
  EXPECT_EQ(c->WaitKey(), "2");
  EXPECT_EQ(c->InKey(), "");
}

TEST(ConsoleInput, WaitHoldsKeysBackForWallClockTime) {
  // The console keeps using this object after UseSystem. Declared first, it is destroyed last and
  // so outlives the console.
  FakeSystem clock;
  auto c = Scripted("a{Wait 200}b");
  c->UseSystem(clock);
  EXPECT_EQ(c->InKey(), "a");
  EXPECT_EQ(c->InKey(), "");  // held
  EXPECT_FALSE(c->ScriptFinished());
  clock.now += 0.150;
  EXPECT_EQ(c->InKey(), "");
  // 0.150 + 0.051 gives 0.201 s, just past the 200 ms wait, so rounding in the sums cannot decide
  // the result.
  clock.now += 0.051;
  EXPECT_EQ(c->InKey(), "b");
}

// A run asks for keys pressed since it started: the script's keys typed
// ahead of it stay for the screen after the run; those a {Wait} releases
// during the run, and device events that arrive during it, are the run's.
TEST(ConsoleInput, KeyPressedSinceTheRunStartedLeavesTypedAheadKeys) {
  FakeSystem clock;
  auto c = Scripted("J{Esc}{Wait 500}{Esc}x");
  c->UseSystem(clock);
  EXPECT_EQ(c->WaitKey(), "J");
  // {Esc} became the next key at 1000.0, when "J" was taken. Starting the run 1 ms later puts that
  // key clearly before it.
  const double runStart = clock.now + 0.001;
  clock.now += 0.1;
  EXPECT_EQ(c->KeyPressedSince(runStart), "");  // {Esc} was typed ahead
  // Taking {Esc} at 1000.1 leaves the {Wait 500} in front, so the second {Esc} is released at
  // 1000.6, well after runStart.
  EXPECT_EQ(c->InKey(), "\x1b");              // and is still there afterwards
  EXPECT_EQ(c->KeyPressedSince(runStart), "");  // held by the {Wait}
  clock.now += 0.5;
  EXPECT_EQ(c->KeyPressedSince(runStart), "\x1b");
  // "x" became the next key when the Esc was taken, during the run.
  EXPECT_EQ(c->KeyPressedSince(runStart), "x");
  EXPECT_TRUE(c->ScriptFinished());
  InputEvent typed;
  typed.key = "q";
  c->UngetEvent(typed);  // read before and put back: typed ahead
  EXPECT_EQ(c->KeyPressedSince(runStart), "");
  EXPECT_EQ(c->InKey(), "q");
  c->PushEvent(typed);  // arrives now, during the run
  EXPECT_EQ(c->KeyPressedSince(runStart), "q");
}

TEST(ConsoleInput, WaitingThroughAWaitPollsUntilItEnds) {
  FakeSystem clock;
  auto c = Scripted("{Wait 300}k");
  c->UseSystem(clock);
  // The fake clock moves only through the console's own sleeps, so this returns only if WaitKey
  // sleeps between polls.
  EXPECT_EQ(c->WaitKey(), "k");
  EXPECT_GE(clock.slept, 300);
  // The wait may overshoot by part of a polling step, but must stay under 30 ms.
  EXPECT_LT(clock.slept, 330);
}

TEST(ConsoleInput, ScriptedSleepsAreShortExceptDuringAWait) {
  FakeSystem clock;
  auto c = Scripted("a{Wait 1000}b");
  c->UseSystem(clock);
  c->Sleep(250);
  EXPECT_LE(clock.slept, 5);  // the script is not held: nobody watches
  // Taking "a" brings the {Wait 1000} to the front, and from here on the script is held.
  EXPECT_EQ(c->InKey(), "a");
  // Reset so that the next check counts the second sleep alone.
  clock.slept = 0;
  c->Sleep(250);  // an animation during {Wait} runs at its real pace
  EXPECT_EQ(clock.slept, 250);
}

struct ReadLineCase {
  const char* keys;
  int maxLength;
  // The returned text, without the Enter that ended the line.
  const char* text;
  const char* shown;  // row 1 after the input
};

class ConsoleReadLine : public testing::TestWithParam<ReadLineCase> {};

TEST_P(ConsoleReadLine, EditsAndEchoes) {
  const ReadLineCase& p = GetParam();
  auto c = Scripted(p.keys);
  c->Resize(12, 2);
  // Input starts at column 3, which is why each expected row begins with two blanks.
  c->Locate(1, 3);
  // Starts as true so that the test proves ReadLine itself sets it to false when no click came.
  bool clicked = true;
  EXPECT_EQ(c->ReadLine(p.maxLength, &clicked), p.text);
  EXPECT_FALSE(clicked);
  EXPECT_EQ(c->RowText(1), p.shown);
}

// The rows cover plain typing, a correction, Backspace on an empty line (no effect), keys past the
// maximum length (dropped, so "abcdef" with 3 gives "abc") and keys without text such as {F1} or
// {Tab} (ignored).
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleReadLine,
    testing::Values(ReadLineCase{"2026.0101{Enter}", 10, "2026.0101", "  2026.0101 "},
                    ReadLineCase{"12{Backspace}3{Enter}", 10, "13", "  13        "},
                    ReadLineCase{"{Backspace}{Backspace}7{Enter}", 10, "7", "  7         "},
                    ReadLineCase{"abcdef{Enter}", 3, "abc", "  abc       "},
                    ReadLineCase{"a{F1}{Up}{Tab}b{Enter}", 10, "ab", "  ab        "}));

// Typed characters outside ASCII: the text is their UTF-8 (what a file name
// must be for the file system), each takes one cell and is shown as itself,
// Backspace takes the whole character, the length counts characters.
struct Utf8LineCase {
  const char* keys;
  int maxLength;
  const char* text;
  const char* shown;  // cells 3..8 of row 1 as UTF-8
};

class ConsoleReadLineUtf8 : public testing::TestWithParam<Utf8LineCase> {};

TEST_P(ConsoleReadLineUtf8, KeepsTheCharactersTyped) {
  const Utf8LineCase& p = GetParam();
  auto c = Scripted(p.keys);
  c->Resize(12, 2);
  c->Locate(1, 3);
  EXPECT_EQ(c->ReadLine(p.maxLength), p.text);
  std::string shown;
  for (int col = 3; col <= 8; ++col) {
    const Cell& cell = c->At(1, col);
    // A cell's unicode is 0 when it holds only a CP437 code, as blank cells may; the code is then
    // translated so that both kinds compare as UTF-8.
    AppendUtf8(shown, cell.unicode != 0 ? cell.unicode : Cp437ToUnicode(cell.code));
  }
  EXPECT_EQ(shown, p.shown);
}

// In the third row three accented letters fill the maximum of 3 although they take six bytes, so
// "ab" is dropped. In the second, two Backspaces remove a two-byte letter and then the "a".
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleReadLineUtf8,
    testing::Values(Utf8LineCase{"\u0141\u00F3d\u017A{Enter}", 10, "\u0141\u00F3d\u017A", "\u0141\u00F3d\u017A  "},
                    Utf8LineCase{"a\u00E9{Backspace}{Backspace}b{Enter}", 10, "b", "b     "},
                    Utf8LineCase{"\u00E9\u00E8\u00EAab{Enter}", 3, "\u00E9\u00E8\u00EA", "\u00E9\u00E8\u00EA   "},
                    Utf8LineCase{"\u00C4{Backspace}\u00D6.LST{Enter}", 10, "\u00D6.LST", "\u00D6.LST "}));

// A single-byte key of 128 or more is a CP437 code (the graphics window's
// keys): it joins the line as the UTF-8 of its character.
TEST(ConsoleReadLineUtf8Cp437Key, BecomesUtf8) {
  auto c = Scripted("{Enter}");
  InputEvent e;
  e.key = "\x82";  // CP437 e acute
  // Pushed events are read before the script, so this key reaches the line ahead of the {Enter}.
  c->PushEvent(e);
  EXPECT_EQ(c->ReadLine(10), "\u00E9");
}

TEST(ConsoleReadLineClick, AClickEndsTheLineEmpty) {
  auto c = Scripted("12{Click 5,6}");
  bool clicked = false;
  // The "12" already typed is given up. An empty result alone could also mean Enter on an empty
  // line, so a caller must look at clicked to tell them apart.
  EXPECT_EQ(c->ReadLine(10, &clicked), "");
  EXPECT_TRUE(clicked);
}

TEST(ConsoleDump, WritesTextAndColourMapOncePerWait) {
  const fs::path dir = TempDir("dump");
  {
    auto c = Scripted("xy");
    c->SetDumpDir((dir / "sub").string());  // created on demand
    c->SetColor(14, 1);
    c->Resize(5, 2);
    c->PutCode(1, 1, 201);
    c->PutCode(1, 2, 205);
    c->PrintAt(2, 2, "A", 15, 4);
    c->PrintAt(2, 3, "\xF8", 14, 1);  // degree sign
    // The dump is made when the wait begins, so it shows the screen as the user would see it
    // before pressing the key.
    c->WaitKey();
    EXPECT_EQ(c->DumpCount(), 1);
    c->PrintAt(1, 5, "!");
    c->WaitKey();
    EXPECT_EQ(c->DumpCount(), 2);
    c->DumpFinal();  // same screen as the last dump: not repeated
    EXPECT_EQ(c->DumpCount(), 2);
  }
  const fs::path sub = dir / "sub";
  EXPECT_EQ(ReadAll(sub / "screen-0001.txt"), "\u2554\u2550   \n A\u00B0  \n");
  // Each cell is two hex digits, foreground then background: 14 on 1 is E1 and 15 on 4 is F4, so
  // five cells make ten digits a line.
  EXPECT_EQ(ReadAll(sub / "screen-0001.col"), "E1E1E1E1E1\nE1F4E1E1E1\n");
  EXPECT_EQ(ReadAll(sub / "screen-0002.txt"), "\u2554\u2550  !\n A\u00B0  \n");
  EXPECT_EQ(ReadAll(sub / "last.txt"), ReadAll(sub / "screen-0002.txt"));
  EXPECT_EQ(ReadAll(sub / "last.col"), ReadAll(sub / "screen-0002.col"));
  // Destroying the console also asks for a final dump, but the screen had not changed since the
  // second one, so no third file appears.
  EXPECT_FALSE(fs::exists(sub / "screen-0003.txt"));
  fs::remove_all(dir);
}

TEST(ConsoleDump, FinalDumpAtTheEndAndReadLineDumpsOnce) {
  const fs::path dir = TempDir("final");
  {
    auto c = Scripted("ab{Enter}");
    c->SetDumpDir(dir.string());
    c->Resize(4, 1);
    c->ReadLine(3);
    EXPECT_EQ(c->DumpCount(), 1);  // typing does not dump each key
    // The screen is dumped before the exception leaves, so the state at which a script ran out is
    // kept: "ab" is in the second dump.
    EXPECT_THROW(c->WaitKey(), ScriptExhausted);
    EXPECT_EQ(c->DumpCount(), 2);
    // A change after the last dump, so the destructor has something new to write.
    c->PrintAt(1, 4, "Z");
  }  // the destructor writes the final screen
  EXPECT_EQ(ReadAll(dir / "screen-0001.txt"), "    \n");
  EXPECT_EQ(ReadAll(dir / "screen-0002.txt"), "ab  \n");
  EXPECT_EQ(ReadAll(dir / "screen-0003.txt"), "ab Z\n");
  EXPECT_EQ(ReadAll(dir / "last.txt"), "ab Z\n");
  fs::remove_all(dir);
}

TEST(ConsoleDump, PictureOfTheAttachedWindowGoesWithTheScreen) {
  const fs::path dir = TempDir("picture");
  {
    auto c = Scripted("k");
    c->SetDumpDir(dir.string());
    // The size is given in text cells of 8 x 16 pixels: 50 columns make 400 and 18 rows make 288.
    // Nothing is shown when headless, but the canvas can still be drawn on.
    auto area = Window::OpenGraphicsArea(*c, 29, 9, 50, 18);
    EXPECT_FALSE(area->OnScreen());
    EXPECT_EQ(area->Width(), 400);
    EXPECT_EQ(area->Height(), 288);
    area->canvas().Clear(Rgb(1, 1, 1));
    area->canvas().DrawPixel(3, 4, Rgb(255, 0, 0));
    c->WaitKey();
    int w = 0, h = 0;
    ASSERT_TRUE(Canvas::BitmapSize((dir / "picture-0001.png").string(), w, h));
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 288);
    // Loading the picture into a fresh canvas checks its pixels as well as its size.
    Canvas back(400, 288);
    ASSERT_TRUE(back.DisplayBitmap((dir / "picture-0001.png").string(), 0, 0));
    EXPECT_EQ(back.GetPixel(3, 4), Rgb(255, 0, 0));
    EXPECT_EQ(back.GetPixel(0, 0), Rgb(1, 1, 1));
  }
  fs::remove_all(dir);
}

TEST(ConsoleDump, ScriptedGraphicsClickSetsThePointer) {
  auto c = Scripted("{GfxClick 12,34}");
  Window window(*c, 100, 80);
  // The pointer stays outside until the scripted click is delivered; WaitEvent then moves it to
  // the click's pixel, x first, where a {Click} gives row and column.
  EXPECT_EQ(window.MouseOverX(), Console::kPointerOutside);
  InputEvent e = c->WaitEvent();
  EXPECT_TRUE(e.graphics);
  EXPECT_EQ(e.kind, InputEvent::Kind::Click);
  EXPECT_EQ(e.px, 12);
  EXPECT_EQ(e.py, 34);
  EXPECT_EQ(window.MouseOverX(), 12);
  EXPECT_EQ(window.MouseOverY(), 34);
}

TEST(MakeConsole, BadScriptIsRefusedWithItsPosition) {
  ConsoleOptions options;
  options.headless = true;
  options.keysText = "12{Entr}";
  try {
    MakeConsole(options);
    FAIL() << "a bad script was accepted";
  } catch (const KeyScriptError& e) {
    EXPECT_EQ(e.line(), 1);
    // Columns count from 1 and name the opening brace, which follows "1" and "2".
    EXPECT_EQ(e.column(), 3);
  }
}

TEST(MakeConsole, FileAndTextScriptsRunInThatOrder) {
  const fs::path dir = TempDir("keys");
  fs::create_directories(dir);
  {
    // The stream is closed at the end of this block, so the text is on file before MakeConsole
    // reads it.
    std::ofstream f(dir / "keys.txt");
    f << "# the main menu\n1\n2026.0101{Enter}\n";
  }
  ConsoleOptions options;
  options.headless = true;
  options.keysFile = (dir / "keys.txt").string();
  options.keysText = "{Esc}";
  auto c = MakeConsole(options);
  std::string keys;
  // The comment line and line ends give no keys, which leaves 1 + 9 + 1 from the file and the
  // {Esc} from the text: 12.
  for (int i = 0; i < 12; ++i) keys += c->WaitKey();
  EXPECT_EQ(keys, "12026.0101\r\x1b");
  EXPECT_THROW(c->WaitKey(), ScriptExhausted);
  fs::remove_all(dir);
}

TEST(Cp437, BoxDrawingShadesAndRoundTrip) {
  EXPECT_EQ(Cp437ToUnicode(186), U'\u2551');
  EXPECT_EQ(Cp437ToUnicode(187), U'\u2557');
  EXPECT_EQ(Cp437ToUnicode(188), U'\u255D');
  EXPECT_EQ(Cp437ToUnicode(200), U'\u255A');
  EXPECT_EQ(Cp437ToUnicode(201), U'\u2554');
  EXPECT_EQ(Cp437ToUnicode(205), U'\u2550');
  EXPECT_EQ(Cp437ToUnicode(176), U'\u2591');
  EXPECT_EQ(Cp437ToUnicode(178), U'\u2593');
  EXPECT_EQ(Cp437ToUnicode(219), U'\u2588');
  EXPECT_EQ(Cp437ToUnicode(248), U'\u00B0');
  EXPECT_EQ(Cp437ToUnicode(227), U'\u03C0');
  // Every code from 1 to 255 maps to a distinct character and back.
  for (int code = 1; code < 256; ++code)
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(code))), code) << code;
  // The literal is split because a hex escape takes every hex digit after it and would swallow the
  // "34".
  EXPECT_EQ(Utf8ToCp437("12\u00B034'"), "12\xF8" "34'");
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB"), "\u2554\u2550\u2557");
  EXPECT_EQ(Utf8ToCp437("\u20AC"), "?");  // no euro sign in code page 437
}

TEST(MakeConsole, ConsoleOptionsAreTakenOutOfTheCommandLine) {
  std::vector<std::string> args{"XX",     "--keys", "k.txt", "--dump=out", "--headless",
                                "/data",  "--keys-text", "1{Enter}", "2000"};
  ConsoleOptions o;
  std::string error;
  // Values are accepted both as the next argument and after "=". The options and their values are
  // removed from args in place, and the rest keeps its order.
  ASSERT_TRUE(TakeConsoleOptions(args, o, error));
  EXPECT_EQ(args, (std::vector<std::string>{"XX", "/data", "2000"}));
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.keysFile, "k.txt");
  EXPECT_EQ(o.keysText, "1{Enter}");
  EXPECT_EQ(o.dumpDir, "out");

  std::vector<std::string> bad{"--dump"};
  EXPECT_FALSE(TakeConsoleOptions(bad, o, error));
  EXPECT_EQ(error, "--dump needs a value");
}

namespace {

// Fixed-width fields of a user's text count characters, never cut one in two.
TEST(Utf8Fields, FirstAndFitCountCharacters) {
  // Both functions cut a long text, but only FitCharacters pads a short one: six letters in a
  // field of 9 get three blanks, although the name is seven bytes long.
  struct Case {
    const char* text;
    size_t n;
    const char* first;  // FirstCharacters(text, n)
    const char* fit;    // FitCharacters(text, n)
  } cases[] = {
      {"Greenwich", 5, "Green", "Green"},
      {"Z\u00FCrich", 2, "Z\u00FC", "Z\u00FC"},
      {"Z\u00FCrich", 9, "Z\u00FCrich", "Z\u00FCrich   "},
      {"\u0141\u00F3d\u017A", 3, "\u0141\u00F3d", "\u0141\u00F3d"},
      {"\u0141\u00F3d\u017A", 0, "", ""},
      {"", 3, "", "   "},
      {"\xF0\x9F\x8C\x8D" "Earth", 2, "\xF0\x9F\x8C\x8D" "E", "\xF0\x9F\x8C\x8D" "E"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(travo::FirstCharacters(c.text, c.n), c.first) << c.text << " " << c.n;
    EXPECT_EQ(travo::FitCharacters(c.text, c.n), c.fit) << c.text << " " << c.n;
  }
}

// Printed through the UTF-8 path a name takes one cell a character, each
// holding the character itself.
TEST(Utf8Fields, PrintUtf8AtPutsOneCharacterInEachCell) {
  Console console(MakeHeadlessBackend());
  console.Resize(20, 3);
  console.PrintUtf8At(2, 3, "\u0141\u00F3d\u017A!", 15, 4);
  const char32_t want[] = {U'\u0141', U'\u00F3', U'd', U'\u017A', U'!'};
  for (int k = 0; k < 5; ++k) {
    const Cell& cell = console.At(2, 3 + k);
    // The plain cast is enough for "d" and "!", whose CP437 codes equal their Unicode values. The
    // accented letters can match only through the unicode field.
    EXPECT_EQ(cell.unicode != 0 ? cell.unicode : static_cast<char32_t>(cell.code), want[k]) << k;
    EXPECT_EQ(cell.fg, 15);
    EXPECT_EQ(cell.bg, 4);
  }
  // Five characters from column 3 end at column 7. The text is eight bytes, so counting bytes
  // would have run into this cell.
  EXPECT_EQ(console.At(2, 8).code, ' ');
}

}  // namespace
