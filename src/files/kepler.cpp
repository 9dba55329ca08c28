#include "files/kepler.h"

#include <cmath>

#include "core/math_helpers.h"
#include "frame/epoch_frame.h"
#include "frame/ecliptic_rotation.h"
#include "frame/precession_table.h"

namespace travo::files {

Real FullStateConstant(Real sunMass) { return kGaussK * sqrtl(sunMass / kSolarMass); }

namespace {

bool NearlyOutOfRounds(int rounds) { return kIterationLimit - rounds < 10; }

// The caller shows the warning (kTooManyIterationsText) on its own line.
void ReportTooMany(KeplerContext& ctx) { ctx.tooManyIterations = true; }

}  // namespace

KeplerSolution SolveKeplerElliptic(Real a, Real e, Real M, Real start) {
  // Whole turns are taken out so the absolute tolerance stays reachable.
  const Real reduced = remainderl(M, kTwoPi);
  const Real turns = M - reduced;
  Real E = start - turns;
  KeplerSolution s;
  int rounds = 0;
  while (true) {
    ++rounds;
    const Real e1 = E - (E - e * sinl(E) - reduced) / (1 - e * cosl(E));
    const Real e2 = reduced + e * sinl(e1);
    E = e2;
    if (fabsl(e2 - e1) < kSolverTolerance || rounds >= kIterationLimit) break;
  }
  s.rounds = rounds;
  s.tooMany = NearlyOutOfRounds(rounds);
  s.anomaly = E + turns;
  s.r = a * (1 - e * cosl(E));
  return s;
}

KeplerSolution SolveKeplerHyperbolic(Real a, Real e, Real M, Real start) {
  Real F = start;
  KeplerSolution s;
  int rounds = 0;
  while (true) {
    ++rounds;
    const Real step = (e * sinhl(F) - F - M) / (e * coshl(F) - 1);
    F -= step;
    if (fabsl(step) < kSolverTolerance || rounds >= kIterationLimit || !std::isfinite(F)) break;
  }
  s.rounds = rounds;
  // A start too far out overflows sinh: reported like a solve that did not converge.
  s.tooMany = NearlyOutOfRounds(rounds) || !std::isfinite(F);
  s.anomaly = F;
  s.r = -a * (e * coshl(F) - 1);
  return s;
}

KeplerSolution SolveBarker(Real q, Real M, Real start) {
  Real D = start;
  KeplerSolution s;
  int rounds = 0;
  while (true) {
    ++rounds;
    const Real step = (q * D + D * D * D / 6 - M) / (q + D * D / 2);
    D -= step;
    if (fabsl(step) < kSolverTolerance || rounds >= kIterationLimit || !std::isfinite(D)) break;
  }
  s.rounds = rounds;
  s.tooMany = NearlyOutOfRounds(rounds) || !std::isfinite(D);
  s.anomaly = D;
  s.r = q + D * D / 2;
  return s;
}

StateVector ElementsToState(OrbitalElements& el, KeplerContext& ctx) {
  const Real mu = 1 + el.m;
  if (fabsl(1 - el.e) < kParabolicBand) el.e = 1;
  if (el.e == 0) el.argPerihelion = 0;
  // A hyperbola's semi-major axis is negative; a positive one given with
  // e > 1 (a common sign convention in element lists) means the same orbit.
  if (el.e > kHyperbolicLimit && el.a > 0) el.a = -el.a;
  if (el.e != 1) {
    if (el.a != 0)
      el.q = el.a * (1 - el.e);
    else
      el.a = el.q / (1 - el.e);
  }
  const Real kp = ctx.centralConstant;
  const Real n = el.e != 1 ? kp / powl(fabsl(el.a), 1.5L) : kp * sqrtl(mu);
  const Real M = el.meanAnomaly != 0 ? el.meanAnomaly / kDegPerRad : n * (el.epoch - el.tp);

  Real x, y, vx, vy;
  KeplerSolution sol;
  if (el.e < kEllipticLimit) {
    sol = SolveKeplerElliptic(el.a, el.e, M, M);
    const Real E = sol.anomaly, r = sol.r;
    const Real b = el.a * sqrtl(1 - el.e * el.e);
    x = el.a * (cosl(E) - el.e);
    y = b * sinl(E);
    const Real t = sqrtl(mu / el.a) / r;
    vx = -el.a * t * sinl(E);
    vy = t * b * cosl(E);
  } else if (el.e <= kHyperbolicLimit) {
    sol = SolveBarker(el.q, M, M);
    const Real D = sol.anomaly, r = sol.r;
    const Real s2q = sqrtl(2 * el.q);
    x = el.q - D * D / 2;
    y = D * s2q;
    // dD/dt = sqrt(mu) / r in Gaussian time.
    vx = -D * sqrtl(mu) / r;
    vy = s2q * sqrtl(mu) / r;
  } else {
    // Far out on the hyperbola F ~ asinh(M / e); starting there keeps sinh finite.
    const Real start = fabsl(M) > 6 ? asinhl(M / el.e) : M;
    sol = SolveKeplerHyperbolic(el.a, el.e, M, start);
    const Real F = sol.anomaly, r = sol.r;
    const Real b = -el.a * sqrtl(el.e * el.e - 1);
    x = el.a * (coshl(F) - el.e);
    y = b * sinhl(F);
    const Real t = sqrtl(-mu / el.a) / r;
    vx = el.a * t * sinhl(F);
    vy = t * b * coshl(F);
  }
  if (sol.tooMany) ReportTooMany(ctx);

  const Real w = el.argPerihelion / kDegPerRad, o = el.node / kDegPerRad, inc = el.i / kDegPerRad;
  const Real cw = cosl(w), sw = sinl(w), co = cosl(o), so = sinl(o), ci = cosl(inc), si = sinl(inc);
  const Real P[3] = {cw * co - sw * so * ci, cw * so + sw * co * ci, sw * si};
  const Real Q[3] = {-sw * co - cw * so * ci, -sw * so + cw * co * ci, cw * si};
  Real px = x * P[0] + y * Q[0], py = x * P[1] + y * Q[1], pz = x * P[2] + y * Q[2];
  Real qx = vx * P[0] + vy * Q[0], qy = vx * P[1] + vy * Q[1], qz = vx * P[2] + vy * Q[2];

  if (el.ofDate) {
    // Ecliptic and equinox of date -> J2000 ecliptic: R3(theta), R1(-pi_A), R3(-Pi_A),
    // the inverse of the ecliptic part of the frame's rotation to date (mean, no nutation).
    static const frame::PrecessionTable kNoTable{};
    frame::EpochFrame f;
    frame::InitEpochFrame(f);
    frame::UpdateEpochRotation(el.equinoxEpoch, frame::NutationModel::kMean,
                               ctx.precession ? *ctx.precession : kNoTable, f);
    auto rotate = [&](Real& a, Real& b, Real& c) {
      // R3(theta): (x cos + y sin, y cos - x sin, z)
      Real a1 = a * f.cosTheta + b * f.sinTheta, b1 = b * f.cosTheta - a * f.sinTheta, c1 = c;
      // R1(-pi_A): (x, y cos - z sin, z cos + y sin)
      Real b2 = b1 * f.cosPiA - c1 * f.sinPiA, c2 = c1 * f.cosPiA + b1 * f.sinPiA;
      // R3(-Pi_A): (x cos - y sin, y cos + x sin, z)
      a = a1 * f.cosBigPiA - b2 * f.sinBigPiA;
      b = b2 * f.cosBigPiA + a1 * f.sinBigPiA;
      c = c2;
    };
    rotate(px, py, pz);
    rotate(qx, qy, qz);
  }

  const Real eps = kElementObliquityDeg / kDegPerRad, ce = cosl(eps), se = sinl(eps);
  const Real vScale = kp * ctx.AU / 0.0864L;
  frame::EclipticToEquator(ce, se, py, pz);
  frame::EclipticToEquator(ce, se, qy, qz);
  StateVector s;
  s.x = px * ctx.AU;
  s.y = py * ctx.AU;
  s.z = pz * ctx.AU;
  s.vx = qx * vScale;
  s.vy = qy * vScale;
  s.vz = qz * vScale;
  return s;
}

OsculatingElements StateToElements(ElementPlane plane, Real m, const StateVector& s,
                                   const KeplerContext& ctx, Real cosObliquity,
                                   Real sinObliquity) {
  Real c = 1, sn = 0;
  if (plane == ElementPlane::kEclipticJ2000) {
    const Real eps = kElementObliquityDeg / kDegPerRad;
    c = cosl(eps);
    sn = sinl(eps);
  } else if (plane == ElementPlane::kEclipticOfDate) {
    c = cosObliquity;
    sn = sinObliquity;
  }
  const Real kp = ctx.centralConstant;
  const Real vScale = 0.0864L / (kp * ctx.AU);
  Real ry = s.y, rz = s.z, vy = s.vy, vz = s.vz;
  frame::EquatorToEcliptic(c, sn, ry, rz);
  frame::EquatorToEcliptic(c, sn, vy, vz);
  const Real r[3] = {s.x / ctx.AU, ry / ctx.AU, rz / ctx.AU};
  const Real v[3] = {s.vx * vScale, vy * vScale, vz * vScale};
  const Real mu = 1 + m;

  const Real rr = sqrtl(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  const Real v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  const Real rv = r[0] * v[0] + r[1] * v[1] + r[2] * v[2];
  Real ev[3];
  for (int k = 0; k < 3; ++k) ev[k] = (v2 / mu - 1 / rr) * r[k] - (rv / mu) * v[k];
  OsculatingElements el;
  Real e = sqrtl(ev[0] * ev[0] + ev[1] * ev[1] + ev[2] * ev[2]);
  if (fabsl(1 - e) < kParabolicBand) e = 1;
  if (static_cast<float>(e) < 5e-10f) e = 0;
  el.e = e;

  const Real inva = 2 / rr - v2 / mu;
  el.a = inva != 0 ? 1 / inva : 9.99999999e99L;
  const Real h[3] = {r[1] * v[2] - r[2] * v[1], r[2] * v[0] - r[0] * v[2],
                     r[0] * v[1] - r[1] * v[0]};
  const Real h2 = h[0] * h[0] + h[1] * h[1] + h[2] * h[2];
  const Real hl = sqrtl(h2);
  el.q = h2 / mu / (1 + e);

  el.i = ClampedAcos(h[2] / hl) * kDegPerRad;
  // Node direction (-h_y, h_x). In the reference plane (either sense of
  // motion) the node is undefined: it is taken on the x axis.
  Real nx = -h[1], ny = h[0];
  Real nl = sqrtl(nx * nx + ny * ny);
  const bool planar = static_cast<float>(el.i) <= 9e-9f || nl <= 1e-15L * hl;
  if (planar) {
    if (static_cast<float>(el.i) <= 9e-9f) el.i = 0;
    nx = 1, ny = 0, nl = 1;
    el.node = 0;
  } else {
    Real node = ClampedAcos(nx / nl) * kDegPerRad;
    if (ny < 0) node = -node;
    el.node = ReduceDegrees(node);
  }
  // The sense of motion about the node: +1 prograde, -1 retrograde (planar case).
  const Real sense = h[2] < 0 ? -1 : 1;
  auto angleFromNode = [&](const Real* vec) {
    const Real len = sqrtl(vec[0] * vec[0] + vec[1] * vec[1] + vec[2] * vec[2]);
    Real ang = ClampedAcos((nx * vec[0] + ny * vec[1]) / (nl * len)) * kDegPerRad;
    // Which side of the node line, measured in the direction of motion.
    const Real side = planar ? sense * (vec[1] * nx - vec[0] * ny) : vec[2];
    if (side < 0) ang = -ang;
    return ReduceDegrees(ang);
  };
  el.argPerihelion = e == 0 ? 0 : angleFromNode(ev);

  if (e == 0) {
    // Circular: omega is 0, so the anomaly runs from the node.
    el.meanAnomaly = angleFromNode(r);
    el.n = sqrtl(mu / (el.a * el.a * el.a)) * kp * kDegPerRad;
  } else if (e < 1) {
    const Real cosE = (1 - rr / el.a) / e, sinE = rv / (e * sqrtl(mu * el.a));
    const Real E = Atan2(sinE, cosE);
    el.meanAnomaly = ReduceDegrees((E - e * sinl(E)) * kDegPerRad);
    el.n = sqrtl(mu / (el.a * el.a * el.a)) * kp * kDegPerRad;
  } else if (e > 1) {
    const Real F = asinhl(rv / (e * sqrtl(-mu * el.a)));
    el.meanAnomaly = (e * sinhl(F) - F) * kDegPerRad;
    el.n = sqrtl(mu / (-el.a * el.a * el.a)) * kp * kDegPerRad;
  } else {
    const Real D = rv / sqrtl(mu);
    el.meanAnomaly = (D * D * D / 6 + el.q * D) * kDegPerRad;
    el.n = sqrtl(mu) * kp * kDegPerRad;
  }
  // Perihelion time from the mean anomaly (the elliptic M is in [0, 360):
  // the last perihelion before the epoch).
  el.tpOffset = el.n != 0 ? -el.meanAnomaly / el.n : 0;
  return el;
}

}  // namespace travo::files
