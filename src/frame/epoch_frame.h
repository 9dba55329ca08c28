// The epoch frame: the rotation from the mean equator and equinox of J2000 to
// the equator (or ecliptic) and equinox of an epoch, with or without
// nutation, the equation of the equinoxes and the Sun's pole in that frame.
//
// Epochs are days of TT from J2000 (DaysJ2000Tt, core/time_origins.h). Angles in radians.
// Rotations: R1(a) (x, y, z) -> (x, y cos a + z sin a, z cos a - y sin a);
//            R3(a) (x, y, z) -> (x cos a + y sin a, y cos a - x sin a, z).
// To date: R1(eps0), R3(Pi_A), R1(pi_A), R3(-theta), R1(-eps) (the last step is
// left out to stop at the ecliptic of date); back to J2000: R1(eps), R3(theta),
// R1(-pi_A), R3(-Pi_A), R1(-eps0).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "core/body_set.h"
#include "core/dynamical_options.h"
#include "core/real.h"
#include "core/time_origins.h"
#include "frame/precession_table.h"

namespace travo::frame {

constexpr double kObliquityJ2000Arcsec = 84381.406173;
// The Sun's rotation axis, unit vector in the J2000 equator.
constexpr double kSunPoleJ2000[3] = {0.12232, -0.42317, 0.89775};

// The nutation a frame update applies: none (mean places), the single
// 18.6-year term, or the 63-term series.
enum class NutationModel { kMean, kSingleTerm, kFullSeries };

// Cosines and sines are kept in 80-bit, so a rotation to date and back
// returns the integration state to 80-bit accuracy; double callers read them
// as doubles.
struct EpochFrame {
  // J2000 obliquity eps0: set once by InitEpochFrame, never by UpdateEpochRotation.
  double obliquityJ2000 = kObliquityJ2000Arcsec;  // arcseconds
  Real cosEps0 = 1, sinEps0 = 0;
  Real cosPiA = 1, sinPiA = 0;        // pi_A: inclination of the ecliptic of date
  Real cosBigPiA = 1, sinBigPiA = 0;  // Pi_A: longitude of its ascending node
  Real cosTheta = 1, sinTheta = 0;    // theta = Pi_A + p_A + dpsi
  Real cosEps = 1, sinEps = 0;        // eps = eps_A + deps
  // Equation of the equinoxes from the single-term nutation, whatever nutation
  // is in use (radians; callers apply it only when nutation is on).
  Real eqEquinoxes = 0;
  // Unit vector of the Sun's rotation axis in the frame of this record.
  Real sunPole[3] = {kSunPoleJ2000[0], kSunPoleJ2000[1], kSunPoleJ2000[2]};
  // Epoch and nutation in use of the last update (kMean before any).
  DaysJ2000Tt epoch = 0;
  NutationModel nutation = NutationModel::kMean;
};

// Sets eps0 (arcseconds) with its cosine and sine, and the rest to the J2000
// frame itself (identity rotation at epoch 0 without nutation).
void InitEpochFrame(EpochFrame& frame, double obliquityJ2000Arcsec = kObliquityJ2000Arcsec);

// Precession quantities of an epoch, radians: general precession in longitude
// p_A, node Pi_A and inclination pi_A of the ecliptic of date on the J2000
// ecliptic, mean obliquity eps_A. |t| < 11 millennia: the long-term model of
// Vondrak, Capitaine & Wallace (2011) through ERFA (eraLtpecl, eraLtpequ), the
// model the table holds; up to 1001: the table, interpolated linearly; beyond:
// mean values.
struct PrecessionAngles {
  Real pA = 0, bigPiA = 0, piA = 0, epsA = 0;
};
// The long-term model alone at t millennia (valid for +-200): pi_A carries the
// sign of t and Pi_A runs on continuously through J2000 (3.052115282424 rad
// there); p_A is taken nearest 50288" t, so beyond about 30 millennia it is
// known only modulo a turn. eps_A is the model's moved by the difference of
// obliquityJ2000Arcsec from the model's 84381.406", so J2000 is the identity.
PrecessionAngles LongTermPrecessionAngles(Real t, double obliquityJ2000Arcsec = kObliquityJ2000Arcsec);
// obliquityJ2000Arcsec is the J2000 obliquity of the frame.
PrecessionAngles ComputePrecessionAngles(Real t, const PrecessionTable& table,
                                         double obliquityJ2000Arcsec = kObliquityJ2000Arcsec);

// Nutation in longitude and obliquity (radians) at epoch from the 63-term
// truncation of the IAU 1980 series.
void ComputeNutation(DaysJ2000Tt epoch, double& dpsi, double& deps);
// Single-term nutation (18.6-year term of the Moon's node), radians.
void ComputeSimpleNutation(DaysJ2000Tt epoch, double& dpsi, double& deps);

// The model of two on/off switches: the series wins over the single term.
inline NutationModel NutationFromSwitches(int singleTerm, int fullSeries) {
  if (fullSeries) return NutationModel::kFullSeries;
  return singleTerm ? NutationModel::kSingleTerm : NutationModel::kMean;
}

// How far a rotation to date goes: to the equator of date, or it stops at the
// ecliptic of date.
enum class DatePlane { kEquator, kEcliptic };
inline DatePlane DatePlaneOf(bool ecliptic) { return ecliptic ? DatePlane::kEcliptic : DatePlane::kEquator; }

// Refreshes the frame for epoch: the precession and nutation of the model
// asked, the equation of the equinoxes and the Sun's pole. (The force-model
// coefficients that change with it are the engine's: engine/force_coefficients.h.)
void UpdateEpochRotation(DaysJ2000Tt epoch, NutationModel nutation, const PrecessionTable& table,
                         EpochFrame& frame);

// Rotations in place, J2000 equator -> equator (or ecliptic) and equinox of
// date, for indices first..last. The extended variant keeps the integration
// state in 80-bit throughout.
void RotateToDate(const EpochFrame& frame, int first, int last, Real* x, Real* y, Real* z,
                  DatePlane plane);
void RotateToDate(const EpochFrame& frame, int first, int last, double* x, double* y, double* z,
                  DatePlane plane);
// Equator and equinox of date -> J2000 equator, indices 0..last.
void RotateToJ2000(const EpochFrame& frame, int last, Real* x, Real* y, Real* z);
void RotateToJ2000(const EpochFrame& frame, int last, double* x, double* y, double* z);
// The forward rotation over the stars listed (count entries of selected,
// indices into x, y, z).
void RotateStarsToDate(const EpochFrame& frame, double* x, double* y, double* z,
                       const int32_t* selected, int count, DatePlane plane);

// std::vector conveniences (the index ranges must lie inside the vectors).
inline void RotateToDate(const EpochFrame& f, int first, int last, std::vector<Real>& x,
                         std::vector<Real>& y, std::vector<Real>& z, DatePlane plane) {
  RotateToDate(f, first, last, x.data(), y.data(), z.data(), plane);
}
inline void RotateToDate(const EpochFrame& f, int first, int last, std::vector<double>& x,
                         std::vector<double>& y, std::vector<double>& z, DatePlane plane) {
  RotateToDate(f, first, last, x.data(), y.data(), z.data(), plane);
}
inline void RotateToJ2000(const EpochFrame& f, int last, std::vector<Real>& x,
                          std::vector<Real>& y, std::vector<Real>& z) {
  RotateToJ2000(f, last, x.data(), y.data(), z.data());
}
inline void RotateToJ2000(const EpochFrame& f, int last, std::vector<double>& x,
                          std::vector<double>& y, std::vector<double>& z) {
  RotateToJ2000(f, last, x.data(), y.data(), z.data());
}
inline void RotateStarsToDate(const EpochFrame& f, std::vector<double>& x, std::vector<double>& y,
                              std::vector<double>& z, const std::vector<int32_t>& selected,
                              DatePlane plane) {
  RotateStarsToDate(f, x.data(), y.data(), z.data(), selected.data(),
                    static_cast<int>(selected.size()), plane);
}

}  // namespace travo::frame
