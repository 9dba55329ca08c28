// The ground track of an eclipse, occultation or transit (FindSpot point by
// point, the "*.OCC" path files) and the path viewer's start.
#include "search/eclipse.h"
#include "core/time_origins.h"

#include <algorithm>
#include <filesystem>
#include <array>
#include <cctype>
#include <cmath>

#include "core/text.h"
#include "core/math_helpers.h"
#include "catalog/stars.h"
#include "core/errors.h"
#include "core/format_mask.h"
#include "platform/system.h"
#include "frame/geodesy.h"
#include "frame/sidereal_time.h"
#include "reduce/apparent.h"
#include "search/distance_detector.h"
#include "timescale/calendar.h"
#include "search/pair_geometry.h"

namespace travo::search {

using namespace pair_geometry;

// ---------------------------------------------------------------- FindSpot

Spot FindSpot(const SpotInput& in) {
  Spot spot;
  const double* n = in.nearer;
  double a[3];
  if (in.farIsStar) {
    a[0] = in.farther[0], a[1] = in.farther[1], a[2] = in.farther[2];
  } else {
    for (int k = 0; k < 3; ++k) a[k] = in.farther[k] - n[k];
  }
  const double dNF = Norm(a);
  // dNF must be taken before this line, because Normalize overwrites a with its unit vector. A
  // position that is not finite, or two bodies at the same place, end here with hit still false.
  if (!Finite3(n) || !Normalize(a)) return spot;

  // n + s a on x^2 + y^2 + z^2 / (1 - e^2) = R^2.
  const double k = kEarthEccentricitySquared / (1 - kEarthEccentricitySquared);
  const double R = kEarthEquatorialRadius;
  // Since z^2 / (1 - e^2) = z^2 (1 + k), this is the sphere's quadratic with k times each z
  // product added. The leading 1 relies on a having unit length.
  const double A = 1 + k * a[2] * a[2];
  const double B = 2 * (Dot(n, a) + k * n[2] * a[2]);
  const double C = Dot(n, n) + k * n[2] * n[2] - R * R;
  const double disc = B * B - 4 * A * C;
  if (!(disc >= 0)) return spot;
  // The Earth lies behind n as seen from f, so the roots wanted are negative and the larger is
  // nearer to n. With the Moon at 0.384 Gm and the axis through the centre of a sphere of 0.0064
  // Gm, the roots are -0.3904 and -0.3776; -0.3776 is the side facing the Moon.
  const double sRoot = (-B + std::sqrt(disc)) / (2 * A);
  if (!(sRoot < 0)) return spot;  // the Earth is not behind n as seen from f
  double p[3];
  for (int q = 0; q < 3; ++q) p[q] = n[q] + sRoot * a[q];

  const double gast = frame::GreenwichApparentSiderealTime(in.ut, in.equationOfEquinoxes, in.deltaT);
  spot.hit = true;
  std::copy(p, p + 3, spot.geocentric);
  frame::GeodeticFromGeocentric(p, gast, &spot.longitude, &spot.latitude);

  // Local horizon of the geodetic vertical.
  const double phi = spot.latitude / kDeg, lam = std::atan2(p[1], p[0]);
  // lam is the spot's angle in the input frame, not its geographic longitude, because the vectors
  // dotted with these axes are in that frame. phi is geodetic, so up is the normal of the
  // ellipsoid.
  const double up[3] = {std::cos(phi) * std::cos(lam), std::cos(phi) * std::sin(lam), std::sin(phi)};
  const double north[3] = {-std::sin(phi) * std::cos(lam), -std::sin(phi) * std::sin(lam), std::cos(phi)};
  const double east[3] = {-std::sin(lam), std::cos(lam), 0};
  double toFar[3];
  if (in.farIsStar) {
    std::copy(a, a + 3, toFar);
  } else {
    for (int q = 0; q < 3; ++q) toFar[q] = in.farther[q] - p[q];
    Normalize(toFar);
  }
  const double sinAlt = std::clamp(Dot(toFar, up), -1.0, 1.0);
  spot.altitude = std::asin(sinAlt) * kDeg;
  spot.azimuth = Reduce360(std::atan2(Dot(toFar, east), Dot(toFar, north)) * kDeg);

  // Shadow cone at the spot.
  const double L = -sRoot;  // Gm from n to the spot
  // A star sends parallel light, so its shadow keeps the near body's radius, and a shift of that
  // body moves the axis by the same amount: these defaults then stand.
  double umbra = in.nearRadius;
  double nearLever = 1, farLever = 0;
  if (!in.farIsStar && dNF > 0) {
    // The cone narrows by (farRadius - nearRadius) / dNF per Gm behind n. With radii 0.001737 and
    // 0.696, dNF = 149.2 and L = 0.377 the result is about -0.000017 Gm, an annular shadow: wMin
    // is near -35 km and hwMin near 17 km.
    umbra = in.nearRadius - L * (in.farRadius - in.nearRadius) / dNF;
    nearLever = (dNF + L) / dNF;
    farLever = L / dNF;
  }
  // The footprint stretches without limit as the altitude nears 0; the floor of sin(1 degree),
  // about 0.01745, holds the stretch to some 57 times.
  const double obliquity = std::max(sinAlt, std::sin(1 / kDeg));
  spot.wMin = 2 * umbra * kGmToKm;
  spot.hwMin = std::fabs(umbra) * kGmToKm;
  spot.hwMax = spot.hwMin / obliquity;
  // A star's farSigma is an angle, so it needs the length L and the change to km; a body's is in
  // km already and takes just the lever.
  const double farShift = in.farIsStar ? in.farSigma * L * kGmToKm : in.farSigma * farLever;
  const double nearShift = in.nearSigma * nearLever;
  spot.hwErr = std::sqrt(nearShift * nearShift + farShift * farShift) / obliquity;
  return spot;
}

// ---------------------------------------------------------------- path files

std::string MoonSunPathFileName(int counter) {
  // The remainder of a negative int is negative in C++, so 1000 is added before the second
  // remainder: -1 gives 999 and 1000 gives 0.
  counter = ((counter % 1000) + 1000) % 1000;
  char buf[16];
  std::snprintf(buf, sizeof buf, "SunMo%03d.OCC", counter);
  return buf;
}

std::string PairPathFileName(const ReportContext& c, int first, int second, bool star) {
  auto bodyPart = [&](int b) {
    const BodyIdentity* id = Identity(c, b);
    std::string f = id ? NameFragment(id->name) : "";
    return f.empty() ? "B" + std::to_string(b) : f;
  };
  std::string second_;
  if (star) {
    int32_t number = 0;
    if (c.stars && second >= 0 && second < static_cast<int>(c.stars->catalogueNumber.size()))
      number = c.stars->catalogueNumber[second];
    second_ = number > 0 ? "S" + std::to_string(number) : "I" + std::to_string(second);
  } else {
    second_ = bodyPart(second);
  }
  return bodyPart(first) + "_" + second_ + ".OCC";
}

std::string PathHeaderLine(const std::string& summary, double deltaTSeconds) {
  return std::string(kPathColumnHeader) + " " + FitWidth(summary, 55) + FormatMask(" ######.#", deltaTSeconds);
}

std::string PathSampleLine(double ut, const Spot& s) {
  const timescale::CalendarParts cal = timescale::CalendarFromEpoch(ut + kCalendarShift);
  return cal.dateText + " " + cal.timeText + FormatMask(" ####.####", s.longitude) +
         FormatMask(" ###.####", s.latitude) + FormatMask(" ###.#", s.azimuth) +
         FormatMask(" ##.#", s.altitude) + FormatMask(" #####.#", s.wMin) + FormatMask(" #####.#", s.hwMin) +
         FormatMask(" #####.#", s.hwMax) + FormatMask(" #####.#", s.hwErr);
}


GeocentricPosition SnapshotPositions(const StepSnapshot& snapshot, int earthIndex, bool lightTime,
                                     double lightSpeed) {
  // The returned function keeps a pointer and not a copy: the snapshot must outlive it, and later
  // changes to the snapshot show in its results.
  const StepSnapshot* s = &snapshot;
  return [s, earthIndex, lightTime, lightSpeed](int body, double tt, double p[3]) {
    RelativeAt(*s, earthIndex, body, tt, lightTime, lightSpeed, nullptr, p);
  };
}

// ---------------------------------------------------------------- path tracing

namespace {

// Rate of the geocentric separation vector of the pair (degrees per second)
// at the event, from the directions 60 s either side.
double GeocentricAngularSpeed(const PathInputs& in, const EclipseEvent& ev) {
  double u[2][3], w[2][3];
  for (int side = 0; side < 2; ++side) {
    const double t = ev.epoch + (side ? 60.0 : -60.0) / 86400;
    in.position(ev.first, t, u[side]);
    if (ev.star) {
      std::copy(ev.starDirection, ev.starDirection + 3, w[side]);
    } else {
      in.position(ev.second, t, w[side]);
    }
    if (!Normalize(u[side]) || !Normalize(w[side])) return 0;
  }
  double d[3];
  // The change of the difference vector also counts a turn of the pair about each other. The
  // separation angle alone would hardly change around its minimum and would give a rate near 0.
  for (int k = 0; k < 3; ++k) d[k] = (u[1][k] - w[1][k]) - (u[0][k] - w[0][k]);
  return Norm(d) / 120 * kDeg;
}

}  // namespace

PathResult TracePath(const PathInputs& in, const EclipseEvent& ev, PathFileState& state) {
  PathResult result;
  if (!in.report || !in.report->settings || !in.position) return result;
  const ReportContext& c = *in.report;
  const SearchSettings& s = *c.settings;
  const double tt = ev.epoch;

  // The two bodies at the event: which is nearer.
  double p1[3], p2[3];
  in.position(ev.first, tt, p1);
  if (ev.star) {
    std::copy(ev.starDirection, ev.starDirection + 3, p2);
  } else {
    in.position(ev.second, tt, p2);
  }
  const double d1 = Norm(p1), d2 = ev.star ? 0 : Norm(p2);
  if (!(d1 > 0) || (!ev.star && !(d2 > 0))) return result;
  // A star has no distance here, so d2 is 0 and must not enter the comparison. The choice made at
  // the event holds for the whole path.
  const bool firstNearer = ev.star || d1 <= d2;
  const int nearBody = firstNearer ? ev.first : ev.second;
  const int farBody = firstNearer ? ev.second : ev.first;
  const double dn = firstNearer ? d1 : d2, df = firstNearer ? d2 : d1;

  double earthRadius = Radius(c, c.earthIndex);
  if (!(earthRadius > 0)) earthRadius = kEarthEquatorialRadius;
  // The angle by which the pair can shift against each other between the Earth's centre and its
  // limb. For distances of 0.384 and 149.6 Gm and a radius of 0.006378 Gm it is about 0.95
  // degrees; equal distances give 0 and so no path.
  const double projected = ev.star ? kDeg * earthRadius / dn : kDeg * earthRadius * std::fabs(df - dn) / (df * dn);
  // A topocentric event's separation and speed are those seen from the
  // site (for the Moon up to a degree off the geocentric ones): the path is
  // then sampled over the widest crossing (Dm taken 0) at the geocentric
  // angular speed, and FindSpot decides where the axis meets the Earth.
  const double dm = c.topocentric ? 0 : ev.separation;
  const double excess = projected * projected - dm * dm;
  if (!(excess > 0)) return result;
  result.axisHitsEarth = true;
  const double omega = c.topocentric ? GeocentricAngularSpeed(in, ev) : std::fabs(ev.angularSpeed);
  if (!(omega > 0) || !std::isfinite(omega)) return result;

  // Sampling.
  const double halfCrossing = std::sqrt(excess) / (86400 * omega);  // days
  // halfCrossing is half the chord through a disc of radius projected, at dm from its centre,
  // divided by the speed. With projected 0.95, dm 0.5 and omega 0.00014 it is 0.81 / 12.1 = 0.067
  // days, a crossing of about 192 minutes.
  const double crossing = 2880 * halfCrossing;                      // minutes
  const double base = c.topocentric ? 400 : 100;
  static const int kFirst[] = {1, 2, 3, 4, 6, 12, 15, 30, 60};
  double k = 0, q = 0;
  // Looks for the first spacing that puts at least base samples in a crossing. With base 100, 30
  // minutes fails at k = 1, 2 and 3 and gives q = 1 at k = 4, a spacing of 15 s; 350 minutes gives
  // q = 3 at k = 1. Past the table k goes on as 118, 234 and so forth, for 40 tries in total.
  for (int n = 0; n < 40 && q == 0; ++n) {
    k = n < 9 ? kFirst[n] : 2 * (k - 1);
    q = std::floor(crossing * k / base);
  }
  if (q == 0 || !std::isfinite(q)) return result;
  const double interval = q / k / 1440;  // days
  // first can lie up to one interval before the event, and the extra 1 covers that. The samples
  // run this many intervals both ways: 30 minutes at 15 s gives 121, so 243 instants.
  const long count = std::lround(crossing * k / q + 1);
  result.intervalMinutes = q / k;

  const double deltaT = DeltaTAt(in.deltaTDays, tt);
  const double utEvent = tt - deltaT;
  const double first = std::floor(utEvent / interval) * interval;
  const bool moonSun = s.eclipseMode || (!ev.star && ((ev.first == c.moonIndex && ev.second == in.sunIndex) ||
                                                     (ev.second == c.moonIndex && ev.first == in.sunIndex)));
  const bool moonSearch = s.moonMode || ev.first == c.moonIndex || (!ev.star && ev.second == c.moonIndex);
  const bool sunRule = c.topocentric && !in.satelliteMode && !(moonSearch && !ev.star);

  // The Sun's right ascension and declination at the event, for the Sun rule.
  double sunRa = 0, sunDec = 0;
  if (sunRule) {
    double sun[3];
    in.position(in.sunIndex, tt, sun);
    sunRa = std::atan2(sun[1], sun[0]);
    sunDec = std::atan2(sun[2], std::hypot(sun[0], sun[1]));
  }

  SpotInput spot;
  spot.farIsStar = ev.star;
  spot.nearRadius = Radius(c, nearBody);
  spot.farRadius = ev.star ? 0 : Radius(c, farBody);
  spot.nearSigma = SigmaKm(c, nearBody, tt);
  spot.farSigma = ev.star ? StarErrorRadians(c, ev.second) : SigmaKm(c, farBody, tt);
  spot.equationOfEquinoxes = in.equationOfEquinoxes;
  spot.deltaT = deltaT;  // the event's; the samples lie minutes apart

  std::string path;
  try {
    for (long m = -count; m <= count; ++m) {
      const double ut = first + m * interval;
      const double sampleTT = ut + deltaT;
      ++result.samples;
      double a[3], b[3];
      in.position(nearBody, sampleTT, a);
      if (ev.star) {
        std::copy(ev.starDirection, ev.starDirection + 3, b);
      } else {
        in.position(farBody, sampleTT, b);
      }
      std::copy(a, a + 3, spot.nearer);
      std::copy(b, b + 3, spot.farther);
      spot.ut = ut;
      const Spot hit = FindSpot(spot);
      if (!hit.hit) continue;
      if (c.topocentric) {
        const double siteLat = c.siteLatitude * kDeg, siteLon = c.siteLongitude * kDeg;
        if (std::fabs(hit.latitude - siteLat) > s.geoWindow) continue;
        // The difference is folded around 0, so 179.5 and -179.5 lie 1 degree apart, and the
        // cosine scales it to the ground: at latitude 60, 2 degrees count as 1.
        if (std::fabs(ReduceSigned180(hit.longitude - siteLon)) * std::cos(c.siteLatitude) > s.geoWindow) continue;
        if (sunRule) {
          const double ha =
              frame::GreenwichApparentSiderealTime(ut, in.equationOfEquinoxes, deltaT) + hit.longitude / kDeg - sunRa;
          const double phi = hit.latitude / kDeg;
          const double sinAlt =
              std::sin(phi) * std::sin(sunDec) + std::cos(phi) * std::cos(sunDec) * std::cos(ha);
          // A sine of -0.1 is an altitude of about -5.7 degrees: spots in daylight or bright
          // twilight are passed over.
          if (sinAlt > -0.1) continue;
        }
        result.selectedOccultation = true;
      }
      if (!c.reportsStarted) break;  // no reports this run: no path files either
      // An empty path marks that no sample has been kept yet. The name, the header and the counter
      // wait for the first kept one, so an event without any starts no file and uses up no number.
      if (path.empty()) {
        if (moonSun) {
          path = MoonSunPathFileName(state.counter);
          state.counter = (state.counter + 1) % 1000;
        } else {
          path = PairPathFileName(c, ev.first, ev.second, ev.star);
        }
        result.fileName = path;
        state.files.insert(path);
        AppendReportLine(ReportPath(c.dir, path), PathHeaderLine(ev.summary, deltaT * 86400));
      }
      AppendReportLine(ReportPath(c.dir, path), PathSampleLine(ut, hit));
      state.written = true;
      ++result.kept;
    }
    if (result.selectedOccultation && !ev.eventLine.empty() && c.reportsStarted) AppendReportLine(ReportPath(c.dir, kSelOccFile), ev.eventLine);
  } catch (const RunError& err) {
    if (in.console) {
      in.console->PrintAt(24, 1, TrapText(err.number(), "FindSpot") + "  " + PlainReason(err), 12, 1);
      // A failure while waiting for the key is dropped, so that result still reaches the caller.
      try {
        in.console->WaitKey();
      } catch (...) {
      }
    }
  }
  return result;
}

bool WantsPath(const ReportContext& c, const AngularEvent& written) {
  if (!c.settings || c.centreIndex != c.earthIndex) return false;
  if (c.settings->customDirection || c.settings->longitudeMode) return false;
  bool eclipse = false;
  // AngleLine is called for its flag alone and its text is dropped; the decision thus matches the
  // one made for the report line.
  AngleLine(c, written, &eclipse);
  return eclipse;
}

EclipseEvent EclipseEventFrom(const AngularFound& found, bool star, const std::string& line,
                              const std::string& summary, const std::vector<double>* starX,
                              const std::vector<double>* starY, const std::vector<double>* starZ) {
  EclipseEvent e;
  e.epoch = found.event.time - kCalendarShift;
  e.separation = found.event.separation;
  e.angularSpeed = found.event.angularSpeed;
  e.first = found.first;
  e.second = found.second;
  e.star = star;
  e.eventLine = line;
  e.summary = summary;
  // A negative index would turn into a huge size_t. When an array is absent or too short the
  // direction stays the zero vector.
  const size_t j = static_cast<size_t>(std::max(found.second, 0));
  if (star && starX && starY && starZ && j < starX->size() && j < starY->size() && j < starZ->size()) {
    e.starDirection[0] = (*starX)[j];
    e.starDirection[1] = (*starY)[j];
    e.starDirection[2] = (*starZ)[j];
  }
  return e;
}

std::string PathFilesNote(const PathFileState& state, const std::string& dir) {
  const size_t n = state.files.size();
  if (n == 0) return "";
  std::error_code ec;
  // The error_code form of absolute does not throw. The normal form of a path ending in "." ends
  // in a slash, which is cut below unless the path is the root itself.
  const std::string where = std::filesystem::absolute(dir.empty() ? "." : dir, ec).lexically_normal().string();
  std::string names = *state.files.begin();
  if (n == 2) names += ", " + *state.files.rbegin();
  else if (n > 2) names += " ... " + *state.files.rbegin();
  return std::to_string(n) + (n == 1 ? " path file was" : " path files were") + " written to " +
         (where.size() > 1 && where.back() == '/' ? where.substr(0, where.size() - 1) : where) + ": " + names;
}

// ---------------------------------------------------------------- the viewer

std::vector<std::string> PathViewerCommand(const std::string& dir, const std::string& png) {
  std::string program = "travo-paths";
  const std::string self = platform::ExecutablePath();
  if (!self.empty()) {
    const std::string beside = self.substr(0, self.find_last_of('/') + 1) + "travo-paths";
    if (platform::FileExists(beside)) program = beside;
  }
  std::vector<std::string> argv = {program};
  if (!png.empty()) argv.insert(argv.end(), {"--png", png});
  for (const std::string& name : platform::ListFiles(dir.empty() ? "." : dir, "*.OCC")) {
    // A file name starting with "-" must not read as an option.
    std::string arg = dir.empty() ? name : ReportPath(dir, name);
    if (!arg.empty() && arg[0] == '-') arg = "./" + arg;
    argv.push_back(arg);
  }
  return argv;
}

int RunPathViewer(const std::string& dir, platform::Console* console, const std::string& png) {
  const std::vector<std::string> argv = PathViewerCommand(dir, png);
  // The smallest useful command is the program and one file, or with a picture the program, --png,
  // its name and one file.
  if (argv.size() < (png.empty() ? 2u : 4u)) return -1;
  return platform::RunProgram(argv, console);
}

}  // namespace travo::search
