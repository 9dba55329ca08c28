// The names of the reports a search writes, from its settings alone (the
// search set-up asks before any of them is emptied).
#include <string>
#include <vector>

#include "search/lunar_eclipse.h"
#include "search/reports.h"

namespace travo::search {

// zeroMode is tested first, so with both modes set the zero-latitude file wins over the stationary
// one.
std::string ExtremesReportName(const SearchSettings& s) {
  if (s.zeroMode) return kZeroLatFile;
  if (s.stationaryMode) return kMaxMinLonFile;
  return kMaxMinLatFile;
}

// A moonIndex below 1 means there is no Moon to test, because index 0 is taken by the Sun. A star
// limit also rules the search out. With the Moon as the selected body, a negative secondBody
// passes as well as the Sun; with the Sun selected, the second body must be the Moon itself.
bool LunarEclipseSettingsOn(const SearchSettings& s, int moonIndex) {
  if (moonIndex < 1 || s.angleLimit == 0 || s.starAngleLimit != 0) return false;
  if (s.eclipseMode) return true;
  const int moon = moonIndex, sun = 0;
  if (s.selectedBody == moon && !s.moonMode) return s.secondBody == sun || s.secondBody < 0;
  return s.selectedBody == sun && s.secondBody == moon;
}

// These conditions must stay in step with StartReports in reports.cpp. The approach list is the
// exception: WriteApproachList replaces it at the end of the run.
std::vector<std::string> ReportsToEmpty(const SearchSettings& s, bool topocentric,
                                       bool lunarEclipses) {
  std::vector<std::string> names;
  if (s.extremaOn) names.push_back(ExtremesReportName(s));
  if (!PairSearchOn(s)) return names;
  names.insert(names.end(), {kMinDistFile, kWarningFile});
  if (s.distanceLimit != 0) names.push_back(kImpactFile);
  if (s.multipleConjunction) names.push_back(kMultipleFile);
  if (lunarEclipses) names.push_back(kLunarEclipseFile);
  if (topocentric) {
    names.insert(names.end(), {kSelOccFile, kTopoEclFile});
  } else {
    names.push_back(kEclipsesFile);
  }
  names.push_back(kApproachListFile);
  return names;
}

}  // namespace travo::search
