// Impacts, eclipse and occultation paths on the Earth, the path viewer's
// start and multiple conjunctions.
#include "search/eclipse.h"

#include <algorithm>
#include <filesystem>
#include <array>
#include <cctype>
#include <cmath>

#include "core/text.h"
#include "core/math_helpers.h"
#include "catalog/stars.h"
#include "core/errors.h"
#include "core/format_mask.h"
#include "platform/system.h"
#include "frame/geodesy.h"
#include "frame/sidereal_time.h"
#include "reduce/apparent.h"
#include "search/distance_detector.h"
#include "timescale/calendar.h"

namespace travo::search {
namespace {

// These two factors tie the units together: angles are held in radians and multiplied by kDeg to
// give degrees, and lengths in Gm are multiplied by kGmToKm to give km.
constexpr double kPiD = 3.14159265358979323846;
constexpr double kDeg = 180 / kPiD;
constexpr double kGmToKm = 1e6;

void Cross(const double a[3], const double b[3], double c[3]) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}
// Returns false and leaves the vector untouched when its length is zero, infinite or not a number,
// so a caller that ignores the result may still hold a vector that is not a unit vector.
bool Normalize(double a[3]) {
  const double n = Norm(a);
  if (!(n > 0) || !std::isfinite(n)) return false;
  for (int k = 0; k < 3; ++k) a[k] /= n;
  return true;
}
bool Finite3(const double a[3]) {
  return std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]);
}
// Sine of the angle between two unit vectors.
double SineBetween(const double a[3], const double b[3]) {
  double c[3];
  Cross(a, b, c);
  return Norm(c);
}
// Brings an angle into the range above -180 up to and including 180 degrees: 350 becomes -10, -190
// becomes 170 and -180 becomes 180.
double ReduceSigned180(double deg) {
  double r = std::fmod(deg, 360.0);
  if (r > 180) r -= 360;
  if (r <= -180) r += 360;
  return r;
}
double Reduce360(double deg) {
  double r = std::fmod(deg, 360.0);
  // Adding 360 to a tiny negative remainder can round to exactly 360, which is why the next test
  // is needed to keep the result below 360.
  if (r < 0) r += 360;
  if (r >= 360) r -= 360;
  return r;
}

// Position and per-step velocity of a snapshot body at fraction x of the step.
void StateAt(const StepSnapshot& s, int b, double x, double p[3], double v[3], double* error) {
  // The arrays are indexed without a check, so callers have to pass the body through InSnapshot
  // first. Both v and error may be null. x is not clamped to 0..1; outside it the quintic is
  // extrapolated.
  const StepEnd& a = s.start;
  const StepEnd& e = s.end;
  const std::vector<double>* pa[3] = {&a.x, &a.y, &a.z};
  const std::vector<double>* va[3] = {&a.vx, &a.vy, &a.vz};
  const std::vector<double>* aa[3] = {&a.ax, &a.ay, &a.az};
  const std::vector<double>* pe[3] = {&e.x, &e.y, &e.z};
  const std::vector<double>* ve[3] = {&e.vx, &e.vy, &e.vz};
  const std::vector<double>* ae[3] = {&e.ax, &e.ay, &e.az};
  HermiteCorrections c[3];
  for (int k = 0; k < 3; ++k) {
    const HermiteValue h = HermiteInterpolate(x, (*pa[k])[b], (*va[k])[b], (*aa[k])[b], (*pe[k])[b],
                                              (*ve[k])[b], (*ae[k])[b], nullptr,
                                              error != nullptr ? &c[k] : nullptr);
    p[k] = h.value;
    if (v) v[k] = h.derivative;
  }
  if (error != nullptr) *error += InterpolationError(x, c, 3);
}
bool InSnapshot(const StepSnapshot& s, int b) {
  return b >= 0 && static_cast<size_t>(b) < s.start.x.size() && static_cast<size_t>(b) < s.end.x.size();
}


const BodyIdentity* Identity(const ReportContext& c, int i) {
  if (!c.bodies || i < 0 || i >= static_cast<int>(c.bodies->size())) return nullptr;
  return &(*c.bodies)[i];
}
double Radius(const ReportContext& c, int i) {
  const BodyIdentity* b = Identity(c, i);
  return b ? b->radius : 0;
}
// Position uncertainty (km) of body i at a TT epoch.
double SigmaKm(const ReportContext& c, int i, double tt) {
  const BodyIdentity* b = Identity(c, i);
  if (!b) return 0;
  // The uncertainty grows linearly with the distance from its epoch, backwards as well as
  // forwards. With sigma0 = 10 km and 5 km per year, an epoch 730.5 days away gives 10 + 2 * 5 =
  // 20 km.
  return b->sigma0 + std::fabs(tt - b->uncertaintyEpoch) / 365.25 * b->sigmaPerYear;
}
// Direction error of a star, radians: 2^(c/10) milliarcseconds.
double StarErrorRadians(const ReportContext& c, int star) {
  if (!c.stars || star < 0 || star >= static_cast<int>(c.stars->errorCode.size())) return 0;
  // Code 30 gives 2^3 = 8 milliarcseconds, which is 8 / 3600000 degrees or about 3.88e-8 radians.
  return std::pow(2.0, c.stars->errorCode[star] / 10.0) / 3600000.0 / kDeg;
}
std::string StarName(const ReportContext& c, int star) {
  // Slot 0 is the custom direction and has no catalogue name, so names start at index 1, while
  // StarErrorRadians accepts index 0 too.
  if (!c.stars || star < 1 || star >= static_cast<int>(c.stars->starCode.size())) return "";
  const int n = catalog::NameIndexOf(c.stars->starCode[star]);
  if (n < 0 || n >= static_cast<int>(c.stars->names.size())) return "";
  return c.stars->names[n];
}

// Up to 8 letters and digits of a name.
std::string NameFragment(const std::string& name) {
  std::string out;
  // The character is taken as unsigned because isalnum is undefined for negative values, and the
  // limit of 128 keeps locale-dependent letters out of file names. "1 Ceres" gives "1Ceres".
  for (unsigned char ch : name) {
    if (std::isalnum(ch) && ch < 128) out += static_cast<char>(ch);
    if (out.size() == 8) break;
  }
  return out;
}

