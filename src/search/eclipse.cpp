// Impacts, eclipse paths and multiple conjunctions (first outline).
#include "search/eclipse.h"

namespace travo::search {

double EarthRadiusAt(double) { return kEarthEquatorialRadius; }
double GreenwichSiderealTime(double, double) { return 0; }
void GeodeticFromGeocentric(const double*, double, double* lon, double* lat) { *lon = *lat = 0; }
bool FindImpact(const StepSnapshot&, int, int, double, const ImpactInputs&, ImpactEvent*, double*) {
  return false;
}
bool RunImpactSearch(const ReportContext&, const StepSnapshot&, int, int, double, const ImpactInputs&) {
  return false;
}
Spot FindSpot(const SpotInput&) { return {}; }
std::string PairPathFileName(const ReportContext&, int, int, bool) { return ""; }
std::string MoonSunPathFileName(int) { return ""; }
GeocentricPosition SnapshotPositions(const StepSnapshot&, int, bool, double) { return nullptr; }
PathResult TracePath(const PathInputs&, const EclipseEvent&, PathFileState&) { return {}; }
std::string PathSampleLine(double, const Spot&) { return ""; }
std::string PathHeaderLine(const std::string&, double) { return ""; }
int RunPathViewer(const std::string&, platform::Console*) { return -1; }
std::vector<std::string> PathViewerCommand(const std::string&) { return {}; }
void MultipleConjunctionMemory::Reset(int) {}
bool MultipleConjunctionMemory::Seen(double, double) const { return false; }
void MultipleConjunctionMemory::Remember(double, double) {}
int CollectMultipleConjunction(const MultipleInputs&, int, int, double, MultipleConjunctionMemory&) {
  return 0;
}

}  // namespace travo::search
