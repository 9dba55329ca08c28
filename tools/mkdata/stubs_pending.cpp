// Builders not written yet. Each one moves to its own file when it is built.
#include <cstdio>

#include "mkdata.h"

namespace mkdata {
void BuildStarCatalogue(const Context&) { std::puts("star catalogue: not built yet"); }
void BuildSites(const Context&) { std::puts("sites: not built yet"); }
}  // namespace mkdata
