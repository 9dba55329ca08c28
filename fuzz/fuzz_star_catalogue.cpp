// The star catalogue: STARS3D.BIN, STNAMS3D.BIN, STDES3D.BIN, COSTLAB.DAT,
// FILTER.STR and SelStar.dat (six parts of the input), sized and loaded with
// the magnitude prompt's switches, then every loaded star's information.
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/stars.h"
#include "fuzz_input.h"

using namespace travo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = fuzz::SplitInput(data, size, 6);
  const auto& dir = fuzz::Scratch::Get();
  dir.Put("STARS3D.BIN", parts[0]);
  dir.Put("STNAMS3D.BIN", parts[1]);
  dir.Put("STDES3D.BIN", parts[2]);
  dir.Put("COSTLAB.DAT", parts[3]);
  dir.Put("FILTER.STR", parts[4]);
  dir.Put("SelStar.dat", parts[5]);
  // Variant 0 loads with an empty magnitude entry and neither region nor selection; variant 1 uses
  // "9/F/S" with both. Each has its own guard and catalogue, so a fault in the first does not stop
  // the second.
  for (int variant = 0; variant < 2; ++variant) {
    fuzz::Guard([&] {
      catalog::StarCatalogue c;
      // The order matters: the catalogue is sized and labelled before the stars are loaded, and
      // the limit is read before the entry is parsed against it.
      catalog::SizeStarCatalogue(dir.Dir(), c);
      const int limit = catalog::ReadCatalogueLimit(dir.Dir());
      catalog::ReadConstellationLabels(dir.Dir(), c);
      catalog::StarLoadInput in;
      in.binDir = dir.Dir();
      in.request = catalog::ParseMagnitudeEntry(variant ? "9/F/S" : "", limit);
      // Declared outside the branch because the load input keeps their addresses until LoadStars
      // has run.
      catalog::RegionFilter region;
      std::vector<int32_t> selected;
      if (variant) {
        region = catalog::ReadRegionFilter(dir.Path("FILTER.STR"));
        selected = catalog::ReadSelection(dir.Path("SelStar.dat"));
        in.region = &region;
        in.selected = &selected;
      }
      catalog::LoadStars(in, c);
      // Stars count from 1; stopping at 64 bounds the time spent on a large catalogue.
      for (int j = 1; j <= c.count && j <= 64; ++j) {
        catalog::StarInfoLines(c, j);
        double ra, dec, v[3];
        catalog::StarDirection(c, j, ra, dec);
        catalog::StarDirectionAt(c, j, 100.0, v);
        catalog::ConstellationNumber(c, j);
        catalog::NebulaSizeCode(c, j);
      }
    });
  }
  return 0;
}