double DeltaTAt(const std::function<double(double)>& f, double tt) { return f ? f(tt) : 0; }

}  // namespace

// ---------------------------------------------------------------- impacts

bool FindImpact(const StepSnapshot& s, int i, int j, double upper, const ImpactInputs& in,
                ImpactEvent* event, double* fraction) {
  // The search works on the bracket [0, upper] and takes the bodies to be apart at 0 and touching
  // at upper. The first contact is found on spheres; when body i is the Earth it is refined on the
  // ellipsoid. The outputs are filled only on success, and either pointer may be null.
  if (!InSnapshot(s, i) || !InSnapshot(s, j) || !(upper > 0) || !std::isfinite(upper)) return false;
  const double ri = in.radius && i < static_cast<int>(in.radius->size()) ? (*in.radius)[i] : 0;
  const double rj = in.radius && j < static_cast<int>(in.radius->size()) ? (*in.radius)[j] : 0;
  // The ellipsoid, the rotating ground and the geographic coordinates apply only when the Earth is
  // the first body of the pair; as body j it is treated as a plain sphere.
  const bool earth = i == in.earthIndex;

  auto relative = [&](double x, double r[3], double v[3]) {
    double pi[3], vi[3], pj[3], vj[3];
    StateAt(s, i, x, pi, vi, nullptr);
    StateAt(s, j, x, pj, vj, nullptr);
    for (int k = 0; k < 3; ++k) {
      r[k] = pj[k] - pi[k];
      v[k] = vj[k] - vi[k];
    }
  };
  // Bisection for |r| = target on [0, upper].
  auto contact = [&](double target, double* xOut) {
    double r[3], v[3];
    relative(upper, r, v);
    // If the bodies are still farther apart than the target at the upper end, the bracket holds no
    // contact to bisect for, and xOut stays unset.
    if (!Finite3(r) || Norm(r) > target) return false;
    // The starting value of previous lies far outside the bracket, so that the convergence test
    // cannot succeed on the first midpoint.
    double lo = 0, hi = upper, previous = 20, x = upper;
    for (int n = 0; n < 200; ++n) {
      x = 0.5 * (lo + hi);
      relative(x, r, v);
      const double g = target - Norm(r);
      if (std::fabs(x - previous) < 1e-8) break;
      previous = x;
      if (std::fabs(g) <= 1e-13) break;
      // A positive g means that the bodies already overlap at x, so the contact is earlier and the
      // upper end moves down. If they overlap at the start of the step as well, the bisection runs
      // down to 0.
      if (g > 0) hi = x; else lo = x;
    }
    *xOut = x;
    return true;
  };

  double x = 0;
  if (!contact(ri + rj, &x)) return false;
  double r[3], v[3];
  relative(x, r, v);
  double u[3] = {r[0], r[1], r[2]};
  if (!Normalize(u)) return false;
  if (earth) {
    // Again on the ellipsoid, with the radius at the latitude of the last
    // contact, until that latitude settles (a grazing arrival moves the
    // contact far from the first one on the sphere).
    for (int pass = 0; pass < 6; ++pass) {
      const double phi = std::asin(std::clamp(u[2], -1.0, 1.0));
      double x2 = 0;
      // The radius at this latitude can be smaller than the one used before, so that no contact is
      // left by upper; the last contact found is then kept.
      if (!contact(frame::EarthRadiusAt(phi) + rj, &x2)) break;
      x = x2;
      relative(x, r, v);
      const double before = u[2];
      u[0] = r[0], u[1] = r[1], u[2] = r[2];
      Normalize(u);
      if (std::fabs(u[2] - before) < 1e-12) break;
    }
  }
  const double h = s.step;
  // The step runs from stepEnd - h to stepEnd, so fraction x lies at stepEnd - h + h * x. With
  // stepEnd = 100, h = 2 and x = 0.25 this is 98.5.
  const double tt = s.stepEnd - h + h * x;
  const double d = Norm(r);

  ImpactEvent e;
  e.time = tt + 0.5;
  e.distance = d;
  e.pairKey = MakePairKey(i, j);
  // True velocity (Gm/day) of j relative to i; on the Earth relative to the
  // rotating ground beneath it.
  double w[3];
  // The interpolated velocity is per step; dividing by the step length gives Gm per day, with the
  // right sign for a backward step too.
  for (int k = 0; k < 3; ++k) w[k] = h != 0 ? v[k] / h : 0;
  double up[3] = {u[0], u[1], u[2]};
  double north[3] = {0, 0, 1}, east[3] = {0, 0, 0};
  if (earth) {
    // The distance of the centres less the radius of j is the distance of the contact point from
    // the Earth's centre. The ground there moves at the rotation rate times (-y, x, 0), and the
    // next two lines subtract that motion.
    const double groundRadius = d - rj;
    w[0] -= -kEarthRotation * groundRadius * u[1];
    w[1] -= kEarthRotation * groundRadius * u[0];
    const double deltaT = DeltaTAt(in.deltaTDays, tt);
    const double ut = tt - deltaT;
    const double gast = frame::GreenwichApparentSiderealTime(ut, in.equationOfEquinoxes, deltaT);
    frame::GeodeticFromGeocentric(u, gast, &e.longitude, &e.latitude);
    // The latitude is the geodetic one, but lam is the right ascension of the contact point and
    // not its longitude: the local axes must be in the same non-rotating frame as the velocity w.
    const double phi = e.latitude / kDeg, lam = std::atan2(u[1], u[0]);
    up[0] = std::cos(phi) * std::cos(lam), up[1] = std::cos(phi) * std::sin(lam), up[2] = std::sin(phi);
    north[0] = -std::sin(phi) * std::cos(lam), north[1] = -std::sin(phi) * std::sin(lam);
    north[2] = std::cos(phi);
    east[0] = -std::sin(lam), east[1] = std::cos(lam), east[2] = 0;
  }
  const double speed = Norm(w);
  // One km/s is 0.0864 Gm per day, so 2.592 Gm per day is reported as 30 km/s.
  e.speed = speed / 0.0864;
  if (speed > 0) {
    // The radiant: where the body comes from.
    const double from[3] = {-w[0] / speed, -w[1] / speed, -w[2] / speed};
    // For a body other than the Earth, up is simply the direction from i to j at contact, so the
    // altitude is measured from the sphere's surface and the azimuth keeps its default.
    e.altitude = std::asin(std::clamp(Dot(from, up), -1.0, 1.0)) * kDeg;
    if (earth) e.azimuth = Reduce360(std::atan2(Dot(from, east), Dot(from, north)) * kDeg);
  }
  if (event) *event = e;
  if (fraction) *fraction = x;
  return true;
}

