// travo-mkdata: builds BIN/ ASC/ IMG/ CFG/ from Debian's data packages.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "mkdata.h"

int main(int argc, char** argv) {
  mkdata::Context ctx;
  ctx.outDir = ".";
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) {
      ctx.outDir = argv[++i];
    } else if (a == "--check") {
      check = true;
    } else if (a == "-v" || a == "--verbose") {
      ctx.verbose = true;
    } else if (a == "--help" || a == "-h") {
      std::puts("usage: travo-mkdata [--out DIR] [--check] [-v]\n"
                "  builds DIR/BIN, DIR/ASC, DIR/IMG, DIR/CFG from Debian's data packages;\n"
                "  --check re-reads the planetary data sets and compares them with the\n"
                "  reference ephemeris.");
      return 0;
    } else {
      std::fprintf(stderr, "travo-mkdata: unknown argument '%s' (try --help)\n", a.c_str());
      return 2;
    }
  }
  try {
    if (check) return mkdata::CheckPlanetaryDataSets(ctx);
    mkdata::BuildSmallFiles(ctx);
    mkdata::BuildPrecessionTable(ctx);
    mkdata::BuildPlanetaryDataSets(ctx);
    mkdata::BuildTitleFrames(ctx);
    mkdata::BuildStarCatalogue(ctx);
    mkdata::BuildSites(ctx);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "travo-mkdata: %s\n", e.what());
    return 1;
  }
  return 0;
}
