// Whole-set quantities of the major bodies (0..majorCount), with the Moon
// made absolute: barycentre, angular momentum, energy, and the energy/momentum log line.
#pragma once
#include <array>
#include <string>

#include "core/body_set.h"
#include "core/dynamical_options.h"
#include "core/session_state.h"
#include "engine/engine.h"

namespace travo::engine {

// sum m r / sum m over 0..majorCount (a total of 0 counts as 1), Gm.
std::array<double, 3> MajorBarycentre(const BodySet& b);

// Total angular momentum of the major bodies, 10^24 kg Gm^2/day, times
// direction, and its unit vector.
struct AngularMomentum {
  double length = 0;
  double unit[3] = {0, 0, 0};
};
AngularMomentum MajorAngularMomentum(const BodySet& b, const StepState& s);

// sum m v^2 / 2 - G sum mi mj / rij over the major bodies, 10^24 kg Gm^2/day^2.
// With the full model the Sun's pair terms use its mass times
// (1 + massLossTerm + solarTermCorrection of the partner), the constant part
// of the factor the force applies.
double MajorEnergy(const Engine& e);

// One energy/momentum log record (without the newline) for epoch t.
std::string EnergyMomentumLine(const Engine& e, double t);
inline constexpr const char* kEnergyMomentumHeader =
    "        T        Barycenter       Tot.Energy         Tot.Ang.Mom.            Mx              My"
    "              Mz";
// Starts the energy/momentum log of e.logs afresh with its header line.
void StartEnergyMomentumLog(const Engine& e);
// Appends the record of epoch t to the energy/momentum log of e.logs.
void AppendEnergyMomentum(const Engine& e, double t);

}  // namespace travo::engine