bool RunImpactSearch(const ReportContext& c, const StepSnapshot& s, int i, int j, double upper,
                     const ImpactInputs& in) {
  ImpactEvent e;
  if (!FindImpact(s, i, j, upper, in, &e)) return false;
  return WriteImpact(c, e);
}

// ---------------------------------------------------------------- FindSpot

Spot FindSpot(const SpotInput& in) {
  // The shadow axis is the line through both bodies, or through the nearer one along the star's
  // direction. It is intersected with the ellipsoid, and the local horizon and the shadow widths
  // are worked out at that point. A returned spot with hit still false means that the axis misses,
  // or that the input gave no usable direction.
  Spot spot;
  const double* n = in.nearer;
  double a[3];
  if (in.farIsStar) {
    a[0] = in.farther[0], a[1] = in.farther[1], a[2] = in.farther[2];
  } else {
    for (int k = 0; k < 3; ++k) a[k] = in.farther[k] - n[k];
  }
  // The separation of the two bodies has to be taken before Normalize scales the vector to unit
  // length, because the shadow cone below needs it. For a star it is only the length of the given
  // vector.
  const double dNF = Norm(a);
  if (!Finite3(n) || !Normalize(a)) return spot;

  // n + s a on x^2 + y^2 + z^2 / (1 - e^2) = R^2.
  const double k = kEarthEccentricitySquared / (1 - kEarthEccentricitySquared);
  const double R = kEarthEquatorialRadius;
  const double A = 1 + k * a[2] * a[2];
  const double B = 2 * (Dot(n, a) + k * n[2] * a[2]);
  const double C = Dot(n, n) + k * n[2] * n[2] - R * R;
  const double disc = B * B - 4 * A * C;
  // A negative discriminant means that the line passes beside the Earth. Written this way, the
  // test also rejects a discriminant that is not a number.
  if (!(disc >= 0)) return spot;
  // Since a points to the farther body, the shadow falls at negative s. The larger root is the
  // intersection closer to the nearer body, hence where the axis enters the Earth and not where it
  // would leave it.
  const double sRoot = (-B + std::sqrt(disc)) / (2 * A);
  if (!(sRoot < 0)) return spot;  // the Earth is not behind n as seen from f
  double p[3];
  for (int q = 0; q < 3; ++q) p[q] = n[q] + sRoot * a[q];

  const double gast = frame::GreenwichApparentSiderealTime(in.ut, in.equationOfEquinoxes, in.deltaT);
  spot.hit = true;
  std::copy(p, p + 3, spot.geocentric);
  frame::GeodeticFromGeocentric(p, gast, &spot.longitude, &spot.latitude);

  // Local horizon of the geodetic vertical.
  const double phi = spot.latitude / kDeg, lam = std::atan2(p[1], p[0]);
  const double up[3] = {std::cos(phi) * std::cos(lam), std::cos(phi) * std::sin(lam), std::sin(phi)};
  const double north[3] = {-std::sin(phi) * std::cos(lam), -std::sin(phi) * std::sin(lam), std::cos(phi)};
  const double east[3] = {-std::sin(lam), std::cos(lam), 0};
  double toFar[3];
  if (in.farIsStar) {
    std::copy(a, a + 3, toFar);
  } else {
    // The direction is taken from the spot itself and not from the Earth's centre, so the altitude
    // and azimuth include the parallax of the farther body.
    for (int q = 0; q < 3; ++q) toFar[q] = in.farther[q] - p[q];
    Normalize(toFar);
  }
  const double sinAlt = std::clamp(Dot(toFar, up), -1.0, 1.0);
  spot.altitude = std::asin(sinAlt) * kDeg;
  spot.azimuth = Reduce360(std::atan2(Dot(toFar, east), Dot(toFar, north)) * kDeg);

  // Shadow cone at the spot.
  const double L = -sRoot;  // Gm from n to the spot
  double umbra = in.nearRadius;
  double nearLever = 1, farLever = 0;
  if (!in.farIsStar && dNF > 0) {
    // The cone narrows with distance when the farther body is the larger. With radii 0.0017374 and
    // 0.6957 Gm, 149.2 Gm apart, L = 0.37 leaves about +0.0000164 Gm, a width of some 33 km, while
    // L = 0.38 gives about -0.00003 Gm: the tip lies before the spot.
    umbra = in.nearRadius - L * (in.farRadius - in.nearRadius) / dNF;
    // These levers carry a sideways shift of either body along the axis to the spot: one of the
    // nearer body is enlarged by (dNF + L) / dNF, one of the farther body scaled by L / dNF.
    nearLever = (dNF + L) / dNF;
    farLever = L / dNF;
  }
  // Dividing by the sine of the altitude stretches the widths on slanting ground. The floor at 1
  // degree keeps the stretch below about 57.3 times when the farther body stands on the horizon.
  const double obliquity = std::max(sinAlt, std::sin(1 / kDeg));
  // wMin keeps the sign of the umbra, so a negative width marks a spot beyond the tip of the cone;
  // the half widths use its magnitude.
  spot.wMin = 2 * umbra * kGmToKm;
  spot.hwMin = std::fabs(umbra) * kGmToKm;
  spot.hwMax = spot.hwMin / obliquity;
  // farSigma is an angle in radians for a star, turned into km by the distance L, but a length in
  // km for a body. The two shifts are combined as independent errors.
  const double farShift = in.farIsStar ? in.farSigma * L * kGmToKm : in.farSigma * farLever;
  const double nearShift = in.nearSigma * nearLever;
  spot.hwErr = std::sqrt(nearShift * nearShift + farShift * farShift) / obliquity;
  return spot;
}

// ---------------------------------------------------------------- path files

