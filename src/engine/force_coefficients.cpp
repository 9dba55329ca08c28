/*
 * Works out, for one epoch, the correction of the Sun's pull on each body and the tidal and figure
 * factors. RefreshEpochFrame first runs UpdateForceCoefficients, which converts days to millennia
 * for UpdateAtMillennia, and then updates the frame's rotation. The results go into
 * bodies.solarTermCorrection and force; the force model sees the new factors once LoadFrameTerms
 * has copied them.
 */
#include "engine/force_coefficients.h"

#include "core/data_set_kinds.h"

#include <algorithm>
#include <vector>

#include "core/real.h"
#include "engine/force_constants.h"

namespace travo::engine {

namespace {

// t in Julian millennia of TT from J2000.
void UpdateAtMillennia(Real t, int dataSetKind, int lastBody, engine::ForceCoefficients& force,
                       BodySet& bodies, SolarMassLoss solarMassLoss, Flag satelliteMode) {
  const Real tc = std::clamp(t, Real(-5), Real(1));
  std::vector<double>& value = bodies.solarTermCorrection;
  const std::vector<double>& base = bodies.solarTermCorrectionBase;
  // An empty vector gives -1 here, and then none of the loops over the slots runs.
  const int lastSlot = static_cast<int>(std::min(value.size(), base.size())) - 1;
  const int last = std::min(lastBody, lastSlot);
  const int lastMajor = std::min(bodies.majorCount, last);

  // Starting again from the base keeps repeated refreshes from piling up the secular terms.
  for (int i = 0; i <= last; ++i) value[i] = base[i];

  if (t > -6 && t < 2) {
    const Real compensation = kMassLossCompensation * tc;
    for (int i = 1; i <= lastMajor; ++i) {
      Real add;
      if (dataSetKind <= kDataSetDe421PlanetsOnly) {  // the DE421 kinds (and none loaded)
        add = compensation;
      } else if (static_cast<size_t>(i) < force.solarTermPolynomial.size()) {
        const auto& c = force.solarTermPolynomial[i];
        add = tc * (c[0] + tc * (c[1] + tc * (c[2] + tc * (c[3] + tc * c[4]))));
      } else {
        add = compensation;
      }
      // Away from kDefault the mass-loss share is taken out again: the DE421 kinds are left with
      // 0, the others with their polynomial less the compensation.
      if (solarMassLoss != SolarMassLoss::kDefault) add -= compensation;
      value[i] = static_cast<double>(value[i] + add);
    }
    if (solarMassLoss == SolarMassLoss::kDefault)
      for (int i = lastMajor + 1; i <= last; ++i)
        value[i] = static_cast<double>(value[i] + compensation);
    // Fade the secular terms out over the outer millennium.
    if (t > 1 || t < -5) {
      // d runs from 0 to 1 across the outer millennium: t = 1.5 gives 0.5 and keeps half of the
      // term, t = -5.25 gives 0.25 and keeps three quarters.
      const Real d = t > 1 ? t - 1 : -t - 5;
      for (int i = 1; i <= last; ++i)
        value[i] = static_cast<double>(base[i] + (value[i] - base[i]) * (1 - d));
    }
  }

  const int earth = bodies.earthIndex, moon = bodies.moonIndex;
  if (earth >= 0 && earth <= lastSlot) {
    // Copied after the fade, so that the Moon gets the Earth's finished value.
    if (moon > 0 && moon <= lastSlot) value[moon] = value[earth];
    if (satelliteMode) {
      const int top = std::min(511, lastSlot);
      for (int i = bodies.majorCount + 1; i <= top; ++i) value[i] = value[earth];
    }
  }

  const double* c = force.tidalPolynomial;
  force.tidalFactor = static_cast<double>(
      (1 + force.tidalScale) * (c[0] + tc * (c[1] + tc * (c[2] + tc * (c[3] + tc * c[4])))));
  const Real tc2 = tc * tc;
  const double* e = force.earthFigurePolynomial;
  const double* m = force.moonFigurePolynomial;
  // Only even powers of tc enter: at tc = -2, tc2 is 4 and the last coefficient is multiplied by
  // 16.
  force.earthFigureFactor = static_cast<double>(e[0] + tc2 * (e[1] + tc2 * e[2]));
  force.moonFigureFactor = static_cast<double>(m[0] + tc2 * (m[1] + tc2 * m[2]));
}

}  // namespace

void UpdateForceCoefficients(DaysJ2000Tt epoch, int dataSetKind, int lastBody,
                             engine::ForceCoefficients& force, BodySet& bodies,
                             SolarMassLoss solarMassLoss, Flag satelliteMode) {
  const Real t = static_cast<Real>(epoch) / 365250;
  UpdateAtMillennia(t, dataSetKind, lastBody, force, bodies, solarMassLoss, satelliteMode);
}

void RefreshEpochFrame(DaysJ2000Tt epoch, frame::NutationModel nutation, int dataSetKind,
                       int lastBody, const frame::PrecessionTable& table, frame::EpochFrame& frame,
                       engine::ForceCoefficients& force, BodySet& bodies,
                       SolarMassLoss solarMassLoss, Flag satelliteMode) {
  UpdateForceCoefficients(epoch, dataSetKind, lastBody, force, bodies, solarMassLoss, satelliteMode);
  frame::UpdateEpochRotation(epoch, nutation, table, frame);
}

}  // namespace travo::engine
