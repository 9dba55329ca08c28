// Builders not written yet. Each one moves to its own file when it is built.
#include <cstdio>

#include "mkdata.h"

namespace mkdata {
void BuildPlanetaryDataSets(const Context&) { std::puts("planetary data sets: not built yet"); }
void BuildPrecessionTable(const Context&) { std::puts("PRECDAT.BIN: not built yet"); }
void BuildSmallFiles(const Context&) { std::puts("small files: not built yet"); }
void BuildTitleFrames(const Context&) { std::puts("title frames: not built yet"); }
void BuildStarCatalogue(const Context&) { std::puts("star catalogue: not built yet"); }
void BuildSites(const Context&) { std::puts("sites: not built yet"); }
int CheckPlanetaryDataSets(const Context&) {
  std::puts("check: no data sets built yet");
  return 1;
}
}  // namespace mkdata