std::string MoonSunPathFileName(int counter) {
  // The double remainder also wraps negative counters into 0..999: -1 becomes 999 and 1000 becomes
  // 0.
  counter = ((counter % 1000) + 1000) % 1000;
  char buf[16];
  std::snprintf(buf, sizeof buf, "SunMo%03d.OCC", counter);
  return buf;
}

std::string PairPathFileName(const ReportContext& c, int first, int second, bool star) {
  auto bodyPart = [&](int b) {
    const BodyIdentity* id = Identity(c, b);
    std::string f = id ? NameFragment(id->name) : "";
    // A body without a usable name falls back to its number, such as "B7". The name depends on the
    // pair alone, so repeated events of one pair share a file.
    return f.empty() ? "B" + std::to_string(b) : f;
  };
  std::string second_;
  if (star) {
    int32_t number = 0;
    if (c.stars && second >= 0 && second < static_cast<int>(c.stars->catalogueNumber.size()))
      number = c.stars->catalogueNumber[second];
    second_ = number > 0 ? "S" + std::to_string(number) : "I" + std::to_string(second);
  } else {
    second_ = bodyPart(second);
  }
  return bodyPart(first) + "_" + second_ + ".OCC";
}

std::string PathHeaderLine(const std::string& summary, double deltaTSeconds) {
  return std::string(kPathColumnHeader) + " " + FitWidth(summary, 55) + FormatMask(" ######.#", deltaTSeconds);
}

std::string PathSampleLine(double ut, const Spot& s) {
  const timescale::CalendarParts cal = timescale::CalendarFromEpoch(ut + 0.5);
  return cal.dateText + " " + cal.timeText + FormatMask(" ####.####", s.longitude) +
         FormatMask(" ###.####", s.latitude) + FormatMask(" ###.#", s.azimuth) +
         FormatMask(" ##.#", s.altitude) + FormatMask(" #####.#", s.wMin) + FormatMask(" #####.#", s.hwMin) +
         FormatMask(" #####.#", s.hwMax) + FormatMask(" #####.#", s.hwErr);
}

namespace {
// Body `body` seen from body `centre` (plus the site offset, Gm, when one is
// given) at a TT epoch, interpolated in the step snapshot; the body retarded
// by the light time (two passes) when lightTime is on. False (and rel zero)
// when either body is not in the snapshot or the step is empty.
bool RelativeAt(const StepSnapshot& s, int centre, int body, double tt, bool lightTime, double lightSpeed,
                const std::function<void(double tt, double p[3])>* siteOffset, double rel[3]) {
  rel[0] = rel[1] = rel[2] = 0;
  if (!InSnapshot(s, body) || !InSnapshot(s, centre) || s.step == 0) return false;
  const double h = s.step;
  // The fraction is not limited to 0..1, so an epoch outside the step is answered by
  // extrapolation.
  const double x = (tt - (s.stepEnd - h)) / h;
  double o[3], b[3];
  StateAt(s, centre, x, o, nullptr, nullptr);
  if (siteOffset && *siteOffset) {
    double site[3];
    (*siteOffset)(tt, site);
    for (int k = 0; k < 3; ++k) o[k] += site[k];
  }
  StateAt(s, body, x, b, nullptr, nullptr);
  if (lightTime && lightSpeed > 0) {
    // The first pass takes the light time from the unretarded distance, the second from the
    // retarded one. The observer stays at tt. At 149.6 Gm and 25902 Gm per day the light time is
    // about 0.00578 days, or 0.00289 of a 2-day step.
    for (int pass = 0; pass < 2; ++pass) {
      const double g[3] = {b[0] - o[0], b[1] - o[1], b[2] - o[2]};
      StateAt(s, body, x - Norm(g) / lightSpeed / h, b, nullptr, nullptr);
    }
  }
  for (int k = 0; k < 3; ++k) rel[k] = b[k] - o[k];
  return true;
}
}  // namespace

GeocentricPosition SnapshotPositions(const StepSnapshot& snapshot, int earthIndex, bool lightTime,
                                     double lightSpeed) {
  // The returned function keeps only a pointer, so the snapshot must outlive it, and a later call
  // reads whatever the snapshot holds by then. A body that cannot be placed yields a zero vector.
  const StepSnapshot* s = &snapshot;
  return [s, earthIndex, lightTime, lightSpeed](int body, double tt, double p[3]) {
    RelativeAt(*s, earthIndex, body, tt, lightTime, lightSpeed, nullptr, p);
  };
}

// ---------------------------------------------------------------- path tracing

namespace {

// Rate of the geocentric separation vector of the pair (degrees per second)
// at the event, from the directions 60 s either side.
double GeocentricAngularSpeed(const PathInputs& in, const EclipseEvent& ev) {
  double u[2][3], w[2][3];
  for (int side = 0; side < 2; ++side) {
    const double t = ev.time + (side ? 60.0 : -60.0) / 86400;
    in.position(ev.first, t, u[side]);
    if (ev.star) {
      std::copy(ev.starDirection, ev.starDirection + 3, w[side]);
    } else {
      in.position(ev.second, t, w[side]);
    }
    // A missing position arrives as a zero vector; the speed of 0 returned for it makes TracePath
    // stop before sampling.
    if (!Normalize(u[side]) || !Normalize(w[side])) return 0;
  }
  double d[3];
  // The change of the difference between the two unit vectors over 120 s is, for such a small
  // motion, the relative angle in radians.
  for (int k = 0; k < 3; ++k) d[k] = (u[1][k] - w[1][k]) - (u[0][k] - w[0][k]);
  return Norm(d) / 120 * kDeg;
}

}  // namespace

