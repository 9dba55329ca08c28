// PRECDAT.BIN: the long-term precession table, one record per millennium
// k = -1002..1001 (t = k Julian millennia from J2000), four columns in arcseconds:
//   obliquity residual  eps_A - 83938.46                     (int16)
//   precession residual p_A - 3600 (2.60645 + 14.01311 t)     (int16)
//   pi_A, inclination of the ecliptic of date on the J2000 ecliptic (int16)
//   Pi_A, longitude of its ascending node on the J2000 ecliptic     (int32)
// Within +-190 millennia the values come from the long-term precession model
// of Vondrak, Capitaine and Wallace (2011) as implemented by ERFA (eraLtpecl,
// eraLtpequ: the ecliptic and equator poles). Beyond, where that model is no
// longer valid, each column is blended smoothly, with a raised-cosine weight,
// from its value at 190 millennia to the mean values the program uses beyond
// 1001 millennia (eps_A 23.31624 deg, p_A linear, pi_A 0.12 deg, Pi_A -4 deg),
// reaching them at k = +-1001 so the table joins them continuously. At the
// other end the model's difference from the polynomial theory of |t| < 11 is
// faded in over 11..21 millennia, so the handover at |t| = 11 is continuous.
#include <erfa.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "output.h"

namespace mkdata {

namespace {

constexpr double kArcsecPerRad = 206264.80624709636;
constexpr double kEps0 = 84381.406;   // J2000 obliquity of the model, arcseconds
constexpr int kFirst = -1002, kLast = 1001;
// Millennia over which the model is used. It is valid to about +-200; near that
// edge its precession rate departs so fast that the residual leaves 16 bits.
constexpr int kModelLimit = 190;
// The table is joined to the polynomial theory over |t| = 11..21 millennia.
constexpr int kJoinStart = 11, kJoinLength = 10;

struct Angles {
  double eps, p, pi, bigPi;  // arcseconds
};

void ToJ2000Ecliptic(const double v[3], double out[3]) {
  const double e = kEps0 / kArcsecPerRad;
  out[0] = v[0];
  out[1] = v[1] * std::cos(e) + v[2] * std::sin(e);
  out[2] = v[2] * std::cos(e) - v[1] * std::sin(e);
}

void Cross(const double a[3], const double b[3], double c[3]) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}
double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void Normalise(double a[3]) {
  const double r = std::sqrt(Dot(a, a));
  for (int i = 0; i < 3; ++i) a[i] /= r;
}

// The four angles of the model at Julian epoch epj (p_A and Pi_A reduced to one turn).
Angles ModelAngles(double epj) {
  double peq[3], qeq[3], p[3], q[3];
  eraLtpecl(epj, peq);
  eraLtpequ(epj, qeq);
  ToJ2000Ecliptic(peq, p);
  ToJ2000Ecliptic(qeq, q);
  Angles a;
  a.pi = std::atan2(std::hypot(p[0], p[1]), p[2]) * kArcsecPerRad;
  // Node N = P0 x P with P0 = (0, 0, 1): its longitude on the J2000 ecliptic.
  double node[3] = {-p[1], p[0], 0};
  a.bigPi = std::atan2(node[1], node[0]) * kArcsecPerRad;
  double pq[3];
  Cross(p, q, pq);
  a.eps = std::atan2(std::sqrt(Dot(pq, pq)), Dot(p, q)) * kArcsecPerRad;
  // Equinox of date E = Q x P; theta = Pi_A + p_A is the angle from E to N
  // counted eastward in the ecliptic of date.
  double equinox[3];
  Cross(q, p, equinox);
  Normalise(equinox);
  Normalise(node);
  double en[3];
  Cross(equinox, node, en);
  const double theta = std::atan2(Dot(en, p), Dot(equinox, node)) * kArcsecPerRad;
  a.p = theta - a.bigPi;
  return a;
}

double Wrap(double value, double near) {  // value + n * 360 deg closest to `near`
  const double turn = 1296000.0;
  return value + turn * std::round((near - value) / turn);
}

double LinearP(double t) { return 3600 * (2.60645 + 14.01311 * t); }

// The program's polynomial theory for |t| < 11 (arcseconds).
Angles Polynomials(double t) {
  auto horner = [t](std::initializer_list<double> c) {
    double v = 0;
    for (auto it = std::rbegin(c); it != std::rend(c); ++it) v = v * t + *it;
    return v;
  };
  Angles a;
  a.p = horner({0, 50287.91959, 110.5414, 0.076, -0.235316, -0.0018055, 0.00017451, 1.3095e-5,
                2.424e-7, -4.759e-8, -8.66e-10});
  a.bigPi = horner({3.052115282424, -0.04207794833, 7.436169e-5, 1.26e-7, -1.8103e-7, -3.54e-9,
                    1.9e-10, 7.521313e-12, -1.547021e-12, -2.69151e-15, 6.6402e-16}) *
            kArcsecPerRad;
  a.pi = horner({0, 0.00227850649, -1.62442e-5, -6.012e-7, 1.32115526e-9, -5.4000441e-11,
                 2.4650839e-11, 2.50341e-13, -8.26287e-14, 7.3759e-17, 1.2147e-16}) *
         kArcsecPerRad;
  a.eps = horner({84381.406173, -468.3396, -0.0175, 1.9989, -0.005138, -0.0024967, -3.905e-5,
                  7.12e-7, 2.787e-7, 5.79e-9, 2.45e-10});
  return a;
}

// The angles as the table's columns at t = k (Pi_A on the turn nearest `nearPi`).
Angles ToColumns(const Angles& a, int k, double nearPi) {
  return {a.eps - 83938.46, Wrap(a.p, LinearP(k)) - LinearP(k), a.pi, Wrap(a.bigPi, nearPi)};
}
Angles Minus(const Angles& a, const Angles& b) {
  return {a.eps - b.eps, a.p - b.p, a.pi - b.pi, a.bigPi - b.bigPi};
}
Angles Plus(const Angles& a, const Angles& b) {
  return {a.eps + b.eps, a.p + b.p, a.pi + b.pi, a.bigPi + b.bigPi};
}
Angles Scaled(const Angles& a, double w) { return {a.eps * w, a.p * w, a.pi * w, a.bigPi * w}; }

}  // namespace

