// The force-model coefficients that change with the epoch, refreshed with the
// integration frame at every checkpoint: the per-body correction of the
// Sun's attraction (solar terms), and the tidal and figure factors.
//
// Epochs are days of TT from J2000; t in Julian millennia of TT, tc = t
// clamped to [-5, 1]. Lengths Gm.
#pragma once
#include <array>
#include <vector>

#include "core/body_set.h"
#include "core/dynamical_options.h"
#include "core/time_origins.h"
#include "frame/epoch_frame.h"
#include "frame/precession_table.h"

namespace travo::engine {

// Constant inputs and epoch-dependent outputs of the force model's
// time-dependent coefficients. Inputs are set by the force-model set-up for the
// loaded data set; outputs are refreshed by engine::RefreshEpochFrame. tc is the epoch
// in Julian millennia clamped to [-5, 1].
struct ForceCoefficients {
  // c1..c5 of the solar-term correction polynomial per major body slot
  // (index = body slot; slot 0 unused). Slots beyond the vector use
  // c1 = kMassLossCompensation, c2..c5 = 0. Used for the DE406 sets only.
  std::vector<std::array<double, 5>> solarTermPolynomial;
  double tidalPolynomial[5] = {};       // c0..c4, Gm^5
  double earthFigurePolynomial[3] = {};  // constant, tc^2, tc^4 coefficients, Gm^2
  double moonFigurePolynomial[3] = {};   // constant, tc^2, tc^4 coefficients, Gm^2
  double tidalScale = 0;                // s = (user value - default) / default
  // Outputs.
  double tidalFactor = 0;        // Gm^5
  double earthFigureFactor = 0;  // Gm^2
  double moonFigureFactor = 0;   // Gm^2
};


// UpdateForceCoefficients: the coefficients of the force model at an epoch.
//
// Given:
//   epoch          DaysJ2000Tt  days of TT from J2000
//   dataSetKind    int          <= 2: the DE421 sets; >= 3: the DE406-based sets
//   lastBody       int          last slot refreshed
//   force          ForceCoefficients  the polynomials (inputs) of the data set
//   bodies         BodySet      solarTermCorrectionBase, majorCount, earthIndex, moonIndex
//   solarMassLoss, satelliteMode  the dynamical options
// Returned:
//   bodies.solarTermCorrection[0..lastBody]  the base plus the secular terms
//   force.tidalFactor (Gm^5), earthFigureFactor, moonFigureFactor (Gm^2)
// Notes:
//   1. The secular terms fade out beyond t = 1 and t = -5 millennia; none at
//      t >= 2 or t <= -6.
//   2. The Moon carries the Earth's value, and in satelliteMode every slot
//      above the major bodies up to 511 does too.
void UpdateForceCoefficients(DaysJ2000Tt epoch, int dataSetKind, int lastBody,
                             engine::ForceCoefficients& force, BodySet& bodies,
                             SolarMassLoss solarMassLoss, Flag satelliteMode);

// RefreshEpochFrame: the checkpoint's refresh, the force coefficients above
// and then the frame's rotation for epoch (frame::UpdateEpochRotation).
void RefreshEpochFrame(DaysJ2000Tt epoch, frame::NutationModel nutation, int dataSetKind,
                       int lastBody, const frame::PrecessionTable& table, frame::EpochFrame& frame,
                       engine::ForceCoefficients& force, BodySet& bodies,
                       SolarMassLoss solarMassLoss, Flag satelliteMode);

}  // namespace travo::engine
