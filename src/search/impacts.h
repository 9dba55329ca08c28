// Impacts found by the spatial detector (frames and units: search/eclipse.h).
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "frame/geodesy.h"
#include "search/angular_detector.h"
#include "search/reports.h"
#include "search/search_types.h"

namespace travo::search {

// ---------------------------------------------------------------- impacts

// What the impact search reads besides the snapshot.
struct ImpactInputs {
  const std::vector<double>* radius = nullptr;  // Gm, slots 0..N of the snapshot
  int earthIndex = 3;
  double equationOfEquinoxes = 0;  // radians, of the integration frame
  // Delta-T (days) at a TT epoch; none: 0 (UT taken as TT).
  std::function<double(double tt)> deltaTDays;
};

// The contact of bodies i and j inside the last step of the snapshot,
// bracketed by fraction upper (1 when the distance at the step end is below
// the sum of radii, else the fraction of the minimum). Bisection on quintic
// Hermite interpolation for |r| = R_i + R_j, r the position of j relative to
// i; when i is the Earth the contact is found again on the ellipsoid (the
// radius at the last contact's geocentric latitude, repeated until that
// latitude settles, at most 6 times) and the event carries
// the geodetic longitude and latitude of the point below j. Arrival azimuth
// (degrees from north through east, 0..360; 0 unless i is the Earth) and
// altitude (degrees above the local horizon) are those of the direction the
// body comes from, with the velocity taken relative to the rotating ground.
// The speed is |v| in km/s. Returns false when the bracket holds no contact
// (non-finite states or the pair already apart at the upper bracket).
bool FindImpact(const StepSnapshot& snapshot, int i, int j, double upper,
                const ImpactInputs& inputs, ImpactEvent* event, double* fraction = nullptr);

// FindImpact and then the "IMPACT.DAT" line through WriteImpact. This is the
// spatial detector's ImpactHandler body (once per body j and run is the
// detector's business). Returns true when a line was written.
bool RunImpactSearch(const ReportContext& context, const StepSnapshot& snapshot, int i, int j,
                     double upper, const ImpactInputs& inputs);

}  // namespace travo::search