PathResult TracePath(const PathInputs& in, const EclipseEvent& ev, PathFileState& state) {
  PathResult result;
  if (!in.report || !in.report->settings || !in.position) return result;
  const ReportContext& c = *in.report;
  const SearchSettings& s = *c.settings;
  const double tt = ev.time;

  // The two bodies at the event: which is nearer.
  double p1[3], p2[3];
  in.position(ev.first, tt, p1);
  if (ev.star) {
    std::copy(ev.starDirection, ev.starDirection + 3, p2);
  } else {
    in.position(ev.second, tt, p2);
  }
  const double d1 = Norm(p1), d2 = ev.star ? 0 : Norm(p2);
  if (!(d1 > 0) || (!ev.star && !(d2 > 0))) return result;
  // A star counts as farther without a comparison; its d2 is a placeholder of 0 that must not
  // reach the distance test.
  const bool firstNearer = ev.star || d1 <= d2;
  const int nearBody = firstNearer ? ev.first : ev.second;
  const int farBody = firstNearer ? ev.second : ev.first;
  const double dn = firstNearer ? d1 : d2, df = firstNearer ? d2 : d1;

  double earthRadius = Radius(c, c.earthIndex);
  if (!(earthRadius > 0)) earthRadius = kEarthEquatorialRadius;
  // This is the Earth's radius as an angle in degrees in the geometry of the pair, R (1/dn -
  // 1/df). For distances of 0.3844 and 149.6 Gm and R = 0.006378 Gm it is about 0.948 degrees; the
  // axis can meet the Earth only while the separation is smaller.
  const double projected = ev.star ? kDeg * earthRadius / dn : kDeg * earthRadius * std::fabs(df - dn) / (df * dn);
  // A topocentric event's separation and speed are those seen from the
  // site (for the Moon up to a degree off the geocentric ones): the path is
  // then sampled over the widest crossing (Dm taken 0) at the geocentric
  // angular speed, and FindSpot decides where the axis meets the Earth.
  const double dm = c.topocentric ? 0 : ev.separation;
  const double excess = projected * projected - dm * dm;
  if (!(excess > 0)) return result;
  // This flag rests on the angular estimate alone. Whether a sampled axis really met the ellipsoid
  // and passed the site tests is shown by result.kept.
  result.axisHitsEarth = true;
  const double omega = c.topocentric ? GeocentricAngularSpeed(in, ev) : std::fabs(ev.angularSpeed);
  if (!(omega > 0) || !std::isfinite(omega)) return result;

  // Sampling.
  const double halfCrossing = std::sqrt(excess) / (86400 * omega);  // days
  // The full crossing in minutes is twice the half crossing times 1440. With the 0.948 degrees
  // above, a separation of 0.5 and a speed of 0.00014 degrees per second it is about 192 minutes.
  const double crossing = 2880 * halfCrossing;                      // minutes
  const double base = c.topocentric ? 400 : 100;
  static const int kFirst[] = {1, 2, 3, 4, 6, 12, 15, 30, 60};
  double k = 0, q = 0;
  // Looks for the coarsest interval q / k minutes that still gives at least base samples over the
  // crossing. 192 minutes with base 100 gives k = 1, q = 1, a sample each minute; 30 minutes gives
  // 0 for k = 1 to 3 and then k = 4, q = 1, or 15 seconds. A q of 0 after the loop means that the
  // crossing is too short.
  for (int n = 0; n < 40 && q == 0; ++n) {
    k = n < 9 ? kFirst[n] : 2 * (k - 1);
    q = std::floor(crossing * k / base);
  }
  if (q == 0 || !std::isfinite(q)) return result;
  const double interval = q / k / 1440;  // days
  // The count covers a whole crossing plus about one interval on either side of the event, twice
  // what the half crossing needs, so that rounding first down to the grid loses no sample.
  const long count = std::lround(crossing * k / q + 1);
  result.intervalMinutes = q / k;

  const double deltaT = DeltaTAt(in.deltaTDays, tt);
  const double utEvent = tt - deltaT;
  // Samples fall on whole multiples of the interval, which gives round times in the file whatever
  // the exact moment of the event.
  const double first = std::floor(utEvent / interval) * interval;
  const bool moonSun = s.eclipseMode || (!ev.star && ((ev.first == c.moonIndex && ev.second == in.sunIndex) ||
                                                     (ev.second == c.moonIndex && ev.first == in.sunIndex)));
  const bool moonSearch = s.moonMode || ev.first == c.moonIndex || (!ev.star && ev.second == c.moonIndex);
  // The darkness test applies to events seen from a site, except in satellite mode and for the
  // Moon with another body; occultations of stars by the Moon are still subject to it.
  const bool sunRule = c.topocentric && !in.satelliteMode && !(moonSearch && !ev.star);

  // The Sun's right ascension and declination at the event, for the Sun rule.
  double sunRa = 0, sunDec = 0;
  if (sunRule) {
    double sun[3];
    in.position(in.sunIndex, tt, sun);
    sunRa = std::atan2(sun[1], sun[0]);
    sunDec = std::atan2(sun[2], std::hypot(sun[0], sun[1]));
  }

  SpotInput spot;
  spot.farIsStar = ev.star;
  spot.nearRadius = Radius(c, nearBody);
  spot.farRadius = ev.star ? 0 : Radius(c, farBody);
  spot.nearSigma = SigmaKm(c, nearBody, tt);
  spot.farSigma = ev.star ? StarErrorRadians(c, ev.second) : SigmaKm(c, farBody, tt);
  spot.equationOfEquinoxes = in.equationOfEquinoxes;
  spot.deltaT = deltaT;  // the event's; the samples lie minutes apart

  std::string path;
  try {
    for (long m = -count; m <= count; ++m) {
      const double ut = first + m * interval;
      const double sampleTT = ut + deltaT;
      ++result.samples;
      double a[3], b[3];
      in.position(nearBody, sampleTT, a);
      if (ev.star) {
        std::copy(ev.starDirection, ev.starDirection + 3, b);
      } else {
        in.position(farBody, sampleTT, b);
      }
      std::copy(a, a + 3, spot.nearer);
      std::copy(b, b + 3, spot.farther);
      spot.ut = ut;
      const Spot hit = FindSpot(spot);
      if (!hit.hit) continue;
      if (c.topocentric) {
        const double siteLat = c.siteLatitude * kDeg, siteLon = c.siteLongitude * kDeg;
        if (std::fabs(hit.latitude - siteLat) > s.geoWindow) continue;
        // Longitude differences are shortened by the cosine of the site latitude, which is in
        // radians here: at 60 degrees, 4 degrees of longitude count as 2. The reduction keeps
        // sites on either side of the 180-degree meridian close together.
        if (std::fabs(ReduceSigned180(hit.longitude - siteLon)) * std::cos(c.siteLatitude) > s.geoWindow) continue;
        if (sunRule) {
          // The local hour angle of the Sun: sidereal time plus the longitude of the spot less the
          // Sun's right ascension, in radians.
          const double ha =
              frame::GreenwichApparentSiderealTime(ut, in.equationOfEquinoxes, deltaT) + hit.longitude / kDeg - sunRa;
          const double phi = hit.latitude / kDeg;
          const double sinAlt =
              std::sin(phi) * std::sin(sunDec) + std::cos(phi) * std::cos(sunDec) * std::cos(ha);
          // The Sun must be at least about 5.7 degrees below the horizon at the spot, the angle
          // whose sine is 0.1.
          if (sinAlt > -0.1) continue;
        }
        result.selectedOccultation = true;
      }
      // The file name is chosen and the header written only at the first kept sample, so an event
      // without one leaves no file and uses up no counter value.
      if (path.empty()) {
        if (moonSun) {
          path = MoonSunPathFileName(state.counter);
          state.counter = (state.counter + 1) % 1000;
        } else {
          path = PairPathFileName(c, ev.first, ev.second, ev.star);
        }
        result.fileName = path;
        state.files.insert(path);
        AppendReportLine(ReportPath(c.dir, path), PathHeaderLine(ev.summary, deltaT * 86400));
      }
      AppendReportLine(ReportPath(c.dir, path), PathSampleLine(ut, hit));
      state.written = true;
      ++result.kept;
    }
    // This comes after the loop so that the event is listed once, however many samples lay within
    // the site's window.
    if (result.selectedOccultation && !ev.eventLine.empty()) AppendReportLine(ReportPath(c.dir, kSelOccFile), ev.eventLine);
  } catch (const RunError& err) {
    // A write error ends this path but not the run: it is shown on the console, if there is one,
    // and the result keeps what was counted so far. An error while waiting for the key is dropped
    // as well.
    if (in.console) {
      in.console->PrintAt(24, 1, TrapText(err.number(), "FindSpot") + "  " + PlainReason(err), 12, 1);
      try {
        in.console->WaitKey();
      } catch (...) {
      }
    }
  }
  return result;
}

