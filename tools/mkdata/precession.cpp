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
// reaching them at k = +-1001 so the table joins them continuously. Within
// |t| < 11 the program evaluates the same model itself
// (frame::LongTermPrecessionAngles), so the handover at |t| = 11 is the
// table's 1" rounding.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/epoch_frame.h"
#include "output.h"

namespace mkdata {

namespace {

constexpr double kArcsecPerRad = 206264.80624709636;
constexpr double kEps0 = 84381.406;   // J2000 obliquity of the model, arcseconds
constexpr int kFirst = -1002, kLast = 1001;
// Millennia over which the model is used. It is valid to about +-200; near that
// edge its precession rate departs so fast that the residual leaves 16 bits.
constexpr int kModelLimit = 190;

struct Angles {
  double eps, p, pi, bigPi;  // arcseconds
};

// The four angles of the model at t = k millennia (p_A and Pi_A reduced to one
// turn; eps_A with the model's own J2000 obliquity).
Angles ModelAngles(int k) {
  const travo::frame::PrecessionAngles a = travo::frame::LongTermPrecessionAngles(k, kEps0);
  return {double(a.epsA) * kArcsecPerRad, double(a.pA) * kArcsecPerRad,
          double(a.piA) * kArcsecPerRad, double(a.bigPiA) * kArcsecPerRad};
}

double Wrap(double value, double near) {  // value + n * 360 deg closest to `near`
  const double turn = 1296000.0;
  return value + turn * std::round((near - value) / turn);
}

double LinearP(double t) { return 3600 * (2.60645 + 14.01311 * t); }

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

  // The model, unwrapped outwards from J2000 so p_A and Pi_A run continuously.
  at(0) = {kEps0 - 83938.46, 0, 0, ModelAngles(0).bigPi};
  for (int dir : {1, -1}) {
    Angles prev = {kEps0, 0, 0, at(0).bigPi};
    for (int k = dir; std::abs(k) <= kModelLimit; k += dir) {
      Angles a = ModelAngles(k);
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

  // The handover from the model to the table at |t| = 11, in arcseconds: the
  // stored, rounded values against the model itself.
  std::string note = "2004 records;";
  for (int k : {-11, 11}) {
    const Angles& stored = at(k);
    Angles model = ModelAngles(k);
    model = {model.eps - 83938.46, Wrap(model.p, LinearP(k)) - LinearP(k), model.pi,
             Wrap(model.bigPi, stored.bigPi)};
    const Angles jump = Minus(Angles{double(std::lround(stored.eps)), double(std::lround(stored.p)),
                                     double(std::lround(stored.pi)),
                                     double(std::lround(stored.bigPi))},
                              model);
    char buf[160];
    std::snprintf(buf, sizeof buf, " t = %+d: jump eps %+.2f\" p %+.2f\" pi %+.2f\" Pi %+.2f\";", k,
                  jump.eps, jump.p, jump.pi, jump.bigPi);
    note += buf;
  }
  note.pop_back();
  WriteOutputFile(ctx, "BIN", "PRECDAT.BIN", bin, note);
}

}  // namespace mkdata
