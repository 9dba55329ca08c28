// The command line: options for the console (headless, key scripts, dumps)
// and the classic command tail (a directory to change to, letters X for
// smaller initial steps, or a number: the body capacity + 1).
#pragma once
#include <string>
#include <vector>

#include "platform/console.h"

namespace travo::session {

struct CommandLine {
  platform::ConsoleOptions console;
  bool help = false;
  bool version = false;            // --version
  bool deltaTPolynomials = false;  // --deltat-poly: Auto Delta-T from the polynomials alone
  int threads = 0;                 // --threads N (1..1024); 0: the CPUs the process may use
  std::string error;              // non-empty: the options could not be read
  std::vector<std::string> words;  // the arguments that are not options
  std::string tail;               // the words joined by blanks, trimmed, upper-cased
};

// Reads --headless, --keys FILE, --keys-text TEXT, --dump DIR, --threads N,
// --help / -h, --version, --deltat-poly
// ("--opt=value" works too); "--" ends the options.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// One to eight letters X and nothing else: their number; else 0.
int StepHalvingsFromTail(const std::string& tail);
// The tail's numeric value minus 1; below 15 (or not a number) 8016. A value
// beyond 32 bits is an overflow (RunError 6).
int BodyCapacityFromTail(const std::string& tail);

// The text of --help.
std::string UsageText();
// The line of --version: "travo " + the release number and a line end.
std::string VersionText();

}  // namespace travo::session
