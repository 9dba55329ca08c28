// Command-line handling shared by the benchmarks: --help or -h prints the
// usage to stdout and exits 0 before anything runs; an unknown option, or an
// option without its value, is one line on stderr and exit 2.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

// The program's name without its directory, for the messages.
inline const char* Name(const char* argv0) {
  const char* slash = std::strrchr(argv0, '/');
  return slash != nullptr ? slash + 1 : argv0;
}

// An argument that reads as an option: a leading '-' not starting a number
// (a negative count given as a positional argument stays one).
inline bool IsOption(const char* a) {
  return a[0] == '-' && a[1] != '\0' && !std::isdigit(static_cast<unsigned char>(a[1])) &&
         a[1] != '.';
}

// Exits 2 for an argument the bench does not take.
[[noreturn]] inline void Unknown(const char* argv0, const char* a) {
  std::fprintf(stderr, "%s: %s %s (try --help)\n", Name(argv0),
               IsOption(a) ? "unknown option" : "unexpected argument", a);
  std::exit(2);
}

// Prints `usage` and exits 0 when any argument is --help or -h. For a bench
// whose arguments are all positional (positionalOnly), any other option is
// an error; the positional arguments are left to the bench as they are.
inline void CheckArgs(int argc, char** argv, const char* usage, bool positionalOnly) {
  for (int k = 1; k < argc; ++k) {
    if (!std::strcmp(argv[k], "--help") || !std::strcmp(argv[k], "-h")) {
      std::fputs(usage, stdout);
      std::exit(0);
    }
  }
  if (!positionalOnly) return;
  for (int k = 1; k < argc; ++k)
    if (IsOption(argv[k])) Unknown(argv[0], argv[k]);
}

// The value of the option at argv[k]; k is advanced past it.
inline const char* Value(int argc, char** argv, int& k) {
  if (k + 1 >= argc) {
    std::fprintf(stderr, "%s: %s needs a value (try --help)\n", Name(argv[0]), argv[k]);
    std::exit(2);
  }
  return argv[++k];
}

}  // namespace bench
