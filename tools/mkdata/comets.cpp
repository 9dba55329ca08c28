// BIN/COMETS.BIN: the comet library, from kstars-data's comets.dat (JPL
// small-body database: about 3 800 comets, elements at their own epochs) or,
// when given, the MPC's CometEls.txt, whose comets replace those of the same
// designation and name and add the others. Each record keeps its own epoch.
// Neither source carries non-gravitational parameters (they stay 0) or, in
// kstars-data, the magnitude slope (K = 10, the 2.5 n law with n = 4).
#include <cstdio>
#include <map>
#include <stdexcept>

#include "minor_bodies.h"
#include "mkdata.h"
#include "output.h"

namespace mkdata {

void BuildCometLibrary(const Context& ctx) {
  const std::string kstars = "/usr/share/kstars/comets.dat";
  RequireSource(kstars, "kstars-data");
  std::vector<travo::catalog::CometRecord> list = ReadKstarsComets(kstars);
  const size_t fromKstars = list.size();
  size_t replaced = 0, added = 0;
  if (!ctx.cometElsPath.empty()) {
    std::map<std::string, size_t> index;
    for (size_t k = 0; k < list.size(); ++k) index.emplace(list[k].designation + list[k].name, k);
    ImportLog log;
    log.strict = ctx.strict;
    std::vector<travo::catalog::CometRecord> imported = ReadCometEls(ctx.cometElsPath, log);
    WriteOutputFile(ctx, "BIN", "COMETS.LOG", log.Text(),
                    std::to_string(log.skipped.size()) + " line(s) of " + ctx.cometElsPath + " left out");
    if (!log.skipped.empty()) {
      std::printf("  skipped %zu bad line(s) of %s, listed in %s (--strict stops at the first)\n",
                  log.skipped.size(), ctx.cometElsPath.c_str(), OutputPath(ctx, "BIN", "COMETS.LOG").c_str());
    }
    for (auto& c : imported) {
      auto it = index.find(c.designation + c.name);
      if (it != index.end()) {
        list[it->second] = c;
        ++replaced;
      } else {
        index.emplace(c.designation + c.name, list.size());
        list.push_back(c);
        ++added;
      }
    }
  }
  std::string bytes;
  bytes.reserve(list.size() * travo::catalog::kCometRecordBytes);
  for (const auto& c : list) bytes += travo::catalog::EncodeCometRecord(c);
  char note[160];
  std::snprintf(note, sizeof note, "%zu comets (%zu from kstars-data, %zu replaced, %zu added)",
                list.size(), fromKstars, replaced, added);
  WriteOutputFile(ctx, "BIN", travo::catalog::kCometLibraryFile, bytes, note);
}

}  // namespace mkdata