bool WantsPath(const ReportContext& c, const AngularEvent& written) {
  if (!c.settings || c.centreIndex != c.earthIndex) return false;
  if (c.settings->customDirection || c.settings->longitudeMode) return false;
  bool eclipse = false;
  // The line itself is discarded; AngleLine is called for its eclipse mark, so that the path
  // decision agrees with what the report line says.
  AngleLine(c, written, &eclipse);
  return eclipse;
}

EclipseEvent EclipseEventFrom(const AngularFound& found, bool star, const std::string& line,
                              const std::string& summary, const std::vector<double>* starX,
                              const std::vector<double>* starY, const std::vector<double>* starZ) {
  EclipseEvent e;
  // Takes back the half day that recorded events carry for the calendar, because TracePath needs
  // the plain TT epoch for its positions.
  e.time = found.event.time - 0.5;
  e.separation = found.event.separation;
  e.angularSpeed = found.event.angularSpeed;
  e.first = found.first;
  e.second = found.second;
  e.star = star;
  e.eventLine = line;
  e.summary = summary;
  // A negative index must not be cast directly, as it would become a huge unsigned value. When the
  // star arrays are absent or too short, starDirection keeps its default.
  const size_t j = static_cast<size_t>(std::max(found.second, 0));
  if (star && starX && starY && starZ && j < starX->size() && j < starY->size() && j < starZ->size()) {
    e.starDirection[0] = (*starX)[j];
    e.starDirection[1] = (*starY)[j];
    e.starDirection[2] = (*starZ)[j];
  }
  return e;
}

std::string PathFilesNote(const PathFileState& state, const std::string& dir) {
  const size_t n = state.files.size();
  if (n == 0) return "";
  std::error_code ec;
  // The error-code form of absolute does not throw for a directory that cannot be resolved.
  // Normalizing "." leaves a trailing slash, which is cut off below unless the path is the root
  // itself.
  const std::string where = std::filesystem::absolute(dir.empty() ? "." : dir, ec).lexically_normal().string();
  std::string names = *state.files.begin();
  if (n == 2) names += ", " + *state.files.rbegin();
  else if (n > 2) names += " ... " + *state.files.rbegin();
  return std::to_string(n) + (n == 1 ? " path file was" : " path files were") + " written to " +
         (where.size() > 1 && where.back() == '/' ? where.substr(0, where.size() - 1) : where) + ": " + names;
}

// ---------------------------------------------------------------- the viewer

std::vector<std::string> PathViewerCommand(const std::string& dir, const std::string& png) {
  std::string program = "travo-paths";
  const std::string self = platform::ExecutablePath();
  if (!self.empty()) {
    // Without a slash find_last_of returns npos, and adding 1 wraps it to 0, so that the prefix is
    // empty and the plain name is tested.
    const std::string beside = self.substr(0, self.find_last_of('/') + 1) + "travo-paths";
    if (platform::FileExists(beside)) program = beside;
  }
  std::vector<std::string> argv = {program};
  if (!png.empty()) argv.insert(argv.end(), {"--png", png});
  for (const std::string& name : platform::ListFiles(dir.empty() ? "." : dir, "*.OCC")) {
    // A file name starting with "-" must not read as an option.
    std::string arg = dir.empty() ? name : ReportPath(dir, name);
    if (!arg.empty() && arg[0] == '-') arg = "./" + arg;
    argv.push_back(arg);
  }
  return argv;
}

int RunPathViewer(const std::string& dir, platform::Console* console, const std::string& png) {
  const std::vector<std::string> argv = PathViewerCommand(dir, png);
  // The program and one file make 2 arguments, and "--png" with its value makes 4; fewer means
  // that there is no path file to show.
  if (argv.size() < (png.empty() ? 2u : 4u)) return -1;
  return platform::RunProgram(argv, console);
}

// ---------------------------------------------------------------- multiple conjunctions

void MultipleConjunctionMemory::Reset(int bodyCount) {
  // The memory is bounded: 100 bodies give room for 8992 groups. next is the slot to overwrite
  // once it is full.
  capacity = static_cast<size_t>(std::max(bodyCount, 0)) * 8 + 8192;
  hours.clear();
  members.clear();
  next = 0;
}

