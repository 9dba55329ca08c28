// Lunar eclipses: the Moon's passage through the Earth's shadow, found in
// the searches that include the Moon and the Sun, with its kind, umbral and
// penumbral magnitudes, greatest eclipse and contacts, one line each in
// "LUNARECL.DAT".
//
// Convention: the shadow as Danjon defined it (the one the Swiss Ephemeris
// uses): the Earth's radius enlarged by 1/85 for the atmosphere and reduced
// by 1/594 for the flattening, so that the angular radii of the penumbra and
// the umbra at the Moon's distance are
//   f_p = 1.01008 pi_M + pi_S + s_S,   f_u = 1.01008 pi_M + pi_S - s_S,
// with pi_M, pi_S the equatorial horizontal parallaxes of the Moon and the
// Sun (the Earth's equatorial radius 6378.14 km) and s_S the Sun's
// semi-diameter; the radii are those of the convention, not the body set's:
// the Sun 696 000 km, the Moon 1 738.15 km. With D the Moon's angular distance
// from the shadow axis (the anti-solar direction) and s_M its semi-diameter:
//   umbral magnitude    (f_u + s_M - D) / (2 s_M),
//   penumbral magnitude (f_p + s_M - D) / (2 s_M),
//   P1, P4: D = f_p + s_M;  U1, U4: D = f_u + s_M;  U2, U3: D = f_u - s_M;
//   greatest eclipse: the eclipse's magnitude (umbral; penumbral for a
//   penumbral eclipse) largest.
// Places are apparent (as seen from the Earth's centre): each body's
// geocentric position at the time its light left it, which is its light-time
// corrected place with the annual aberration (the same for both bodies up to
// the Sun's motion about the barycentre, 0.01"). The toggles do not change
// this report.
//
// Units: positions in Gm (any frame: only angles between geocentric
// vectors are taken); times in days of TT from J2000 (JD2000).
#pragma once
#include <cmath>
#include <functional>
#include <string>

#include "core/session_state.h"
#include "search/eclipse.h"
#include "search/reports.h"
#include "search/search_types.h"

namespace travo::search {

inline constexpr const char* kLunarEclipseFile = "LUNARECL.DAT";
inline constexpr double kDanjonParallaxFactor = 1.0 + 1.0 / 85 - 1.0 / 594;  // 1.01008
inline constexpr double kLunarEclipseMoonRadius = 0.00173815;  // Gm

// The shadow at one instant, radians.
struct LunarShadow {
  double separation = 0;  // D, the Moon's centre from the anti-solar direction
  double penumbra = 0;    // f_p
  double umbra = 0;       // f_u
  double moonRadius = 0;  // s_M
  double UmbralMagnitude() const { return (umbra + moonRadius - separation) / (2 * moonRadius); }
  double PenumbralMagnitude() const { return (penumbra + moonRadius - separation) / (2 * moonRadius); }
};
// From the apparent geocentric positions of the Moon and the Sun (Gm) and
// the radii (Gm; the Earth's equatorial radius).
LunarShadow LunarShadowFrom(const double moon[3], const double sun[3], double moonRadius, double sunRadius,
                            double earthRadius);

struct LunarEclipseInputs {
  // Apparent geocentric position (Gm) of the Moon or the Sun at a TT epoch.
  std::function<void(int body, double tt, double p[3])> apparent;
  int moon = 10;
  int sun = 0;
  double moonRadius = kLunarEclipseMoonRadius;  // Gm
  double sunRadius = kSunRadius;  // Gm
  double earthRadius = kEarthEquatorialRadius;
};

enum class LunarEclipseKind { Penumbral, Partial, Total };

struct LunarEclipse {
  LunarEclipseKind kind = LunarEclipseKind::Penumbral;
  double greatest = 0;  // JD2000 TT
  double umbralMagnitude = 0, penumbralMagnitude = 0;
  // Contacts, JD2000 TT; NaN when the phase does not occur (U1, U4 without
  // an umbral phase, U2, U3 without totality).
  double p1 = NAN, u1 = NAN, u2 = NAN, u3 = NAN, u4 = NAN, p4 = NAN;
};

// The lunar eclipse whose closest approach to the axis lies in [t0, t1)
// (t0 < t1): the least D there (the rate of D, by central differences of
// 1e-4 day, turns from negative at t0 to not negative at t1; bisection to
// 1e-8 day), an eclipse when it is below f_p + s_M; the greatest eclipse
// within 30 minutes of it by golden section; each contact bracketed by 10-minute
// steps outwards from the greatest eclipse (at most 5 hours) and set by
// bisection to 1e-8 day. False when there is none.
bool FindLunarEclipse(const LunarEclipseInputs& inputs, double t0, double t1, LunarEclipse* eclipse);

// The apparent positions from the step snapshot: the body and the Earth at
// the same retarded time (quintic Hermite interpolation, the light time
// iterated twice).
GeocentricPosition SnapshotApparentPositions(const StepSnapshot& snapshot, int earthIndex, double lightSpeed);

// Whether the search includes the Moon and the Sun as a pair, seen from the
// Earth's centre or a site on the Earth: an angular (not star) search with
// the Moon selected (A with the Moon, E) and the Sun or every body as the
// other, or the Sun selected and the Moon as the second body. (Those runs
// take 1-day steps.)
bool LunarEclipseSearchOn(const ReportContext& context);
// The same from the settings alone (the centre taken to be the Earth).
bool LunarEclipseSettingsOn(const SearchSettings& settings, int moonIndex);

// The eclipse of the last step of the snapshot, if its greatest eclipse lies
// in it.
bool FindLunarEclipseInStep(const ReportContext& context, const StepSnapshot& snapshot, double lightSpeed,
                            LunarEclipse* eclipse);

// The report's title and column header, and one eclipse's line: the date
// (TT) of the greatest eclipse, the kind, the magnitudes, the JD2000 (TT) of
// the greatest eclipse, then the greatest eclipse and P1, U1, U2, U3, U4, P4
// each as "hh:mm:ss hh:mm:ss" in TT and UT (to the nearest second; a contact
// may fall on the day before or after), "--:--:-- --:--:--" for a phase that
// does not occur; deltaTDays(tt) gives UT = TT - Delta-T (none: 0).
std::string LunarEclipseTitle();
std::string LunarEclipseHeader();
std::string LunarEclipseLine(const LunarEclipse& eclipse, const std::function<double(double tt)>& deltaTDays);

// Appends the line to LUNARECL.DAT; on a write error shows "Error n is in
// WriteContact" as the other reports do and returns false.
bool WriteLunarEclipse(const ReportContext& context, const LunarEclipse& eclipse,
                       const std::function<double(double tt)>& deltaTDays);

}  // namespace travo::search
