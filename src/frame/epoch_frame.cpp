// Precession quantities, the epoch frame and its rotations.
#include "frame/epoch_frame.h"

#include <algorithm>
#include <cmath>

#include "core/math_helpers.h"

#include <erfa.h>

namespace travo::frame {

namespace {

// 648000 arcseconds are 180 degrees.
constexpr Real kRadPerArcsec = kPi / 648000;
constexpr Real kRadPerDeg = kPi / 180;

// Pi_A at J2000, where the ecliptic of date meets the J2000 ecliptic and its
// node is undefined: the limit from either side (radians).
constexpr Real kBigPiAJ2000 = 3.052115282424L;
// J2000 obliquity of the long-term model (arcseconds); our eps_A is the model's
// moved by the difference from the frame's eps0, so J2000 stays the identity.
constexpr double kModelObliquityJ2000 = 84381.406;

void Cross(const double a[3], const double b[3], double c[3]) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}
double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The four angles from the long-term model (Vondrak, Capitaine & Wallace 2011,
// ERFA's eraLtpecl and eraLtpequ: the poles of the ecliptic and of the mean
// equator of date in the J2000 equator), t in Julian millennia from J2000.
// pi_A carries the sign of t and Pi_A runs on continuously through J2000, as
// in the classical expansions; p_A is the value nearest its linear growth.
}  // namespace

PrecessionAngles LongTermPrecessionAngles(Real t, double obliquityJ2000Arcsec) {
  PrecessionAngles a;
  if (t == 0) {
    a.bigPiA = kBigPiAJ2000;
    a.epsA = obliquityJ2000Arcsec * kRadPerArcsec;
    return a;
  }
  const double epj = 2000.0 + 1000.0 * static_cast<double>(t);
  double pe[3], qe[3];
  eraLtpecl(epj, pe);
  eraLtpequ(epj, qe);
  // The ecliptic pole in the model's J2000 ecliptic.
  const double e0 = kModelObliquityJ2000 / 648000 * M_PI, ce = std::cos(e0), se = std::sin(e0);
  const double p[3] = {pe[0], pe[1] * ce + pe[2] * se, pe[2] * ce - pe[1] * se};
  const double sign = t < 0 ? -1 : 1;
  const double pi = sign * std::atan2(std::hypot(p[0], p[1]), p[2]);
  // Ascending node of the ecliptic of date on the J2000 ecliptic: (0, 0, 1) x P,
  // reversed with pi_A before J2000.
  double node[3] = {-sign * p[1], sign * p[0], 0};
  const double bigPi = std::atan2(node[1], node[0]);
  // Equinox of date Q x P; theta = Pi_A + p_A runs eastward in the ecliptic of
  // date from the equinox to the node.
  double equinox[3], en[3];
  Cross(qe, pe, equinox);
  // The equinox in the J2000 ecliptic, like the node.
  const double eq[3] = {equinox[0], equinox[1] * ce + equinox[2] * se,
                        equinox[2] * ce - equinox[1] * se};
  Cross(eq, node, en);
  const double theta = std::atan2(Dot(en, p), Dot(eq, node));
  double pq[3];
  Cross(pe, qe, pq);
  const double eps = std::atan2(std::sqrt(Dot(pq, pq)), Dot(pe, qe));

  // Pi_A on the turn nearest its J2000 value, p_A nearest 50288"/millennium.
  const Real turn = 2 * kPi;
  a.bigPiA = bigPi + turn * nearbyintl((kBigPiAJ2000 - bigPi) / turn);
  const Real pA = theta - a.bigPiA, pLinear = 50287.92L * t * kRadPerArcsec;
  a.pA = pA + turn * nearbyintl((pLinear - pA) / turn);
  a.piA = pi;
  a.epsA = eps + (obliquityJ2000Arcsec - kModelObliquityJ2000) * kRadPerArcsec;
  return a;
}

namespace {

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

PrecessionAngles ComputePrecessionAngles(Real t, const PrecessionTable& table,
                                         double obliquityJ2000Arcsec) {
  PrecessionAngles a;
  const Real at = fabsl(t);
  if (at < 11) {
    a = LongTermPrecessionAngles(t, obliquityJ2000Arcsec);
  } else if (at <= 1001) {
    // Linear interpolation between whole millennia k and k + 1.
    const Real kf = floorl(t);
    const int k = static_cast<int>(kf);
    const Real w = 1 - (t - kf);
    const int i = PrecessionTable::Index(k), j = PrecessionTable::Index(k + 1);
    auto interp = [&](const std::array<int32_t, PrecessionTable::kSize>& v) {
      return w * v[i] + (1 - w) * v[j];
    };
    a.pA = (3600 * LinearPrecessionDegrees(t) + interp(table.precessionResidual)) * kRadPerArcsec;
    a.bigPiA = interp(table.bigPiA) * kRadPerArcsec;
    a.piA = interp(table.piA) * kRadPerArcsec;
    a.epsA = (83938.46L + interp(table.obliquityResidual)) * kRadPerArcsec;
  } else {
    a.pA = LinearPrecessionDegrees(t) * kRadPerDeg;
    a.bigPiA = -4 * kRadPerDeg;
    a.piA = 0.12L * kRadPerDeg;
    a.epsA = 23.31624L * kRadPerDeg;
  }
  return a;
}

void UpdateEpochRotation(DaysJ2000Tt epoch, NutationModel nutation, const PrecessionTable& table,
                         EpochFrame& frame) {
  const Real t = static_cast<Real>(epoch) / 365250;

  double dpsi1 = 0, deps1 = 0;
  ComputeSimpleNutation(epoch, dpsi1, deps1);
  double dpsi = 0, deps = 0;
  frame.nutation = nutation;
  if (nutation == NutationModel::kSingleTerm) {
    dpsi = dpsi1;
    deps = deps1;
  }
  if (nutation == NutationModel::kFullSeries) {
    ComputeNutation(epoch, dpsi, deps);
  }

  const PrecessionAngles p = ComputePrecessionAngles(t, table, frame.obliquityJ2000);
  const Real eps = p.epsA + deps;
  const Real theta = p.bigPiA + p.pA + dpsi;
  // Eight trigonometric values, four sine-cosine evaluations.
  sincosl(eps, &frame.sinEps, &frame.cosEps);
  sincosl(p.piA, &frame.sinPiA, &frame.cosPiA);
  sincosl(theta, &frame.sinTheta, &frame.cosTheta);
  sincosl(p.bigPiA, &frame.sinBigPiA, &frame.cosBigPiA);

  frame.eqEquinoxes = frame.cosEps * dpsi1;
  Real px = kSunPoleJ2000[0], py = kSunPoleJ2000[1], pz = kSunPoleJ2000[2];
  Forward(frame, px, py, pz, false);
  frame.sunPole[0] = px;
  frame.sunPole[1] = py;
  frame.sunPole[2] = pz;
  frame.epoch = epoch;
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
