// Helpers the pair searches' follow-up work shares (impacts, ground paths,
// multiple conjunctions): small vector maths, the Hermite state of a body
// within a step snapshot, the light-time retarded relative position, and
// the body facts of a report. Internal to search/.
#pragma once
#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "catalog/stars.h"
#include "core/math_helpers.h"
#include "search/distance_detector.h"
#include "search/eclipse.h"

namespace travo::search::pair_geometry {


inline constexpr double kDeg = 180 / kPiD;
inline constexpr double kGmToKm = 1e6;

inline void Cross(const double a[3], const double b[3], double c[3]) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}
inline bool Normalize(double a[3]) {
  const double n = Norm(a);
  if (!(n > 0) || !std::isfinite(n)) return false;
  for (int k = 0; k < 3; ++k) a[k] /= n;
  return true;
}
inline bool Finite3(const double a[3]) {
  return std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]);
}
// Sine of the angle between two unit vectors.
inline double SineBetween(const double a[3], const double b[3]) {
  double c[3];
  Cross(a, b, c);
  return Norm(c);
}
inline double ReduceSigned180(double deg) {
  double r = std::fmod(deg, 360.0);
  if (r > 180) r -= 360;
  if (r <= -180) r += 360;
  return r;
}
inline double Reduce360(double deg) {
  double r = std::fmod(deg, 360.0);
  if (r < 0) r += 360;
  if (r >= 360) r -= 360;
  return r;
}

// Position and per-step velocity of a snapshot body at fraction x of the step.
inline void StateAt(const StepSnapshot& s, int b, double x, double p[3], double v[3], double* error) {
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
inline bool InSnapshot(const StepSnapshot& s, int b) {
  return b >= 0 && static_cast<size_t>(b) < s.start.x.size() && static_cast<size_t>(b) < s.end.x.size();
}


inline const BodyIdentity* Identity(const ReportContext& c, int i) {
  if (!c.bodies || i < 0 || i >= static_cast<int>(c.bodies->size())) return nullptr;
  return &(*c.bodies)[i];
}
inline double Radius(const ReportContext& c, int i) {
  const BodyIdentity* b = Identity(c, i);
  return b ? b->radius : 0;
}
// Position uncertainty (km) of body i at a TT epoch.
inline double SigmaKm(const ReportContext& c, int i, double tt) {
  const BodyIdentity* b = Identity(c, i);
  if (!b) return 0;
  return b->sigma0 + std::fabs(tt - b->uncertaintyEpoch) / 365.25 * b->sigmaPerYear;
}
// Direction error of a star, radians: 2^(c/10) milliarcseconds.
inline double StarErrorRadians(const ReportContext& c, int star) {
  if (!c.stars || star < 0 || star >= static_cast<int>(c.stars->errorCode.size())) return 0;
  return std::pow(2.0, c.stars->errorCode[star] / 10.0) / 3600000.0 / kDeg;
}
inline std::string StarName(const ReportContext& c, int star) {
  if (!c.stars || star < 1 || star >= static_cast<int>(c.stars->starCode.size())) return "";
  const int n = catalog::NameIndexOf(c.stars->starCode[star]);
  if (n < 0 || n >= static_cast<int>(c.stars->names.size())) return "";
  return c.stars->names[n];
}

// Up to 8 letters and digits of a name.
inline std::string NameFragment(const std::string& name) {
  std::string out;
  for (unsigned char ch : name) {
    if (std::isalnum(ch) && ch < 128) out += static_cast<char>(ch);
    if (out.size() == 8) break;
  }
  return out;
}

inline double DeltaTAt(const std::function<double(double)>& f, double tt) { return f ? f(tt) : 0; }


// Body `body` seen from body `centre` (plus the site offset, Gm, when one is
// given) at a TT epoch, interpolated in the step snapshot; the body retarded
// by the light time (two passes) when lightTime is on. False (and rel zero)
// when either body is not in the snapshot or the step is empty.
inline bool RelativeAt(const StepSnapshot& s, int centre, int body, double tt, bool lightTime, double lightSpeed,
                const std::function<void(double tt, double p[3])>* siteOffset, double rel[3]) {
  rel[0] = rel[1] = rel[2] = 0;
  if (!InSnapshot(s, body) || !InSnapshot(s, centre) || s.step == 0) return false;
  const double h = s.step;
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
    for (int pass = 0; pass < 2; ++pass) {
      const double g[3] = {b[0] - o[0], b[1] - o[1], b[2] - o[2]};
      StateAt(s, body, x - Norm(g) / lightSpeed / h, b, nullptr, nullptr);
    }
  }
  for (int k = 0; k < 3; ++k) rel[k] = b[k] - o[k];
  return true;
}

}  // namespace travo::search::pair_geometry
