// travo-mkdata: the builders of the data directories. Each builder writes its
// files under ctx.outDir (BIN/, ASC/, IMG/, CFG/), prints one progress line per
// file, and throws std::runtime_error naming the missing Debian package when a
// source is absent. Builders must be deterministic: same input, same bytes.
#pragma once
#include <string>

namespace mkdata {

struct Context {
  std::string outDir;       // the directory that receives BIN/ ASC/ IMG/ CFG/
  bool verbose = false;
  std::string ephePath = "/usr/share/libswe/ephe";  // Swiss Ephemeris files (swe-standard-data)
  // Element files a user downloaded, imported into the minor-body libraries.
  std::string mpcorbPath;    // --mpcorb: MPCORB.DAT
  std::string astorbPath;    // --astorb: astorb.dat
  std::string cometElsPath;  // --comets: CometEls.txt
  std::string obsCodesPath;  // --obscodes: the MPC's list of observatory codes
  bool strict = false;       // --strict: a bad line of an imported file stops the build
  std::string anchorTablePath;  // --anchors: the fitted anchor states (default: the source tree's)
};

// Planetary data sets, PRECDAT.BIN, the small fixed files and the title frames.
void BuildPlanetaryDataSets(const Context& ctx);
void BuildPrecessionTable(const Context& ctx);
void BuildSmallFiles(const Context& ctx);     // TITLE.110, COLORS.DAT, DELTAT.COF, GEOLOC.CRD ...
void BuildDeltaTTable(const Context& ctx);    // ASC/DELTAT.DAT: observed Delta-T
void BuildTitleFrames(const Context& ctx);    // IMG/TRECL000.PNG .. TRECL068.PNG
void BuildWorldMaps(const Context& ctx);      // IMG/WMAPSM.PNG, WMAPMED.PNG, WMAPBIG.PNG
void BuildNebulaPictures(const Context& ctx); // IMG/<designation>.PNG, IMG/NEBULAE.TXT
void BuildMilkyWay(const Context& ctx);       // IMG/MILKYWAY.PNG, IMG/MILKYWAY.TXT
// Star catalogue, deep-sky objects, constellation labels, filters; observing sites.
void BuildStarCatalogue(const Context& ctx);
void BuildSites(const Context& ctx);
// Minor bodies: ASTEREL2.BIN, MIBODIF2.BIN, FILTER.AST; COMETS.BIN.
void BuildAsteroidLibrary(const Context& ctx);
void BuildCometLibrary(const Context& ctx);
// DEMO.SLX at the top of the output directory: real asteroids and a comet.
void BuildDemoFile(const Context& ctx);

// --check: re-reads the data sets with the program's own loader and compares
// sampled records with the reference ephemeris. Returns 0 when all agree.
int CheckPlanetaryDataSets(const Context& ctx);
// --check also re-reads the world maps: their sizes and known sea and land
// pixels. Maps not built are skipped. Returns 0 when all agree.
int CheckWorldMaps(const Context& ctx);

}  // namespace mkdata