void BuildPrecessionTable(const Context& ctx) {
  const int count = kLast - kFirst + 1;
  std::vector<Angles> table(static_cast<size_t>(count));
  auto at = [&](int k) -> Angles& { return table[static_cast<size_t>(k - kFirst)]; };
  Angles modelMinusPolynomial[2] = {};  // [0] at t = -11, [1] at t = +11

  // The model, unwrapped outwards from J2000 so p_A and Pi_A run continuously.
  at(0) = {kEps0 - 83938.46, 0, 0, Polynomials(0).bigPi};
  for (int dir : {1, -1}) {
    Angles prev = {kEps0, 0, 0, at(0).bigPi};
    for (int k = dir; std::abs(k) <= kModelLimit; k += dir) {
      Angles a = ModelAngles(2000.0 + 1000.0 * k);
      a.p = Wrap(a.p, LinearP(k));
      // The node of a pole passing through the J2000 pole is the same rotation
      // as (-pi_A, Pi_A + 180 deg): keep the branch on which Pi_A runs on
      // continuously (pi_A is negative before J2000, as in the polynomials).
      const double flipped = Wrap(a.bigPi + 648000.0, prev.bigPi);
      a.bigPi = Wrap(a.bigPi, prev.bigPi);
      if (std::fabs(flipped - prev.bigPi) < std::fabs(a.bigPi - prev.bigPi)) {
        a.bigPi = flipped;
        a.pi = -a.pi;
      }
      prev = a;
      at(k) = {a.eps - 83938.46, a.p - LinearP(k), a.pi, a.bigPi};
    }
    // Join the polynomial theory used below |t| = 11: the model's difference
    // from it at |t| = 11 is faded out over the next ten millennia, so the
    // handover has no jump beyond the table's 1" rounding.
    const int k11 = dir * kJoinStart;
    Angles poly = ToColumns(Polynomials(k11), k11, at(k11).bigPi);
    modelMinusPolynomial[dir > 0] = Minus(at(k11), poly);
    for (int k = k11; std::abs(k) <= kJoinStart + kJoinLength; k += dir) {
      const double w = (1 + std::cos(M_PI * (std::abs(k) - kJoinStart) / kJoinLength)) / 2;
      at(k) = Plus(at(k), Scaled(modelMinusPolynomial[dir > 0], -w));
    }
    // Blend to the mean values of |t| > 1001 (an equivalent branch before J2000,
    // where pi_A runs negative: (-0.12 deg, 176 deg) is the rotation of (0.12, -4)).
    const Angles edge = at(dir * kModelLimit);
    const Angles mean = {23.31624 * 3600 - 83938.46, 0, dir * 0.12 * 3600,
                         Wrap((dir > 0 ? -4.0 : 176.0) * 3600, edge.bigPi)};
    for (int k = dir * (kModelLimit + 1); k >= kFirst && k <= kLast; k += dir) {
      const double s = std::min(1.0, (std::abs(k) - kModelLimit) / double(1001 - kModelLimit));
      const double w = (1 + std::cos(M_PI * s)) / 2;
      at(k) = Plus(mean, Scaled(Minus(edge, mean), w));
    }
  }

  std::string bin;
  auto put16 = [&](double v, const char* what, int k) {
    const long r = std::lround(v);
    if (r < -32768 || r > 32767)
      throw std::runtime_error(std::string("PRECDAT.BIN: ") + what + " outside 16 bits at k = " +
                               std::to_string(k));
    PutInt16(bin, static_cast<int16_t>(r));
  };
  for (int k = kFirst; k <= kLast; ++k) {
    const Angles& a = at(k);
    put16(a.eps, "obliquity residual", k);
    put16(a.p, "precession residual", k);
    put16(a.pi, "pi_A", k);
    PutInt32(bin, static_cast<int32_t>(std::lround(a.bigPi)));
  }

  // Where the polynomials hand over to the table (|t| = 11), in arcseconds: the
  // model's own difference from the polynomials, and the jump left in the table.
  std::string note = "2004 records;";
  for (int k : {-11, 11}) {
    const Angles& raw = modelMinusPolynomial[k > 0];
    Angles stored = at(k);
    stored = {double(std::lround(stored.eps)), double(std::lround(stored.p)),
              double(std::lround(stored.pi)), double(std::lround(stored.bigPi))};
    const Angles jump = Minus(stored, ToColumns(Polynomials(k), k, stored.bigPi));
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  " t = %+d: model - polynomials eps %+.1f\" p %+.1f\" pi %+.1f\" Pi %+.1f\","
                  " jump eps %+.2f\" p %+.2f\" pi %+.2f\" Pi %+.2f\";",
                  k, raw.eps, raw.p, raw.pi, raw.bigPi, jump.eps, jump.p, jump.pi, jump.bigPi);
    note += buf;
  }
  note.pop_back();
  WriteOutputFile(ctx, "BIN", "PRECDAT.BIN", bin, note);
}

}  // namespace mkdata
