// Precession quantities, the epoch frame, its rotations, and the
// time-dependent force-model coefficients refreshed with it.
#include "frame/epoch_frame.h"

#include <algorithm>
#include <cmath>

#include "core/math_helpers.h"

namespace travo::frame {

namespace {

// 648000 arcseconds are 180 degrees.
constexpr Real kRadPerArcsec = kPi / 648000;
constexpr Real kRadPerDeg = kPi / 180;

// Evaluates a polynomial whose coefficients run from the constant term upwards. For {1, 2, 3} at x
// = 2, r goes 3, 8, 17.
template <size_t N>
Real Horner(const Real (&c)[N], Real x) {
  Real r = c[N - 1];
  // The test comes before the decrement, so the unsigned index runs from N - 2 to 0 without
  // wrapping into the loop body.
  for (size_t i = N - 1; i-- > 0;) r = r * x + c[i];
  return r;
}

// Polynomial theory, |t| < 11 millennia. p_A and eps_A in arcseconds (eps_A
// without its constant term, which is the J2000 obliquity), Pi_A and pi_A in radians.
constexpr Real kPA[] = {0,          50287.91959L, 110.5414L,  0.076L,      -0.235316L, -0.0018055L,
                        0.00017451L, 1.3095e-5L,  2.424e-7L,  -4.759e-8L,  -8.66e-10L};
// The node keeps a direction of about 174.87 degrees at t = 0, although pi_A is zero there. It
// does no harm: p_A is zero too, so without nutation theta equals Pi_A and the two R3 steps
// cancel.
constexpr Real kBigPiA[] = {3.052115282424L, -0.04207794833L, 7.436169e-5L,   1.26e-7L,
                            -1.8103e-7L,     -3.54e-9L,       1.9e-10L,       7.521313e-12L,
                            -1.547021e-12L,  -2.69151e-15L,   6.6402e-16L};
constexpr Real kPiA[] = {0,           0.00227850649L, -1.62442e-5L,  -6.012e-7L,
                         1.32115526e-9L, -5.4000441e-11L, 2.4650839e-11L, 2.50341e-13L,
                         -8.26287e-14L, 7.3759e-17L,     1.2147e-16L};
constexpr Real kEpsA[] = {0,          -468.3396L, -0.0175L,   1.9989L,   -0.005138L, -0.0024967L,
                          -3.905e-5L, 7.12e-7L,   2.787e-7L,  5.79e-9L,  2.45e-10L};

// Linear precession rate of the long-term branches: 2.60645 deg + 14.01311 deg / millennium.
Real LinearPrecessionDegrees(Real t) { return 2.60645L + 14.01311L * t; }

// T is double or Real; with Real every product and sum is 80-bit (the double
// coefficients are widened), so the integration state never passes through double.
template <typename F, typename T>
[[gnu::always_inline]] inline void Forward(const F& f, T& x, T& y, T& z, bool stopAtEcliptic) {
  // R1(eps0): J2000 equator -> J2000 ecliptic.
  T a = y * f.cosEps0 + z * f.sinEps0;
  // The new y waits in a because this line still needs the old one. Each step below uses the same
  // order; assigning y first would mix old and new coordinates.
  z = z * f.cosEps0 - y * f.sinEps0;
  y = a;
  // R3(Pi_A).
  a = x * f.cosBigPiA + y * f.sinBigPiA;
  y = y * f.cosBigPiA - x * f.sinBigPiA;
  x = a;
  // R1(pi_A): ecliptic of date, x axis at the node.
  a = y * f.cosPiA + z * f.sinPiA;
  z = z * f.cosPiA - y * f.sinPiA;
  y = a;
  // R3(-theta): to the equinox of date.
  a = x * f.cosTheta - y * f.sinTheta;
  y = y * f.cosTheta + x * f.sinTheta;
  x = a;
  // The coordinates now refer to the ecliptic of date, with any nutation in longitude already
  // contained in theta.
  if (stopAtEcliptic) return;
  // R1(-eps): to the equator of date.
  a = y * f.cosEps - z * f.sinEps;
  z = z * f.cosEps + y * f.sinEps;
  y = a;
}

// Undoes Forward by taking its steps in reverse order with the sine signs flipped. It starts from
// the equator of date, so it does not undo a Forward that stopped at the ecliptic.
template <typename F, typename T>
[[gnu::always_inline]] inline void Inverse(const F& f, T& x, T& y, T& z) {
  // R1(eps).
  T a = y * f.cosEps + z * f.sinEps;
  z = z * f.cosEps - y * f.sinEps;
  y = a;
  // R3(theta).
  a = x * f.cosTheta + y * f.sinTheta;
  y = y * f.cosTheta - x * f.sinTheta;
  x = a;
  // R1(-pi_A).
  a = y * f.cosPiA - z * f.sinPiA;
  z = z * f.cosPiA + y * f.sinPiA;
  y = a;
  // R3(-Pi_A).
  a = x * f.cosBigPiA - y * f.sinBigPiA;
  y = y * f.cosBigPiA + x * f.sinBigPiA;
  x = a;
  // R1(-eps0): J2000 ecliptic -> J2000 equator.
  a = y * f.cosEps0 - z * f.sinEps0;
  z = z * f.cosEps0 + y * f.sinEps0;
  y = a;
}

// The coefficients of a record rounded to double, for the double variants
// (output arrays and stars), which then run in plain double arithmetic.
struct DoubleFrame {
  double cosEps0, sinEps0, cosBigPiA, sinBigPiA, cosPiA, sinPiA, cosTheta, sinTheta, cosEps,
      sinEps;
  // Built once per call of a double variant, so the rounding is not repeated for each body or
  // star.
  explicit DoubleFrame(const EpochFrame& f)
      : cosEps0(double(f.cosEps0)), sinEps0(double(f.sinEps0)), cosBigPiA(double(f.cosBigPiA)),
        sinBigPiA(double(f.sinBigPiA)), cosPiA(double(f.cosPiA)), sinPiA(double(f.sinPiA)),
        cosTheta(double(f.cosTheta)), sinTheta(double(f.sinTheta)), cosEps(double(f.cosEps)),
        sinEps(double(f.sinEps)) {}
};

}  // namespace

// Replaces the whole record, dropping any earlier epoch and nutation. Setting eps equal to eps0
// makes the first and last steps of Forward cancel, while the default cosines of 1 and sines of 0
// leave the middle steps without effect.
void InitEpochFrame(EpochFrame& frame, double obliquityJ2000Arcsec) {
  frame = EpochFrame{};
  frame.obliquityJ2000 = obliquityJ2000Arcsec;
  const Real eps0 = obliquityJ2000Arcsec * kRadPerArcsec;
  frame.cosEps0 = frame.cosEps = cosl(eps0);
  frame.sinEps0 = frame.sinEps = sinl(eps0);
}

// Chooses the theory by |t|: exactly 11 already uses the table and exactly 1001 still does. The
// sign of t matters inside the branches, so they take t and not its magnitude.
PrecessionAngles ComputePrecessionAngles(Real t, const PrecessionTable& table,
                                         double obliquityJ2000Arcsec) {
  PrecessionAngles a;
  const Real at = fabsl(t);
  if (at < 11) {
    a.pA = Horner(kPA, t) * kRadPerArcsec;
    a.bigPiA = Horner(kBigPiA, t);
    a.piA = Horner(kPiA, t);
    a.epsA = (obliquityJ2000Arcsec + Horner(kEpsA, t)) * kRadPerArcsec;
  } else if (at <= 1001) {
    // Linear interpolation between whole millennia k and k + 1.
    const Real kf = floorl(t);
    const int k = static_cast<int>(kf);
    const Real w = 1 - (t - kf);
    const int i = PrecessionTable::Index(k), j = PrecessionTable::Index(k + 1);
    auto interp = [&](const std::array<int32_t, PrecessionTable::kSize>& v) {
      return w * v[i] + (1 - w) * v[j];
    };
    // The table holds only the departure from the linear rate, which is interpolated and added to
    // that rate in arcseconds. At t = 20 the linear part is 282.86865 degrees.
    a.pA = (3600 * LinearPrecessionDegrees(t) + interp(table.precessionResidual)) * kRadPerArcsec;
    a.bigPiA = interp(table.bigPiA) * kRadPerArcsec;
    a.piA = interp(table.piA) * kRadPerArcsec;
    // 83938.46 arcseconds is the 23.31624 degrees used beyond the table, so the table carries only
    // the departure from that mean.
    a.epsA = (83938.46L + interp(table.obliquityResidual)) * kRadPerArcsec;
  } else {
    // Out here only p_A still changes with t; the other three angles are constants.
    a.pA = LinearPrecessionDegrees(t) * kRadPerDeg;
    a.bigPiA = -4 * kRadPerDeg;
    a.piA = 0.12L * kRadPerDeg;
    a.epsA = 23.31624L * kRadPerDeg;
  }
  return a;
}

// Sets the angles of date but not the cosine and sine of eps0, so the frame must have passed
// through InitEpochFrame first. Otherwise Forward would skip the turn from the J2000 equator to
// the ecliptic.
void UpdateEpochRotation(DaysJ2000Tt epoch, NutationModel nutation, const PrecessionTable& table,
                         EpochFrame& frame) {
  const Real t = static_cast<Real>(epoch) / 365250;

  // Computed even for mean places, because the equation of the equinoxes below is always formed
  // from this single term.
  double dpsi1 = 0, deps1 = 0;
  ComputeSimpleNutation(epoch, dpsi1, deps1);
  double dpsi = 0, deps = 0;
  frame.nutation = 0;
  if (nutation == NutationModel::kSingleTerm) {
    dpsi = dpsi1;
    deps = deps1;
    frame.nutation = 1;
  }
  if (nutation == NutationModel::kFullSeries) {
    ComputeNutation(epoch, dpsi, deps);
    frame.nutation = 2;
  }

  const PrecessionAngles p = ComputePrecessionAngles(t, table, frame.obliquityJ2000);
  // Nutation in obliquity tilts the equator and so joins eps; nutation in longitude moves the
  // equinox along the ecliptic and so joins theta.
  const Real eps = p.epsA + deps;
  const Real theta = p.bigPiA + p.pA + dpsi;
  // Eight trigonometric values, four sine-cosine evaluations.
  sincosl(eps, &frame.sinEps, &frame.cosEps);
  sincosl(p.piA, &frame.sinPiA, &frame.cosPiA);
  sincosl(theta, &frame.sinTheta, &frame.cosTheta);
  sincosl(p.bigPiA, &frame.sinBigPiA, &frame.cosBigPiA);

  frame.eqEquinoxes = frame.cosEps * dpsi1;
  // The pole can be turned only after all the sines and cosines above are set, since Forward reads
  // them from this same frame. It starts from the J2000 constant each time, so updates do not
  // accumulate.
  Real px = kSunPoleJ2000[0], py = kSunPoleJ2000[1], pz = kSunPoleJ2000[2];
  Forward(frame, px, py, pz, false);
  frame.sunPole[0] = px;
  frame.sunPole[1] = py;
  frame.sunPole[2] = pz;
  frame.epoch = epoch;
}

namespace {

// Rebuilds the solar-term corrections from their base values, adds the secular terms, fades them,
// and then copies the Earth's result to the bodies that must share it. The tidal and figure
// factors follow from the same clamped epoch.
void UpdateForceCoefficients(Real t, int dataSetKind, int lastBody, ForceCoefficients& force,
                             BodySet& bodies, SolarMassLoss solarMassLoss, Flag satelliteMode) {
  // Outside -5 to 1 the polynomials are held at their end values and not extrapolated.
  const Real tc = std::clamp(t, Real(-5), Real(1));
  std::vector<double>& value = bodies.solarTermCorrection;
  const std::vector<double>& base = bodies.solarTermCorrectionBase;
  // Becomes -1 when either array is empty; the loops and the Earth test below then touch no slot.
  const int lastSlot = static_cast<int>(std::min(value.size(), base.size())) - 1;
  const int last = std::min(lastBody, lastSlot);
  const int lastMajor = std::min(bodies.majorCount, last);

  // Starting afresh from the base keeps repeated updates from piling up their additions.
  for (int i = 0; i <= last; ++i) value[i] = base[i];

  if (t > -6 && t < 2) {
    const Real compensation = kMassLossCompensation * tc;
    for (int i = 1; i <= lastMajor; ++i) {
      Real add;
      if (dataSetKind <= 2) {
        add = compensation;
      } else if (static_cast<size_t>(i) < force.solarTermPolynomial.size()) {
        const auto& c = force.solarTermPolynomial[i];
        // There is no constant term, so the addition vanishes at J2000.
        add = tc * (c[0] + tc * (c[1] + tc * (c[2] + tc * (c[3] + tc * c[4]))));
      } else {
        add = compensation;
      }
      // Any setting but the default takes the compensation out again. For dataSetKind <= 2 this
      // leaves nothing to add, while a polynomial keeps the rest of its value.
      if (solarMassLoss != SolarMassLoss::kDefault) add -= compensation;
      value[i] = static_cast<double>(value[i] + add);
    }
    if (solarMassLoss == SolarMassLoss::kDefault)
      for (int i = lastMajor + 1; i <= last; ++i)
        value[i] = static_cast<double>(value[i] + compensation);
    // Fade the secular terms out over the outer millennium.
    if (t > 1 || t < -5) {
      // d grows from 0 to 1 across the outer millennium. At t = 1.5 half of the addition remains,
      // at t = -5.25 three quarters; from t = 2 or t = -6 outwards the base value stands alone.
      const Real d = t > 1 ? t - 1 : -t - 5;
      for (int i = 1; i <= last; ++i)
        value[i] = static_cast<double>(base[i] + (value[i] - base[i]) * (1 - d));
    }
  }

  // This must follow the fading, so that the Moon and the satellites receive the Earth's final
  // value and not an intermediate one.
  const int earth = bodies.earthIndex, moon = bodies.moonIndex;
  if (earth >= 0 && earth <= lastSlot) {
    if (moon > 0 && moon <= lastSlot) value[moon] = value[earth];
    if (satelliteMode) {
      // The copy goes beyond lastBody, up to slot 511 or the end of the shorter array.
      const int top = std::min(511, lastSlot);
      for (int i = bodies.majorCount + 1; i <= top; ++i) value[i] = value[earth];
    }
  }

  // tidalScale is a relative change, so 0 keeps the default and 0.5 gives 1.5 times it. Unlike the
  // solar terms, this factor is not faded; it stays at its clamped value.
  const double* c = force.tidalPolynomial;
  force.tidalFactor = static_cast<double>(
      (1 + force.tidalScale) * (c[0] + tc * (c[1] + tc * (c[2] + tc * (c[3] + tc * c[4])))));
  // Only even powers enter, so tc = -1 and tc = 1 give the same figure factors.
  const Real tc2 = tc * tc;
  const double* e = force.earthFigurePolynomial;
  const double* m = force.moonFigurePolynomial;
  force.earthFigureFactor = static_cast<double>(e[0] + tc2 * (e[1] + tc2 * e[2]));
  force.moonFigureFactor = static_cast<double>(m[0] + tc2 * (m[1] + tc2 * m[2]));
}

}  // namespace

// The two updates do not read each other's results, but both must use the same epoch for the
// forces to match the frame.
void UpdateEpochFrame(DaysJ2000Tt epoch, NutationModel nutation, int dataSetKind, int lastBody,
                      const PrecessionTable& table, EpochFrame& frame, ForceCoefficients& force,
                      BodySet& bodies, SolarMassLoss solarMassLoss, Flag satelliteMode) {
  const Real t = static_cast<Real>(epoch) / 365250;
  UpdateForceCoefficients(t, dataSetKind, lastBody, force, bodies, solarMassLoss, satelliteMode);
  UpdateEpochRotation(epoch, nutation, table, frame);
}

// Both ends of the range are included, and first > last rotates nothing. The arrays are
// overwritten, so a second call would turn them again.
void RotateToDate(const EpochFrame& frame, int first, int last, Real* x, Real* y, Real* z,
                  DatePlane plane) {
  const bool stopAtEcliptic = plane == DatePlane::kEcliptic;
  for (int i = first; i <= last; ++i) Forward(frame, x[i], y[i], z[i], stopAtEcliptic);
}

void RotateToDate(const EpochFrame& frame, int first, int last, double* x, double* y, double* z,
                  DatePlane plane) {
  const bool stopAtEcliptic = plane == DatePlane::kEcliptic;
  const DoubleFrame f(frame);
  for (int i = first; i <= last; ++i) Forward(f, x[i], y[i], z[i], stopAtEcliptic);
}

// Takes coordinates on the equator of date and needs the same frame values that brought them
// there; updating the frame in between would return them to another place.
void RotateToJ2000(const EpochFrame& frame, int last, Real* x, Real* y, Real* z) {
  for (int i = 0; i <= last; ++i) Inverse(frame, x[i], y[i], z[i]);
}

void RotateToJ2000(const EpochFrame& frame, int last, double* x, double* y, double* z) {
  const DoubleFrame f(frame);
  for (int i = 0; i <= last; ++i) Inverse(f, x[i], y[i], z[i]);
}

// Entries not listed keep their old coordinates, and an index listed twice would be rotated twice.
void RotateStarsToDate(const EpochFrame& frame, double* x, double* y, double* z,
                       const int32_t* selected, int count, DatePlane plane) {
  const DoubleFrame f(frame);
  for (int n = 0; n < count; ++n) {
    const int32_t i = selected[n];
    Forward(f, x[i], y[i], z[i], plane == DatePlane::kEcliptic);
  }
}

}  // namespace travo::frame
