// travo-mkdata: builds BIN/ ASC/ IMG/ CFG/ from Debian's data packages.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <algorithm>
#include <vector>

#include "core/session_state.h"

#include "dynamics.h"
#include "engine/worker_pool.h"
#include "mkdata.h"

// Turns the command line into one Context and then takes one of three paths: fitting the anchor
// table, checking existing output, or running builders. Parsing comes first, then the output
// directory is settled, then the list of wanted builders, because each step depends on the one
// before. The builders share nothing through this function but the Context, which they receive as
// const. The exit status is 2 for a bad command line, 1 for an exception and 0 for success; a
// check returns its own result.
int main(int argc, char** argv) {
  mkdata::Context ctx;
  ctx.outDir = "";
  bool user = false;  // --user: the libraries go to the user's data directory
  bool check = false;
  std::string fitAnchors;  // --fit-anchors FILE: remake the anchor table
  std::string only;  // one builder: small, precession, datasets, frames, stars, sites
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An option that takes a value matches only when another argument follows. A trailing "--out"
    // therefore falls through to the last branch and is reported as unknown, with status 2. The
    // value itself is not inspected: "--out --check" names a directory "--check" and starts no
    // check.
    if (a == "--out" && i + 1 < argc) {
      ctx.outDir = argv[++i];
    } else if (a == "--ephe-path" && i + 1 < argc) {
      ctx.ephePath = argv[++i];
    } else if (a == "--mpcorb" && i + 1 < argc) {
      ctx.mpcorbPath = argv[++i];
    } else if (a == "--astorb" && i + 1 < argc) {
      ctx.astorbPath = argv[++i];
    } else if (a == "--comets" && i + 1 < argc) {
      ctx.cometElsPath = argv[++i];
    } else if (a == "--obscodes" && i + 1 < argc) {
      ctx.obsCodesPath = argv[++i];
    } else if (a == "--anchors" && i + 1 < argc) {
      ctx.anchorTablePath = argv[++i];
    } else if (a == "--fit-anchors" && i + 1 < argc) {
      fitAnchors = argv[++i];
    } else if (a == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (a == "--user") {
      user = true;
    } else if (a == "--strict") {
      ctx.strict = true;
    } else if (a == "--check") {
      check = true;
    } else if (a == "-v" || a == "--verbose") {
      ctx.verbose = true;
    } else if (a == "--help" || a == "-h") {
      // Help acts as soon as it is reached, so an unknown argument before it still ends with
      // status 2.
      std::puts("usage: travo-mkdata [--out DIR] [--check] [--ephe-path DIR] [--only NAME] [-v]\n"
                "       [--mpcorb MPCORB.DAT] [--astorb astorb.dat] [--comets CometEls.txt]\n"
                "       [--obscodes ObsCodes.html] [--anchors FILE] [--strict] [--user]\n"
                "       travo-mkdata --fit-anchors FILE [--ephe-path DIR]\n"
                "  builds DIR/BIN, DIR/ASC, DIR/IMG, DIR/CFG from Debian's data packages;\n"
                "  --check re-reads the planetary data sets and compares them with the\n"
                "  reference ephemeris, and checks the world maps' sizes and known places;\n"
                "  --ephe-path names the Swiss Ephemeris files (default\n"
                "  /usr/share/libswe/ephe, from swe-standard-data); --only runs one builder:\n"
                "  small, precession, datasets, frames, stars, sites, asteroids, comets,\n"
                "  demo, maps, nebulae, deltat or milkyway; --mpcorb, --astorb and --comets import the MPC's\n"
                "  and Lowell's element files (plain or .gz) into the asteroid and comet\n"
                "  libraries, numbered and unnumbered bodies; bad lines are skipped and\n"
                "  listed in BIN/ASTEREL2.LOG (BIN/COMETS.LOG), --strict stops at the first;\n"
                "  without --out (or with --user) they build the user's own libraries in\n"
                "  $XDG_DATA_HOME/travo (default ~/.local/share/travo), which travo reads\n"
                "  before the installed ones;\n"
                "  --obscodes converts the MPC's list of observatory codes into\n"
                "  CFG/OBSCODES.DIS and .NAM; --anchors names the table of fitted anchor\n"
                "  states the data sets are integrated from (default: the source tree's\n"
                "  tools/mkdata/anchor_states.txt); --fit-anchors fits every anchor anew\n"
                "  against the reference ephemeris and writes the table to FILE (minutes,\n"
                "  on every core).");
      return 0;
    } else {
      std::fprintf(stderr, "travo-mkdata: unknown argument '%s' (try --help)\n", a.c_str());
      return 2;
    }
  }
  // Imports without --out build the user's own libraries, which travo reads
  // before the installed ones: $XDG_DATA_HOME/travo (~/.local/share/travo).
  const bool imports = !ctx.mpcorbPath.empty() || !ctx.astorbPath.empty() || !ctx.cometElsPath.empty();
  // An explicit --out wins over the user's directory, even together with --user.
  if (ctx.outDir.empty() && (user || imports)) {
    std::string dir = travo::UserDataDir();
    if (dir.empty()) {
      std::fprintf(stderr, "travo-mkdata: neither XDG_DATA_HOME nor HOME is set: give --out DIR\n");
      return 2;
    }
    // The test for an empty string above also guards this call, since pop_back on an empty string
    // is undefined.
    dir.pop_back();  // the trailing '/'
    ctx.outDir = dir;
    // An import without --user now counts as one, so the selection below picks only the libraries
    // concerned instead of leaving the list empty, which would run every builder.
    user = true;
    std::printf("travo-mkdata: writing the user's libraries under %s\n", dir.c_str());
  }
  if (ctx.outDir.empty()) ctx.outDir = ".";
  // The user's directory takes libraries only: without --only, the builders
  // of the files the import options name.
  std::vector<std::string> wanted;
  if (!only.empty()) wanted.push_back(only);
  else if (user) {
    // Both asteroid sources share one entry: --mpcorb with --astorb runs the asteroid builder
    // once, with both paths in the Context.
    if (!ctx.mpcorbPath.empty() || !ctx.astorbPath.empty()) wanted.push_back("asteroids");
    if (!ctx.cometElsPath.empty()) wanted.push_back("comets");
    if (wanted.empty()) {
      std::fprintf(stderr, "travo-mkdata: --user imports libraries: give --mpcorb, --astorb or --comets\n");
      return 2;
    }
  }
  try {
    // Fitting takes precedence over --check and returns before any builder runs.
    if (!fitAnchors.empty()) {
      mkdata::FitAnchorTable(fitAnchors, ctx.ephePath,
                             travo::engine::UsableCpuCount());
      return 0;
    }
    if (check) {
      // Kept in a variable so that the data sets are checked before the maps; the operands of |
      // have no fixed order. Both checks run, and a nonzero result from either survives: 0 | 1
      // gives 1.
      const int dataSets = mkdata::CheckPlanetaryDataSets(ctx);
      return mkdata::CheckWorldMaps(ctx) | dataSets;
    }
    // Table order is running order, whatever was asked for. A new builder needs a row here, and
    // its name in the help text, which is written by hand.
    const struct {
      const char* name;
      void (*build)(const mkdata::Context&);
    } builders[] = {
        {"small", mkdata::BuildSmallFiles},       {"precession", mkdata::BuildPrecessionTable},
        {"datasets", mkdata::BuildPlanetaryDataSets}, {"frames", mkdata::BuildTitleFrames},
        {"stars", mkdata::BuildStarCatalogue},    {"sites", mkdata::BuildSites},
        {"asteroids", mkdata::BuildAsteroidLibrary}, {"comets", mkdata::BuildCometLibrary},
        {"demo", mkdata::BuildDemoFile},          {"maps", mkdata::BuildWorldMaps},
        {"nebulae", mkdata::BuildNebulaPictures}, {"deltat", mkdata::BuildDeltaTTable},
        {"milkyway", mkdata::BuildMilkyWay},
    };
    // Names are checked before the first build, so a mistyped --only stops with status 2 before
    // any builder has run.
    for (const std::string& name : wanted)
      if (std::none_of(std::begin(builders), std::end(builders), [&](const auto& b) { return name == b.name; })) {
        std::fprintf(stderr, "travo-mkdata: no builder named '%s' (try --help)\n", name.c_str());
        return 2;
      }
    // An empty list means no restriction, and every row runs.
    for (const auto& b : builders)
      if (wanted.empty() || std::find(wanted.begin(), wanted.end(), b.name) != wanted.end()) b.build(ctx);
  } catch (const std::exception& e) {
    // The first builder to throw ends the run; those after it in the table are not started.
    std::fprintf(stderr, "travo-mkdata: %s\n", e.what());
    return 1;
  }
  return 0;
}
