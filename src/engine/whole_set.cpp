/*
 * Sums barycentre, angular momentum and energy over body 0 and the major bodies, and formats them
 * as one log record. The sums get their bodies through Absolute, so that the Moon enters in the
 * same frame as the others. Stored velocities are per step, so momentum and energy divide by
 * stepSize, which must not be 0. The bodies are read and left unchanged; the finished text goes to
 * the sink in e.logs.
 */
#include "engine/whole_set.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace travo::engine {

namespace {

// Absolute position and stepVelocity of body i (the Moon made absolute).
void Absolute(const BodySet& b, int i, Real p[3], Real v[3]) {
  p[0] = b.x[i];
  p[1] = b.y[i];
  p[2] = b.z[i];
  v[0] = b.vx[i];
  v[1] = b.vy[i];
  v[2] = b.vz[i];
  // The Moon's row is relative to the Earth's. The last test keeps a body that is both from being
  // added to itself, and a moonIndex past bodyCount matches nothing in the set.
  if (i == b.moonIndex && i <= b.bodyCount && b.earthIndex != i) {
    const int e = b.earthIndex;
    p[0] += b.x[e];
    p[1] += b.y[e];
    p[2] += b.z[e];
    v[0] += b.vx[e];
    v[1] += b.vy[e];
    v[2] += b.vz[e];
  }
}

// Inclusive upper index for the loops below; a set with fewer bodies than majorCount ends at
// bodyCount.
int LastMajor(const BodySet& b) { return std::min(b.majorCount, b.bodyCount); }

}  // namespace

std::array<double, 3> MajorBarycentre(const BodySet& b) {
  Real sm = 0, s[3] = {0, 0, 0};
  for (int i = 0; i <= LastMajor(b); ++i) {
    Real p[3], v[3];
    Absolute(b, i, p, v);
    sm += b.mass[i];
    for (int k = 0; k < 3; ++k) s[k] += b.mass[i] * p[k];
  }
  // With every mass 0 the sums are 0 as well, so dividing by 1 gives the origin instead of NaN.
  if (sm == 0) sm = 1;
  return {static_cast<double>(s[0] / sm), static_cast<double>(s[1] / sm),
          static_cast<double>(s[2] / sm)};
}

AngularMomentum MajorAngularMomentum(const BodySet& b, const StepState& s) {
  Real l[3] = {0, 0, 0};
  for (int i = 0; i <= LastMajor(b); ++i) {
    Real p[3], v[3];
    Absolute(b, i, p, v);
    for (auto& c : v) c /= s.stepSize;
    const Real m = b.mass[i];
    l[0] += m * (p[1] * v[2] - p[2] * v[1]);
    l[1] += m * (p[2] * v[0] - p[0] * v[2]);
    l[2] += m * (p[0] * v[1] - p[1] * v[0]);
  }
  AngularMomentum out;
  const Real len = sqrtl(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
  // The direction factor enters the length alone: with direction -1 the length turns negative
  // while the unit vector stays that of the sum.
  out.length = static_cast<double>(len * s.direction);
  if (len > 0)
    for (int k = 0; k < 3; ++k) out.unit[k] = static_cast<double>(l[k] / len);
  return out;
}

double MajorEnergy(const Engine& e) {
  const BodySet& b = *e.bodies;
  const StepState& s = *e.step;
  const Real G = e.constants->G;
  const bool fullModel = e.options->fullModel;
  const int last = LastMajor(b);
  Real kinetic = 0, potential = 0;
  for (int i = 0; i <= last; ++i) {
    Real p[3], v[3];
    Absolute(b, i, p, v);
    const Real v2 = (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) / (s.stepSize * s.stepSize);
    kinetic += b.mass[i] * v2 / 2;
    // Starting at i + 1 counts each pair once and makes body 0 the i of all its pairs, so the mass
    // factor below needs testing on that side only.
    for (int j = i + 1; j <= last; ++j) {
      Real q[3], w[3];
      Absolute(b, j, q, w);
      const Real dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
      const Real r = sqrtl(dx * dx + dy * dy + dz * dz);
      // A fresh copy for each partner, as the factor depends on j and must not build up from pair
      // to pair.
      Real mi = b.mass[i];
      if (i == 0 && fullModel)
        mi *= 1 + static_cast<Real>(e.model.massLossTerm) +
              static_cast<Real>(b.solarTermCorrection[j]);
      potential += mi * b.mass[j] / r;
    }
  }
  return static_cast<double>(kinetic - G * potential);
}

std::string EnergyMomentumLine(const Engine& e, double t) {
  const auto bc = MajorBarycentre(*e.bodies);
  const double dist = std::sqrt(bc[0] * bc[0] + bc[1] * bc[1] + bc[2] * bc[2]);
  const AngularMomentum l = MajorAngularMomentum(*e.bodies, *e.step);
  char buf[256];
  // The minimum widths and gaps come to 117 characters; snprintf cuts a longer line to fit buf.
  std::snprintf(buf, sizeof buf, "%15.2f %11.4E  %19.12E  %19.12E %15.12f %15.12f %15.12f", t, dist,
                MajorEnergy(e), l.length, l.unit[0], l.unit[1], l.unit[2]);
  return buf;
}

void StartEnergyMomentumLog(const Engine& e) {
  e.logs.Start(RunLog::kEnergyMomentum, kEnergyMomentumHeader);
}

void AppendEnergyMomentum(const Engine& e, double t) {
  // No sink: the line is not even computed.
  if (e.logs.append) e.logs.append(RunLog::kEnergyMomentum, EnergyMomentumLine(e, t));
}

}  // namespace travo::engine
