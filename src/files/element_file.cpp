/*
 * Turns orbital elements into position and velocity text, one body at a time. A single pass reads
 * the epoch, then in a full file the central body and two lines copied unchanged, then bodies
 * until the input ends. Each body's elements pass through ElementsToState with the constant of the
 * centre it orbits. The text collects in memory and is written once at the end, so a read that
 * fails midway still leaves the bodies completed before it.
 */
#include "files/element_file.h"

#include <cctype>
#include <cmath>

#include "core/errors.h"
#include "core/text.h"
#include "files/saved_state.h"
#include "files/state_text.h"

namespace travo::files {

namespace {

// The numbers of the state files: 17 significant digits, enough for any double.
std::string Num(Real v) { return FormatExponent(v, 16); }

// The key a body is known by: its name upper-cased, white space trimmed.
std::string NameKey(const std::string& name) { return Trim(Upper(name)); }

}  // namespace

ConvertResult ConvertElementFile(const SessionState& s, bool fullFile, const std::string& path,
                                 const std::string& outputPath, Real sessionSunMass,
                                 const frame::PrecessionTable* precession) {
  ConvertResult res;
  res.outputPath = outputPath;
  std::string out;
  try {
    StateTextReader in = StateTextReader::FromFile(path);
    Real jd = fabsl(in.ReadNumber());
    bool marker = false;
    // The sign is dropped first, then the marker: an epoch of -92451545.5 gives jd 2451545.5 with
    // marker set.
    if (jd > kOwnMajorBodiesMarker) {
      jd -= kOwnMajorBodiesMarker;
      marker = true;
    }
    const bool geocentric = marker && !fullFile;
    res.ownMajorBodies = marker;
    // The marker stays: ReadFile applies the geocentric rules from it.
    out += Num(jd + (marker ? kOwnMajorBodiesMarker : 0)) + "\n";

    Real centralMass = 0;
    if (fullFile) {
      Real c[5];
      for (Real& v : c) v = in.ReadNumber();
      const std::string name = in.ReadName();
      // The first number changes sign, and the fourth and fifth are read only to keep the
      // position, zeros being written instead.
      out += Num(-c[0]) + " " + Num(c[1]) + " " + Num(c[2]) + " 0 0 " + name + "\n";
      centralMass = c[1];
      out += in.ReadLine() + "\n";
      out += in.ReadLine() + "\n";
    }
    Real earthMass = 0;
    while (!in.AtEnd()) {
      std::string body;
      const Real p1 = in.ReadNumber();
      const Real p2 = in.ReadNumber(), p3 = in.ReadNumber(), p4 = in.ReadNumber();
      OrbitalElements el;
      // "-0" marks a massless body of date just as a negative mass does.
      if (std::signbit(p1)) {
        el.ofDate = true;
        // This number exists only after a signed mass; reading it in other cases would shift every
        // later field of the body.
        el.equinoxEpoch = static_cast<double>(in.ReadNumber());
      }
      const std::string name = in.ReadName();
      const Real mass = fabsl(p1);
      const std::string key = NameKey(name);
      if (key == "EARTH" || key == "TERRA") earthMass = mass;
      body += Num(mass) + " " + Num(p2) + " " + Num(p3) + " " + Num(p4) + "  " + name + "\n";

      el.e = in.ReadNumber();
      el.i = in.ReadNumber();
      el.argPerihelion = in.ReadNumber();
      el.node = in.ReadNumber();
      el.a = in.ReadNumber();
      el.meanAnomaly = in.ReadNumber();
      el.epoch = jd;
      KeplerContext ctx;
      ctx.AU = s.AU;
      ctx.precession = precession;
      if (!fullFile) {
        el.q = in.ReadNumber();
        el.tp = in.ReadNumber();
        if (geocentric) {
          // Geocentric lengths come in thousandths of a Gm, while the solver wants AU: 384.4
          // becomes about 0.00257.
          el.a /= 1000 * s.AU;
          el.q /= 1000 * s.AU;
          ctx.centralConstant = GeocentricConstant();
        } else {
          ctx.centralConstant =
              s.fullStateFile ? FullStateConstant(sessionSunMass) : HeliocentricConstant();
        }
      } else if (key == "MOON" || key == "LUNA") {
        // The Moon's mass ratio is taken to the Earth, so the Earth has to come earlier in the
        // file; otherwise the ratio is 0.
        el.m = earthMass > 0 ? mass / earthMass : 0;
        ctx.centralConstant = GeocentricConstant();
      } else {
        el.m = centralMass > 0 ? mass / centralMass : 0;
        ctx.centralConstant =
            centralMass > 0 ? FullStateConstant(centralMass) : HeliocentricConstant();
      }
      const StateVector sv = ElementsToState(el, ctx);
      // The context is new for each body, so the flag counts a body at most once.
      if (ctx.tooManyIterations) {
        res.tooManyIterations = true;
        ++res.tooManyIterationsCount;
      }
      body += Num(sv.x) + " " + Num(sv.y) + " " + Num(sv.z) + "\n";
      body += Num(sv.vx) + " " + Num(sv.vy) + " " + Num(sv.vz) + "\n";
      if (!fullFile) {
        Real ng[4];
        for (Real& v : ng) v = in.ReadNumber();
        body += Num(ng[0]) + " " + Num(ng[1]) + " " + Num(ng[2]) + " " + Num(ng[3]) + "\n";
        if (!geocentric) {
          // Tested after the conversion because ElementsToState recomputes q from a nonzero a: a =
          // 2 with e = 0.9 gives 0.2, which sets only the first flag.
          if (el.q < 0.25L) res.perihelionBelowQuarter = true;
          if (el.q < 0.125L) res.perihelionBelowEighth = true;
        }
      }
      out += body;  // only complete bodies reach the state file
      ++res.count;
    }
  } catch (const RunError& e) {
    res.ok = false;
    res.errorNumber = e.number();
    res.message = FormatError(e.number(), "ConvertElementFile", e.line());
    if (e.number() == kErrFileNotFound) return res;  // nothing read: the old output stays
  }
  try {
    WriteFileAtomically(outputPath, out);
  } catch (const RunError& e) {
    // An earlier read error is kept, since it explains the incomplete output better than a later
    // write error.
    if (res.ok) {
      res.ok = false;
      res.errorNumber = e.number();
      res.message = FormatError(e.number(), "ConvertElementFile", e.line());
    }
  }
  return res;
}

}  // namespace travo::files