bool MultipleConjunctionMemory::Seen(double h, const std::vector<int>& group) const {
  for (size_t n = 0; n < hours.size(); ++n)
    if (std::fabs(hours[n] - h) < 1 && members[n] == group) return true;
  return false;
}

void MultipleConjunctionMemory::Remember(double h, const std::vector<int>& group) {
  if (capacity == 0) capacity = 8192;
  if (hours.size() < capacity) {
    hours.push_back(h);
    members.push_back(group);
  } else {
    // When full, the two parallel lists act as a ring: the oldest entry is replaced, and next
    // moves on with wraparound.
    hours[next] = h;
    members[next] = group;
    next = (next + 1) % capacity;
  }
}

DirectionAt SnapshotDirections(const StepSnapshot& snapshot, int centre, bool lightTime, double lightSpeed,
                               std::function<void(double tt, double p[3])> siteOffset) {
  // As with SnapshotPositions, the snapshot has to outlive the returned function, while siteOffset
  // is copied into it. A direction that cannot be found stays the zero vector, which
  // CollectMultipleConjunction tests for.
  const StepSnapshot* s = &snapshot;
  return [s, centre, lightTime, lightSpeed, siteOffset](int body, double tt, double u[3]) {
    if (RelativeAt(*s, centre, body, tt, lightTime, lightSpeed, &siteOffset, u)) Normalize(u);
  };
}

namespace {

// A member of a group: a body, or (star searches) the star.
struct Member {
  int number;
  bool star;
};

struct GroupShape {
  double maxSine = 0;   // largest pairwise separation, sine
  double maxDeg = 0;
  double meanDeg = 0;
};

GroupShape Shape(const std::vector<std::array<double, 3>>& u) {
  GroupShape g;
  int pairs = 0;
  double sum = 0;
  for (size_t a = 0; a < u.size(); ++a)
    for (size_t b = a + 1; b < u.size(); ++b) {
      const double sn = SineBetween(u[a].data(), u[b].data());
      // atan2 of sine and cosine stays accurate for tiny separations and also tells angles beyond
      // 90 degrees apart, which the sine alone cannot.
      const double deg = std::atan2(sn, Dot(u[a].data(), u[b].data())) * kDeg;
      g.maxSine = std::max(g.maxSine, sn);
      g.maxDeg = std::max(g.maxDeg, deg);
      sum += deg;
      ++pairs;
    }
  g.meanDeg = pairs ? sum / pairs : 0;
  return g;
}

}  // namespace

LeastSpread FindLeastSpread(const std::function<void(int member, double tt, double u[3])>& direction,
                            int count, double tt, double step) {
  auto shapeAt = [&](double t) {
    std::vector<std::array<double, 3>> u(static_cast<size_t>(std::max(count, 0)));
    for (int n = 0; n < count; ++n) direction(n, t, u[n].data());
    return Shape(u);
  };
  // The largest separation in degrees (not its sine, which turns over at 90).
  auto spread = [&](double t) { return shapeAt(t).maxDeg; };
  // The window reaches 1.5 steps to either side, and its 25 samples lie an eighth of a step apart:
  // for a 2-day step, 3 days each way and 0.25 days between samples. A zero or non-finite step
  // falls back to 1.5 days each way.
  double half = 1.5 * std::fabs(step);
  if (!(half > 0) || !std::isfinite(half)) half = 1.5;
  constexpr int kSamples = 25;
  const double lo = tt - half, spacing = 2 * half / (kSamples - 1);
  int bestIndex = 0;
  double bestValue = 1e300;
  for (int n = 0; n < kSamples; ++n) {
    const double v = spread(lo + n * spacing);
    // A spread that is not a number fails this comparison; if they are all so, bestIndex stays 0
    // and the result counts as not settled.
    if (v < bestValue) bestValue = v, bestIndex = n;
  }
  // Golden section between the neighbours of the best sample: the spread,
  // the largest of smooth separations, has one minimum there.
  double a = lo + std::max(bestIndex - 1, 0) * spacing;
  double b = lo + std::min(bestIndex + 1, kSamples - 1) * spacing;
  // With this ratio one inner point of the old bracket becomes an inner point of the new one, so
  // each pass needs one new spread. A bracket of 0.5 days shrinks below 1e-6 days, about 0.09 s,
  // in some 28 passes.
  const double g = (std::sqrt(5.0) - 1) / 2;
  double c = b - g * (b - a), d = a + g * (b - a);
  double fc = spread(c), fd = spread(d);
  while (b - a > 1e-6) {
    if (fc < fd) {
      b = d, d = c, fd = fc;
      c = b - g * (b - a);
      fc = spread(c);
    } else {
      a = c, c = d, fc = fd;
      d = a + g * (b - a);
      fd = spread(d);
    }
  }
  LeastSpread r;
  r.time = 0.5 * (a + b);
  const GroupShape shape = shapeAt(r.time);
  r.maxSine = shape.maxSine;
  r.maxDeg = shape.maxDeg;
  r.meanDeg = shape.meanDeg;
  // A best sample at either end of the window means that the spread may go on falling outside it,
  // so the time found need not be a true minimum.
  r.settled = bestIndex > 0 && bestIndex < kSamples - 1;
  return r;
}

