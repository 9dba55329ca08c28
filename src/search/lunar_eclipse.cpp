// Lunar eclipses: the Earth's shadow by Danjon's rule, the contacts, the report line.
#include "search/lunar_eclipse.h"

#include <algorithm>
#include <cmath>

#include "core/math_helpers.h"
#include "core/errors.h"
#include "core/format_mask.h"
#include "core/time_origins.h"
#include "search/angular_detector.h"
#include "timescale/calendar.h"

namespace travo::search {
namespace {


// Root of f between a (f < 0 side or > 0 side) and b with f(a), f(b) of
// opposite signs, by bisection to 1e-8 day.
template <class F>
double Bisect(F&& f, double inside, double outside) {
  // Only the sign at the inside end is kept, so f may rise or fall towards the outside. The two
  // ends may come in either time order (for a first contact, outside is the earlier one), which is
  // why the width test takes the absolute value.
  const bool insideNegative = f(inside) < 0;
  while (std::fabs(outside - inside) > 1e-8) {
    // A 10-minute bracket, about 0.0069 day, needs 20 halvings to get below 1e-8 day.
    const double mid = 0.5 * (inside + outside);
    if ((f(mid) < 0) == insideNegative) inside = mid; else outside = mid;
  }
  return 0.5 * (inside + outside);
}

}  // namespace

LunarShadow LunarShadowFrom(const double moon[3], const double sun[3], double moonRadius, double sunRadius,
                            double earthRadius) {
  LunarShadow s;
  const double dm = Norm(moon), ds = Norm(sun);
  // The negated comparisons catch NaN as well as zero. The default shadow then has every angle at
  // 0, and FindLunarEclipse finds no eclipse in it because 0 is not less than 0.
  if (!(dm > 0) || !(ds > 0)) return s;
  const double anti[3] = {-sun[0], -sun[1], -sun[2]};
  const double c[3] = {moon[1] * anti[2] - moon[2] * anti[1], moon[2] * anti[0] - moon[0] * anti[2],
                       moon[0] * anti[1] - moon[1] * anti[0]};
  // The arctangent of cross and dot product stays precise at the small angles of an eclipse, where
  // an arccosine loses digits.
  s.separation = std::atan2(Norm(c), Dot(moon, anti));
  // Capping the ratio at 1 keeps the arcsine from giving NaN when a distance is smaller than the
  // radius.
  const double moonParallax = std::asin(std::min(1.0, earthRadius / dm));
  const double sunParallax = std::asin(std::min(1.0, earthRadius / ds));
  const double sunSd = std::asin(std::min(1.0, sunRadius / ds));
  s.moonRadius = std::asin(std::min(1.0, moonRadius / dm));
  // With a lunar parallax of 57', a solar parallax of 0.15' and a solar semi-diameter of 16', the
  // penumbra is 57.57 + 0.15 + 16 = 73.7' and the umbra 41.7'.
  s.penumbra = kDanjonParallaxFactor * moonParallax + sunParallax + sunSd;
  s.umbra = kDanjonParallaxFactor * moonParallax + sunParallax - sunSd;
  return s;
}

// Each stage starts from the one before: closest approach, greatest eclipse, then the contacts
// outwards from it. The result is copied to out only on success, and out may be null when just the
// answer is wanted.
bool FindLunarEclipse(const LunarEclipseInputs& in, double t0, double t1, LunarEclipse* out) {
  if (!in.apparent || !(t1 > t0)) return false;
  auto shadow = [&](double t) {
    double m[3] = {0, 0, 0}, s[3] = {0, 0, 0};
    in.apparent(in.moon, t, m);
    in.apparent(in.sun, t, s);
    return LunarShadowFrom(m, s, in.moonRadius, in.sunRadius, in.earthRadius);
  };
  constexpr double kDifference = 1e-4;  // day
  // Only the sign is used, so the difference is not divided by its time span. The samples reach
  // 1e-4 day beyond t0 and t1, where the position function must still answer.
  auto rate = [&](double t) { return shadow(t + kDifference).separation - shadow(t - kDifference).separation; };
  // The opposite turn, from growing to shrinking, is a greatest separation, as near new Moon, and
  // is refused. When two intervals share an end and the same positions, a rate of exactly 0 there
  // counts for the earlier one only.
  if (!(rate(t0) < 0) || !(rate(t1) >= 0)) return false;
  double lo = t0, hi = t1;
  while (hi - lo > 1e-8) {
    const double mid = 0.5 * (lo + hi);
    if (rate(mid) < 0) lo = mid; else hi = mid;
  }
  LunarEclipse e;
  const double closest = 0.5 * (lo + hi);
  const LunarShadow c = shadow(closest);
  if (!(c.separation < c.penumbra + c.moonRadius)) return false;
  // Greatest eclipse: the eclipse's own magnitude (umbral, or penumbral for
  // a penumbral eclipse) at its largest. The shadow's radii and the Moon's
  // change with its distance, so this comes seconds from the closest
  // approach to the axis.
  const bool umbral = c.UmbralMagnitude() > 0;
  // The magnitude is negated because the search looks for a minimum. Which magnitude is used was
  // settled at the closest approach, so the function cannot switch between the two during the
  // search.
  auto loss = [&](double t) {
    const LunarShadow q = shadow(t);
    return -(umbral ? q.UmbralMagnitude() : q.PenumbralMagnitude());
  };
  // This bracket is not clipped to t0..t1, so the greatest eclipse can fall slightly outside the
  // interval that holds the closest approach.
  e.greatest = GoldenSectionMinimum(loss, closest - 0.02, closest + 0.02, 1e-8);
  const LunarShadow g = shadow(e.greatest);
  e.umbralMagnitude = g.UmbralMagnitude();
  e.penumbralMagnitude = g.PenumbralMagnitude();
  // With an umbra of 41.7' and a lunar radius of 15.5', D = 20' gives 37.2 / 31 = 1.2, total; D =
  // 45' gives 12.2 / 31 = 0.39, partial.
  e.kind = e.umbralMagnitude >= 1 ? LunarEclipseKind::Total
                                  : (e.umbralMagnitude > 0 ? LunarEclipseKind::Partial : LunarEclipseKind::Penumbral);

  // Contacts: where D - limit changes sign on either side of the greatest eclipse.
  constexpr double kStep = 10.0 / 1440, kReach = 5.0 / 24;
  auto contact = [&](const std::function<double(double)>& f, double direction) {
    double inside = e.greatest;
    // The 1e-9 slack keeps the thirtieth step, at 5 hours, from being lost to rounding in the
    // repeated sum.
    for (double s = kStep; s <= kReach + 1e-9; s += kStep) {
      const double outside = e.greatest + direction * s;
      if (f(outside) >= 0) return Bisect(f, inside, outside);
      // Moving the inner end along leaves Bisect a bracket of one step, next to the crossing.
      inside = outside;
    }
    return static_cast<double>(NAN);
  };
  const std::function<double(double)> penumbral = [&](double t) {
    const LunarShadow q = shadow(t);
    return q.separation - (q.penumbra + q.moonRadius);
  };
  const std::function<double(double)> partial = [&](double t) {
    const LunarShadow q = shadow(t);
    return q.separation - (q.umbra + q.moonRadius);
  };
  // The Moon is wholly in the umbra while D is below the umbra's radius less its own, so its
  // radius is subtracted here where the other two limits add it.
  const std::function<double(double)> total = [&](double t) {
    const LunarShadow q = shadow(t);
    return q.separation - (q.umbra - q.moonRadius);
  };
  e.p1 = contact(penumbral, -1);
  e.p4 = contact(penumbral, 1);
  // These functions must be negative at the greatest eclipse. If the phase did not occur, the
  // first step would already pass the test in contact, and Bisect, with no change of sign, would
  // return a false time; skipping the call leaves the NaN defaults.
  if (e.kind != LunarEclipseKind::Penumbral) {
    e.u1 = contact(partial, -1);
    e.u4 = contact(partial, 1);
  }
  if (e.kind == LunarEclipseKind::Total) {
    e.u2 = contact(total, -1);
    e.u3 = contact(total, 1);
  }
  if (out) *out = e;
  return true;
}

GeocentricPosition SnapshotApparentPositions(const StepSnapshot& snapshot, int earthIndex, double lightSpeed) {
  // The returned function keeps a pointer, so the snapshot must outlive it and stay unchanged
  // while it is in use.
  const StepSnapshot* s = &snapshot;
  return [s, earthIndex, lightSpeed](int body, double tt, double p[3]) {
    p[0] = p[1] = p[2] = 0;
    const double h = s->step;
    if (h == 0) return;
    // Fraction of the step: 0 at its start, 1 at its end. With stepEnd 101 and a step of 1, tt =
    // 100.25 gives 0.25.
    const double x = (tt - (s->stepEnd - h)) / h;
    double b[3], e[3], v[3];
    double retarded = x;
    for (int pass = 0; pass < 3; ++pass) {
      BodyStateAt(*s, body, retarded, b, v, nullptr);
      BodyStateAt(*s, earthIndex, retarded, e, v, nullptr);
      const double r[3] = {b[0] - e[0], b[1] - e[1], b[2] - e[2]};
      if (!(lightSpeed > 0)) break;
      // The light time is taken off x each pass, not off the last estimate, so corrections do not
      // add up. Dividing by h turns days into a fraction of the step; for a negative h the
      // fraction grows, which is still earlier in time.
      retarded = x - Norm(r) / lightSpeed / h;
    }
    BodyStateAt(*s, body, retarded, b, v, nullptr);
    BodyStateAt(*s, earthIndex, retarded, e, v, nullptr);
    for (int k = 0; k < 3; ++k) p[k] = b[k] - e[k];
  };
}

bool LunarEclipseSearchOn(const ReportContext& c) {
  if (!c.settings || c.centreIndex != c.earthIndex) return false;
  return LunarEclipseSettingsOn(*c.settings, c.moonIndex);
}

bool FindLunarEclipseInStep(const ReportContext& c, const StepSnapshot& snap, double lightSpeed,
                            LunarEclipse* eclipse) {
  if (snap.step == 0 || c.moonIndex > snap.bodyCount) return false;
  LunarEclipseInputs in;
  in.apparent = SnapshotApparentPositions(snap, c.earthIndex, lightSpeed);
  in.moon = c.moonIndex;
  in.sun = 0;
  // A backward step has its end before its start, and FindLunarEclipse refuses an interval that is
  // not ascending.
  const double a = snap.stepEnd - snap.step, b = snap.stepEnd;
  return FindLunarEclipse(in, std::min(a, b), std::max(a, b), eclipse);
}

std::string LunarEclipseTitle() {
  // The factor and the radii are typed into this text, so a change of the constants must be
  // repeated here.
  return "  Lunar eclipses, apparent places; the Earth's shadow by Danjon's rule: radii 1.01008 x the "
         "Moon's parallax + the Sun's parallax +/- the Sun's semi-diameter (Sun 696000 km, Moon 1738.15 km)";
}

std::string LunarEclipseHeader() {
  // Columns as the line's: date 12, kind 12, magnitudes 8 + 8, JD2000 17,
  // then a TT and a UT time of 9 each per phase.
  std::string h = "        Date  Kind          Umag    Pmag           JD2000";
  // The phases must stand in the same order as the times in LunarEclipseLine.
  for (const char* phase : {"Max", "P1", "U1", "U2", "U3", "U4", "P4"})
    for (const char* scale : {" TT", " UT"}) {
      // Labels are right-aligned in 9 columns, the width of a space and "hh:mm:ss". The longest,
      // "Max TT", has 6 characters, so the subtraction cannot go below zero.
      const std::string label = std::string(phase) + scale;
      h += std::string(9 - label.size(), ' ') + label;
    }
  return h;
}

std::string LunarEclipseLine(const LunarEclipse& e, const std::function<double(double)>& deltaTDays) {
  auto clock = [](double t) { return timescale::CalendarFromEpoch(t + kCalendarShift).timeText; };
  auto both = [&](double t) {
    // The dashes fill 18 columns, as two times do, so the phases after a missing one stay under
    // their headings.
    if (!std::isfinite(t)) return std::string(" --:--:-- --:--:--");
    const double ut = t - (deltaTDays ? deltaTDays(t) : 0);
    return " " + clock(t) + " " + clock(ut);
  };
  const char* kind = e.kind == LunarEclipseKind::Total ? "  Total     "
                     : e.kind == LunarEclipseKind::Partial ? "  Partial   "
                                                           : "  Penumbral ";
  const timescale::CalendarParts day = timescale::CalendarFromEpoch(e.greatest + kCalendarShift);
  std::string line = day.dateText + kind + FormatMask(" ##.####", e.umbralMagnitude) +
                     FormatMask(" ##.####", e.penumbralMagnitude) + FormatMask(" ##########.#####", e.greatest);
  for (double t : {e.greatest, e.p1, e.u1, e.u2, e.u3, e.u4, e.p4}) line += both(t);
  return line;
}

bool WriteLunarEclipse(const ReportContext& c, const LunarEclipse& e,
                       const std::function<double(double)>& deltaTDays) {
  // False also means that reports have not been started, in which case no error is shown.
  if (!c.reportsStarted) return false;
  return TrapFaults([&] { AppendReportLine(ReportPath(c.dir, kLunarEclipseFile), LunarEclipseLine(e, deltaTDays)); },
                    [&](const RunError& err) { ShowWriteError(c, err); });
}

}  // namespace travo::search
