// The site files: GEOLOC.CRD (the current site), GEOSITES.DAT (the place
// library, searched by an entry), OBSCODES.DIS and OBSCODES.NAM (looked up by
// an observatory code) and a line of the Minor Planet Center's code list.
// Parts: GEOLOC.CRD, GEOSITES.DAT, OBSCODES.DIS, OBSCODES.NAM, the entry.
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/sites.h"
#include "core/session_state.h"
#include "fuzz_input.h"

using namespace travo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = fuzz::SplitInput(data, size, 5);
  const auto& dir = fuzz::Scratch::Get();
  const std::string crd = dir.Put("GEOLOC.CRD", parts[0]);
  const std::string geo = dir.Put("GEOSITES.DAT", parts[1]);
  dir.Put("OBSCODES.DIS", parts[2]);
  dir.Put("OBSCODES.NAM", parts[3]);
  const std::string& entry = parts[4];

  fuzz::Guard([&] {
    SessionState s;
    catalog::ApplySite(catalog::ReadSite(crd), s);
    catalog::SessionSite(s);
  });
  fuzz::Guard([&] {
    const std::vector<catalog::GeoPlace> places = catalog::ReadGeoSites(geo);
    for (int k : catalog::LocationCandidates(places, entry)) catalog::FormatGeoSite(places.at(k));
    double km = 0;
    catalog::NearestPlace(places, 51.5, -0.1, &km);
  });
  fuzz::Guard([&] {
    catalog::Site site;
    catalog::LookUpObservatory(dir.Dir(), entry, site);
    catalog::LookUpObservatory(dir.Dir(), entry.substr(0, 3), site);
  });
  fuzz::Guard([&] {
    std::string dis, nam;
    catalog::ConvertMpcObservatoryLine(entry, dis, nam);
  });
  return 0;
}