int CollectMultipleConjunction(const MultipleInputs& in, int i, int j, double tt,
                               MultipleConjunctionMemory& memory) {
  if (!in.report || !in.report->settings || !in.direction) return 0;
  const ReportContext& c = *in.report;
  const SearchSettings& s = *c.settings;
  // In a star search j is a star index and not a body number, which changes how it is looked up,
  // excluded and keyed below.
  const bool star = s.starAngleLimit != 0;
  if (star && !in.starDirection) return 0;

  auto directionOf = [&](const Member& m, double t, double u[3]) {
    if (m.star) in.starDirection(m.number, u); else in.direction(m.number, t, u);
  };
  const Member mi{i, false}, mj{j, star};
  double a[3], b[3];
  directionOf(mi, tt, a);
  directionOf(mj, tt, b);
  const double sinTheta = std::sin(in.thetaPrime);
  const double factor = sinTheta <= 0.5 ? 1.5 : 1.28;
  // This first filter is looser than the limit tested in record, because a body too far off at tt
  // may close in at the time of least spread. For a limit of 5 degrees join is 1.5 * 0.0872 + 0.01
  // = 0.1407, about 8.1 degrees.
  const double join = factor * sinTheta + 0.01;

  std::vector<int> extra;
  for (int k = 0; k <= in.bodyCount; ++k) {
    // Leaves out the pair itself and the observer's centre. In a star search a body whose number
    // happens to equal the star index j stays eligible.
    if (k == i || (!star && k == j) || k == c.centreIndex) continue;
    if (in.hidden && k < static_cast<int>(in.hidden->size()) && (*in.hidden)[k]) continue;
    if (in.flags && (k >= static_cast<int>(in.flags->inCandidate.size()) || !in.flags->inCandidate[k])) continue;
    double u[3];
    in.direction(k, tt, u);
    if (!Finite3(u) || Norm(u) == 0) continue;
    // The sine is small near 180 degrees as well as near 0, so the positive dot product is needed
    // to reject bodies on the opposite side of the sky.
    if (SineBetween(u, a) < join && SineBetween(u, b) < join && Dot(u, a) > 0) extra.push_back(k);
  }
  const int m = static_cast<int>(extra.size());
  // At least one body beyond the pair is required, whatever the setting, so a recorded group has
  // three or more members.
  const int least = std::max(s.multipleMinimum, 1);
  if (m < least) return 0;

  int written = 0, tried = 0;
  auto record = [&](const std::vector<Member>& members) {
    const LeastSpread best = FindLeastSpread(
        [&](int n, double t, double u[3]) { directionOf(members[n], t, u); },
        static_cast<int>(members.size()), tt, in.step);
    // The limit is applied at the time of least spread and not at the conjunction of the pair,
    // since the other members may be closest together at another moment.
    if (!(best.maxSine < sinTheta)) return;
    const double t = best.time;
    std::vector<int> key;
    // Stars are stored as negative numbers, star 0 as -1 and star 5 as -6, so that they cannot be
    // confused with body numbers. Sorting gives the same key when the group is reached from
    // another of its pairs.
    for (const Member& mb : members) key.push_back(mb.star ? -1 - mb.number : mb.number);
    std::sort(key.begin(), key.end());
    // A least spread on the bracket's edge lies outside it: that grouping is
    // found from a conjunction nearer to it (or is no event of this search).
    if (!best.settled) return;
    if (memory.Seen(t * 24, key)) return;

    // Times are shown in UT for a site and in TT otherwise; the search and the memory stay in TT.
    const double shown = c.topocentric ? t - DeltaTAt(in.deltaTDays, t) : t;
    const timescale::CalendarParts cal =
        timescale::CalendarFromEpoch(shown + 0.5, 0, timescale::TimeUnit::kMinute);
    std::string line = cal.dateText + " " + cal.timeText + FormatMask(" #########.##", shown) +
                       FormatMask("  ##.###  ", best.meanDeg) + FormatMask("##.###  ", best.maxDeg);
    // Smallest elongation from the Sun, its side, and the two faintest magnitudes.
    double sun[3];
    in.direction(in.sunIndex, t, sun);
    double elongation = 1e9, side = 1;
    std::vector<double> mags;
    for (const Member& mb : members) {
      double u[3];
      directionOf(mb, t, u);
      if (!mb.star && mb.number == in.sunIndex) {
        // With the Sun in the group the elongation is 0, and no later member can undercut it.
        elongation = 0, side = 1;
      } else {
        const double e = std::atan2(SineBetween(u, sun), Dot(u, sun)) * kDeg;
        if (e < elongation) {
          elongation = e;
          // East of the Sun when the body's right ascension is larger.
          side = ReduceSigned180((std::atan2(u[1], u[0]) - std::atan2(sun[1], sun[0])) * kDeg) >= 0 ? 1 : -1;
        }
      }
      if (!mb.star && in.magnitude) {
        const double mg = in.magnitude(mb.number, t);
        if (mg > -99.95) mags.push_back(mg);
      }
    }
    std::sort(mags.begin(), mags.end());
    line += FormatMask("####", std::min(elongation, 180.0)) + "  " + (side >= 0 ? "+" : "-") + " ";
    // After the ascending sort the last entry is the faintest, as larger magnitudes are fainter.
    // Missing values are replaced by five blanks so that the columns keep their places.
    line += (mags.size() >= 2 ? FormatMask("###.#", mags[mags.size() - 2]) : std::string(5, ' ')) + " ";
    line += (mags.empty() ? std::string(5, ' ') : FormatMask("###.#", mags.back())) + " ";
    for (const Member& mb : members) {
      const BodyIdentity* id = mb.star ? nullptr : Identity(c, mb.number);
      line += " " + FitWidth(mb.star ? StarName(c, mb.number) : (id ? id->name : ""), 9);
    }
    line += " ";
    try {
      AppendReportLine(ReportPath(c.dir, kMultipleFile), line);
    } catch (const RunError&) {
      return;
    }
    // The group is remembered only after its line was written, so a failed write leaves it free to
    // be tried again from another pair.
    memory.Remember(t * 24, key);
    ++written;
  };

  // Every combination of `least`..m extra members (the whole group when m = least).
  for (int size = least; size <= m && tried < kMaxCombinations; ++size) {
    std::vector<int> pick(size);
    for (int n = 0; n < size; ++n) pick[n] = n;
    while (tried < kMaxCombinations) {
      std::vector<Member> members = {mi, mj};
      for (int n : pick) members.push_back({extra[n], false});
      record(members);
      ++tried;
      // Steps to the next combination in ascending order: find the last position not yet at its
      // highest value, raise it and set those after it to follow on. With m = 4 and size 2 the
      // sequence is 01, 02, 03, 12, 13, 23; after 03 the first index rises to 1 and the second
      // restarts at 2.
      int pos = size - 1;
      while (pos >= 0 && pick[pos] == m - size + pos) --pos;
      if (pos < 0) break;
      ++pick[pos];
      for (int n = pos + 1; n < size; ++n) pick[n] = pick[n - 1] + 1;
    }
  }
  return written;
}

}  // namespace travo::search
