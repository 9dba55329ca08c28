/*
 * Turns the program's arguments into options and a command tail, and interprets that tail as
 * either a run of X letters or a body capacity. ParseCommandLine sorts the arguments and joins the
 * plain words into the tail; StepHalvingsFromTail and BodyCapacityFromTail then each read one form
 * of it. Mistakes in options come back as text in the error field, whereas a capacity out of range
 * is thrown.
 */
#include "session/command_line.h"

#include <algorithm>

#include <cmath>

#include "core/errors.h"
#include "core/session_state.h"
#include "session/text_value.h"

// The release number, from the build (the project version).
#ifndef TRAVO_VERSION
#define TRAVO_VERSION "unknown"
#endif

namespace travo::session {

// Goes through the arguments once and returns at the first error, with the tail still empty, so
// callers must look at error before using the rest.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    // Only "-h" and arguments starting with "--" are options, so "-5" is a word. After a bare "--"
    // everything is a word, even "--help".
    if (optionsEnded || a.size() < 2 || a[0] != '-' || (a[1] != '-' && a != "-h")) {
      // Not an option (a lone "-" and negative numbers are words too).
      cl.words.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    std::string value;
    bool hasValue = false;
    // The split is at the first "=", so "--dump=a=b" gives the value "a=b", and "--dump=" gives an
    // empty value without taking the next argument.
    const size_t eq = a.find('=');
    if (eq != std::string::npos) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
      hasValue = true;
    }
    auto takeValue = [&](std::string& into) {
      if (!hasValue) {
        if (i + 1 >= args.size()) {
          cl.error = "option " + a + " needs a value";
          return;
        }
        // Advancing i here keeps the loop from reading the value again as an argument. Whatever
        // follows is taken, even if it starts with "--".
        value = args[++i];
      }
      into = value;
    };
    if (a == "--help" || a == "-h") {
      cl.help = true;
    } else if (a == "--version") {
      cl.version = true;
    } else if (a == "--deltat-poly") {
      cl.deltaTPolynomials = true;
    } else if (a == "--headless") {
      cl.console.headless = true;
    } else if (a == "--keys") {
      takeValue(cl.console.keysFile);
    } else if (a == "--keys-text") {
      takeValue(cl.console.keysText);
    } else if (a == "--dump") {
      takeValue(cl.console.dumpDir);
    } else if (a == "--threads") {
      std::string n;
      takeValue(n);
      // Without this test the message about a missing value would be replaced by the one about the
      // range.
      if (cl.error.empty()) {
        // At most four digits reach stoi, so it can neither throw nor overflow; anything else
        // becomes 0 and fails the range test. "0008" gives 8, "10000" is refused.
        const bool digits = !n.empty() && n.size() <= 4 &&
                            std::all_of(n.begin(), n.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
        cl.threads = digits ? std::stoi(n) : 0;
        if (cl.threads < 1 || cl.threads > 1024) cl.error = "--threads needs a number of threads from 1 to 1024";
      }
    } else {
      cl.error = "unknown option " + a;
    }
    if (!cl.error.empty()) return cl;
  }
  std::string joined;
  for (const std::string& w : cl.words) {
    if (!joined.empty()) joined += ' ';
    joined += w;
  }
  // Only the tail is put in upper case. The words keep their spelling, which matters for a
  // directory name on a case-sensitive file system.
  cl.tail = UpperCase(TrimBlanks(joined));
  return cl;
}

// Returns the number of letters, 1 to 8, or 0 when the tail is not of this form. "XXX" gives 3,
// which by the usage text means a first step of 2 / 2^2 = 0.5 days.
int StepHalvingsFromTail(const std::string& tail) {
  if (tail.empty() || tail.size() > 8) return 0;
  for (char c : tail)
    if (c != 'X' && c != 'x') return 0;
  return static_cast<int>(tail.size());
}

// The tail is the capacity plus one: "8017" gives 8016 and "16" gives 15, while "15" gives 14 and
// falls back to the default.
int BodyCapacityFromTail(const std::string& tail) {
  const long double v = TextValue(tail) - 1;
  // Must come before the cast, since converting a value that does not fit an int is undefined;
  // infinities and NaN are caught too.
  if (!std::isfinite(v) || v >= 2147483647.0L || v <= -2147483648.0L)
    TRAVO_FAIL(kErrOverflow, "body capacity " + tail);
  const int capacity = static_cast<int>(v);
  return capacity < 15 ? kDefaultBodyCapacity : capacity;
}

std::string VersionText() { return std::string("travo ") + TRAVO_VERSION + "\n"; }

// Keep this in step with ParseCommandLine and the two tail functions, whose options and limits it
// repeats. The raw string ends at the first closing parenthesis followed directly by a double
// quote, so the text must not contain that pair.
std::string UsageText() {
  return R"(Usage: travo [OPTIONS] [DIRECTORY | X... | NUMBER]

High-precision ephemerides of the solar system by numerical integration.

Arguments (the command tail):
  DIRECTORY        an existing directory, first argument: change to it first;
                   every file the session writes goes to the current directory
  X .. XXXXXXXX    one to eight letters X: smaller initial steps
                   (2 / 2^(n-1) days)
  NUMBER           body capacity + 1 (default 8017: bodies 0..8016; values
                   whose capacity would be below 15 keep the default)

Options:
  --headless       no terminal: the screens live only in memory and in the
                   dumps; input comes from the key script (also chosen when
                   standard input is not a terminal)
  --keys FILE      read keys and clicks from a script file
  --keys-text TEXT the script given on the command line
  --threads N      integrate on N threads (default: one per CPU the process
                   may use, as taskset or a batch system grants them)
  --dump DIR       write the screen DIR/screen-NNNN.txt (text, UTF-8) and
                   DIR/screen-NNNN.col (colours: two hex digits per cell,
                   foreground then background) each time the program waits
                   for input, plus DIR/last.txt and DIR/last.col; pictures of
                   the graphics window as DIR/picture-NNNN.png
  --deltat-poly    Delta-T "Auto" follows the built-in polynomials alone
                   (without it: the observed table and the reconstruction of
                   Stephenson, Morrison & Hohenkerk 2016 before 1620, its
                   long-term parabola before -720)
  -h, --help       this text
  --version        the release number

Key scripts:
  Characters stand for themselves; named keys in braces (case-insensitive):
  {Enter} {Esc} {Tab} {Backspace} {Space} {F1}..{F12} {Up} {Down} {Left}
  {Right} {PgUp} {PgDn} {Home} {End} {Ins} {Del}; mouse clicks on a console
  cell {Click row,col} {RightClick row,col} {DoubleClick row,col} (from 1);
  clicks in the graphics window {GfxClick x,y} {GfxRightClick x,y} (pixels
  from 0,0 at the top left) and the pointer moved there {GfxMove x,y};
  {Wait ms} holds the following keys back; "{{"
  is a literal "{". Line ends are ignored (type {Enter}); in a file, lines
  starting with "#" are comments. When the script has run out the program
  ends with "travo: key script ended" and exit status 0.
  Example: travo --headless --dump out --keys-text "{Enter}X{Esc}{Esc}"

Data directories BIN/ ASC/ IMG/ CFG/ are looked for under: the parent
directory when the tail or the current directory ends in USERDATA; else the
current directory when it holds the program file "travo"; else $TRAVO11DIR;
else the directory of the executable (or, for an installed program without
BIN/ beside it, PREFIX/share/travo when the executable is PREFIX/bin/travo).
)";
}

}  // namespace travo::session
