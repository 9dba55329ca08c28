// The site's screens: reading the session's site at start-up with its error
// on the console, and the site dialog of the ephemeris screen (key G). The
// sites, the location library and the observatory codes are catalog/sites.h.
#pragma once
#include <vector>

#include "catalog/sites.h"
#include "core/session_state.h"
#include "platform/console.h"

namespace travo::reduce {

// Session top: reads cfgDir/GEOLOC.CRD into the session's site. Traps its
// own errors: "ERROR n is in ReadSessionSite at line L" at (row, 1) of the
// console, the previous site kept, false returned.
bool ReadSessionSite(platform::Console& console, SessionState& state, int row = 25);

// The site dialog (key G of the ephemeris screen), drawn in a panel whose top
// left cell is (row, column). Returns true when a new site was accepted; it is
// then in the session and written to cfgDir/GEOLOC.CRD.
struct SiteDialogOptions {
  int row = 3;
  int column = 82;
  int colour = 14;
  int background = 1;
};
bool SiteDialog(platform::Console& console, SessionState& state,
                const std::vector<catalog::GeoPlace>& places, const SiteDialogOptions& options = {});

}  // namespace travo::reduce
