// The osculating-elements screen. See elements_screen.h.
#include "reduce/elements_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/safe_write.h"
#include "core/format_mask.h"
#include "frame/ecliptic_rotation.h"
#include "core/math_helpers.h"
#include "core/text.h"
#include "core/time_origins.h"
#include "files/saved_state.h"
#include "reduce/apparent.h"
#include "timescale/calendar.h"

namespace travo::reduce {

namespace {

// R1(a) then R3(b) written as rows acting on column vectors.
void Multiply(const double a[3][3], const double b[3][3], double out[3][3]) {
  // The product is built in t first because ComputeMeanPlane passes s.meanPlane as both a and out;
  // writing straight into out would overwrite factors still needed.
  double t[3][3];
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) t[i][k] = a[i][0] * b[0][k] + a[i][1] * b[1][k] + a[i][2] * b[2][k];
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) out[i][k] = t[i][k];
}

// Turns the axes about x, not the vector: with a = 90 degrees the vector (0, 1, 0) becomes (0, 0,
// -1). With a set to the obliquity this is the same turn as ToEcliptic.
void R1(double a, double m[3][3]) {
  const double c = std::cos(a), s = std::sin(a);
  const double r[3][3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) m[i][k] = r[i][k];
}

// Turns the axes about z by a, so a vector at longitude a lands on the new x axis: with a = 90
// degrees, (0, 1, 0) becomes (1, 0, 0).
void R3(double a, double m[3][3]) {
  const double c = std::cos(a), s = std::sin(a);
  const double r[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) m[i][k] = r[i][k];
}

// in and out must be different arrays, since out[0] is written before in[0] is read for the second
// row.
void Apply(const double m[3][3], const double in[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2];
}

// Equator -> ecliptic about the x axis: y' = c y + s z, z' = c z - s y.
void ToEcliptic(double c, double s, const double in[3], double out[3]) {
  // The rotation works on y and z in place, so copies are turned and the input vector stays
  // intact.
  double y = in[1], z = in[2];
  frame::EquatorToEcliptic(c, s, y, z);
  out[0] = in[0];
  out[1] = y;
  out[2] = z;
}

}  // namespace

// ------------------------------------------------------------------ scene

void ComputeMeanPlane(ElementsScene& s, const std::vector<Real>& mass, int earthIndex,
                      int moonIndex) {
  // majorCount can exceed the bodies present (its default is 13), so the smaller bound keeps the
  // inclusive loops within slots 0..bodyCount.
  const int last = std::min(s.majorCount, s.bodyCount);
  auto heliocentric = [&](int j, double p[3], double v[3]) {
    p[0] = s.x[j], p[1] = s.y[j], p[2] = s.z[j];
    v[0] = s.vx[j], v[1] = s.vy[j], v[2] = s.vz[j];
    // The Moon's state is relative to the Earth, so the Earth's own state is added before it is
    // summed with the others. Without a usable Earth index the Moon's state is taken as it stands.
    if (j == moonIndex && earthIndex >= 0 && earthIndex <= s.bodyCount && earthIndex != j) {
      p[0] += s.x[earthIndex], p[1] += s.y[earthIndex], p[2] += s.z[earthIndex];
      v[0] += s.vx[earthIndex], v[1] += s.vy[earthIndex], v[2] += s.vz[earthIndex];
    }
  };
  // First pass: the mass-weighted sums that give the barycentre and its velocity. The second pass
  // needs both complete before it can form any angular momentum.
  double M = 0, R[3] = {0, 0, 0}, V[3] = {0, 0, 0};
  for (int j = 0; j <= last; ++j) {
    // A body past the end of the mass list counts as massless and so adds nothing to either pass.
    const double m = j < static_cast<int>(mass.size()) ? static_cast<double>(mass[j]) : 0;
    double p[3], v[3];
    heliocentric(j, p, v);
    M += m;
    for (int k = 0; k < 3; ++k) R[k] += m * p[k], V[k] += m * v[k];
  }
  // With no mass the sums are left at zero instead of being divided by zero; L then stays zero and
  // the ecliptic branch below is taken.
  if (M > 0)
    for (int k = 0; k < 3; ++k) R[k] /= M, V[k] /= M;
  double L[3] = {0, 0, 0};
  for (int j = 0; j <= last; ++j) {
    const double m = j < static_cast<int>(mass.size()) ? static_cast<double>(mass[j]) : 0;
    double p[3], v[3];
    heliocentric(j, p, v);
    // Both position and velocity are taken relative to the barycentre, so that the central body's
    // own motion contributes to the total as well.
    for (int k = 0; k < 3; ++k) p[k] -= R[k], v[k] -= V[k];
    L[0] += m * (p[1] * v[2] - p[2] * v[1]);
    L[1] += m * (p[2] * v[0] - p[0] * v[2]);
    L[2] += m * (p[0] * v[1] - p[1] * v[0]);
  }
  double eq[3][3];
  R1(std::atan2(s.sinEps, s.cosEps), eq);
  double Le[3];
  Apply(eq, L, Le);
  const double n = std::sqrt(Le[0] * Le[0] + Le[1] * Le[1] + Le[2] * Le[2]);
  // Written as a negated test so that a NaN length, which fails every comparison, also ends here
  // and does not reach the matrix.
  if (!(n > 0)) {
    // No angular momentum (no masses): the mean plane is the ecliptic.
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) s.meanPlane[i][k] = eq[i][k];
    return;
  }
  // Node of the mean plane on the ecliptic and its inclination.
  const double node = std::atan2(Le[0], -Le[1]);
  // The pole of a plane with node N and inclination i is (sin i sin N, -sin i cos N, cos i), which
  // the two formulas invert. Le = (0, -1, 1) gives node 0 and acos(0.7071) = 45 degrees. The clamp
  // stops a ratio rounded just past 1 from making acos return NaN.
  const double incl = std::acos(std::clamp(Le[2] / n, -1.0, 1.0));
  double r3[3][3], r1[3][3];
  R3(node, r3);
  R1(incl, r1);
  // The rightmost factor acts first: equator to ecliptic, then x to the node, then the tilt by the
  // inclination. Changing the order gives a different plane.
  Multiply(r1, r3, s.meanPlane);
  Multiply(s.meanPlane, eq, s.meanPlane);
}

// The order of the steps matters: the copies are made, turned to the reference epoch if asked,
// given their orbit constants, and only then used for the mean plane. A change of elementsOfDate,
// epoch or reference year needs a new call, because the scene stores turned states.
void PrepareElementsScene(const SessionState& st, const BodySet& b,
                          const frame::EpochFrame& integrationFrame,
                          const frame::PrecessionTable& precession, const EphemerisOptions& o,
                          const ElementsSettings& settings, ElementsScene& s) {
  const int n = b.bodyCount;
  s.bodyCount = n;
  s.majorCount = b.majorCount;
  s.epoch = st.epoch;
  s.AU = static_cast<double>(st.AU);
  s.elementsOfDate = settings.elementsOfDate;
  s.refEquinoxYear = o.refEquinoxYear;
  files::StateCopies c;
  // One slot more than the body count, since slot 0 is the central body and bodies run from 1 to
  // n.
  c.Resize(static_cast<size_t>(n) + 1);
  files::BuildOutputCopies(st, b, &integrationFrame, c);
  s.x = c.x, s.y = c.y, s.z = c.z, s.vx = c.vx, s.vy = c.vy, s.vz = c.vz;

  // The fixed J2000 obliquity is set first and stands unless the branch below replaces it.
  const double eps0 = static_cast<double>(files::kElementObliquityDeg) * M_PI / 180;
  s.cosEps = std::cos(eps0);
  s.sinEps = std::sin(eps0);
  if (settings.elementsOfDate) {
    // Mean equator and equinox of the reference epoch: a frame of its own,
    // so the integration frame stays as it is.
    frame::EpochFrame f = integrationFrame;
    const DaysJ2000Tt frameEpoch = o.refEquinoxYear != 0 ? o.refEquinoxJD : st.epoch;
    frame::UpdateEpochRotation(frameEpoch, frame::NutationModel::kMean, precession, f);
    // Positions and velocities must go through the same rotation; turning only one of them would
    // change the orbit itself.
    frame::RotateToDate(f, 1, n, s.x.data(), s.y.data(), s.z.data(), frame::DatePlane::kEquator);
    frame::RotateToDate(f, 1, n, s.vx.data(), s.vy.data(), s.vz.data(), frame::DatePlane::kEquator);
    // The obliquity has to come from the same frame as the rotated states, or the ecliptic
    // elements would mix two epochs.
    s.cosEps = static_cast<double>(f.cosEps);
    s.sinEps = static_cast<double>(f.sinEps);
  }

  s.massRatio.assign(static_cast<size_t>(n) + 1, 0.0);
  s.centralConstant.assign(static_cast<size_t>(n) + 1, 0.0);
  s.geocentric.assign(static_cast<size_t>(n) + 1, 0);
  // The constant is derived from the mass of body 0 only for a full state file with a positive
  // central mass; otherwise the standard heliocentric constant is used.
  const double sunK = static_cast<double>(st.fullStateFile != kOff && b.mass[0] > 0
                                              ? files::FullStateConstant(b.mass[0])
                                              : files::HeliocentricConstant());
  const double earthMass = b.earthIndex >= 0 && b.earthIndex <= n ? static_cast<double>(b.mass[b.earthIndex]) : 0;
  for (int i = 1; i <= n; ++i) {
    // As the copies hold them: the Moon, and the minor bodies of a satellite file.
    const bool geo = i == b.moonIndex ||
                     ((st.ownMajorBodies != kOff || st.satelliteMode != kOff) && i > b.majorCount);
    // This flag must agree with the constant chosen on the next line: it later selects the units
    // of a, q and the period and the green name.
    s.geocentric[i] = geo ? 1 : 0;
    s.centralConstant[i] = geo ? static_cast<double>(files::GeocentricConstant()) : sunK;
    const double m = static_cast<double>(b.mass[i]);
    // Minor bodies are tested first and get ratio 0, satellites included. The Moon is measured
    // against the Earth, the rest against body 0: 0.0735 over 5.97 gives about 0.0123. A missing
    // divisor gives 0, not a division by zero.
    if (i > b.majorCount)
      s.massRatio[i] = 0;
    else if (i == b.moonIndex)
      s.massRatio[i] = earthMass > 0 ? m / earthMass : 0;
    else
      s.massRatio[i] = b.mass[0] > 0 ? m / static_cast<double>(b.mass[0]) : 0;
  }
  // Comes last because it reads the final states and the final obliquity of the scene.
  ComputeMeanPlane(s, b.mass, b.earthIndex, b.moonIndex);
}

// ------------------------------------------------------------------- rows

ElementRow ComputeElementRow(const ElementsScene& s, const ElementsSettings& settings, int i) {
  // The elements and the state in r and v are given in the same plane, so each branch fills both.
  // The caller must pass a body whose slot exists in the state vectors; only the three auxiliary
  // lists are checked for length.
  ElementRow row;
  row.body = i;
  row.geocentric = i < static_cast<int>(s.geocentric.size()) && s.geocentric[i] != 0;
  const double p[3] = {s.x[i], s.y[i], s.z[i]};
  const double v[3] = {s.vx[i], s.vy[i], s.vz[i]};
  files::KeplerContext ctx;
  ctx.AU = s.AU;
  // A missing or zero constant, as in slot 0, falls back to the heliocentric one.
  ctx.centralConstant = i < static_cast<int>(s.centralConstant.size()) && s.centralConstant[i] > 0
                            ? s.centralConstant[i]
                            : files::HeliocentricConstant();
  const double m = i < static_cast<int>(s.massRatio.size()) ? s.massRatio[i] : 0;
  files::StateVector sv;
  // The vectors are turned into mean-plane axes beforehand, so kEquator here means no further
  // rotation: the x-y plane of the input is the reference plane.
  if (settings.elementsPlane == 1) {
    double pr[3], vr[3];
    Apply(s.meanPlane, p, pr);
    Apply(s.meanPlane, v, vr);
    sv = {pr[0], pr[1], pr[2], vr[0], vr[1], vr[2]};
    row.el = files::StateToElements(files::ElementPlane::kEquator, m, sv, ctx);
    for (int k = 0; k < 3; ++k) row.r[k] = pr[k], row.v[k] = vr[k];
    return row;
  }
  sv = {p[0], p[1], p[2], v[0], v[1], v[2]};
  if (settings.elementsPlane == -1) {
    row.el = files::StateToElements(files::ElementPlane::kEquator, m, sv, ctx);
    for (int k = 0; k < 3; ++k) row.r[k] = p[k], row.v[k] = v[k];
    return row;
  }
  // Of date, the scene's obliquity is handed over to match its rotated states; for J2000 the
  // conversion is called without one.
  const bool ofDate = settings.elementsOfDate;
  row.el = ofDate ? files::StateToElements(files::ElementPlane::kEclipticOfDate, m, sv, ctx,
                                           s.cosEps, s.sinEps)
                  : files::StateToElements(files::ElementPlane::kEclipticJ2000, m, sv, ctx);
  // For J2000 the rectangular state is turned with kRectangularObliquityDeg, not with the scene's
  // obliquity. The statics are computed once, on the first call that gets here.
  static const double kCos = std::cos(kRectangularObliquityDeg * M_PI / 180);
  static const double kSin = std::sin(kRectangularObliquityDeg * M_PI / 180);
  const double c = ofDate ? s.cosEps : kCos, sn = ofDate ? s.sinEps : kSin;
  ToEcliptic(c, sn, p, row.r);
  ToEcliptic(c, sn, v, row.v);
  return row;
}

void AppendElementColumns(std::string& out, const ElementRow& row, const ElementsScene& scene,
                          const ElementsSettings& settings, ElementStyle style) {
  const files::OsculatingElements& el = row.el;
  // The rectangular pair prints r and v as they are, in Gm and km/s for geocentric rows too, and
  // skips the unit scaling below.
  if (settings.elementPair == 3) {
    const char* pm = style == ElementStyle::Screen   ? " #####.####### "
                     : style == ElementStyle::Record ? " ######.############"
                                                     : " #####.#######";
    const char* vm = style == ElementStyle::Screen   ? "#####.########"
                     : style == ElementStyle::Record ? " #####.############"
                                                     : " ####.########";
    for (int k = 0; k < 3; ++k) out += FormatMask(pm, row.r[k]);
    for (int k = 0; k < 3; ++k) out += FormatMask(vm, row.v[k]);
    out += ' ';
    return;
  }
  const bool dump = style == ElementStyle::Dump;
  const char* gap = dump ? " " : "  ";
  out += FormatMask("###.######### ", static_cast<double>(el.e));
  if (!dump) out += ' ';
  out += FormatMask("###.####### ", static_cast<double>(el.i));
  out += gap;
  out += FormatMask("###.####### ", static_cast<double>(el.argPerihelion));
  out += gap;
  out += FormatMask("###.####### ", static_cast<double>(el.node));
  out += ' ';
  // Geocentric rows: a and q in thousands of km, periods in days; else AU and years.
  const double Q = row.geocentric ? 1000 * scene.AU : 1;
  // a and q are in AU, so 1000 * AU in Gm turns them into thousands of km: 0.00257 becomes about
  // 384.5. The mean motion is in degrees per day, so 360 / n is in days and only heliocentric rows
  // are divided by 365.25.
  const double R = row.geocentric ? 1 : 1 / 365.25;
  const double a = static_cast<double>(el.a), q = static_cast<double>(el.q);
  const double n = static_cast<double>(el.n), M0 = static_cast<double>(el.meanAnomaly);
  const double e = static_cast<double>(el.e);
  switch (settings.elementPair) {
    case 0:
      // The limit applies to a in AU before scaling, and to its size, as a is negative for a
      // hyperbola. The blanks match the width of the mask plus its space, which keeps M0 in its
      // column.
      if (std::fabs(a) >= 10000) {
        out.append(dump ? 17 : 18, ' ');
      } else {
        out += FormatMask(dump ? "#####.######### " : "#####.#########  ", Q * a);
        out += ' ';
      }
      out += FormatMask("* 0.0000000", M0);
      break;
    case 1: {
      // JD - Tp from the mean anomaly, the ellipse's taken nearest perihelion.
      double m = M0;
      // An anomaly of 350 degrees becomes -10; at 0.5 degrees per day that gives -20, a perihelion
      // 20 days ahead. Open orbits are left alone, since their anomaly does not wrap.
      if (e < 1 && m > 180) m -= 360;
      const double sinceTp = n != 0 ? m / n : 0;
      out += FormatMask("###.######### ", Q * q);
      out += ' ';
      // The limits differ because a minus sign takes one of the six integer places: 999999 still
      // fits, -100000 does not.
      out += FormatMask(sinceTp <= -100000 || sinceTp >= 1000000 ? "########.####" : "######.#######",
                        sinceTp);
      break;
    }
    default: {
      // No period for an open orbit.
      const double period = n > 0 ? 360 / n * R : 0;
      // The five integer places hold periods below 100000. For n = 0.9856 the period is 365.26
      // days, printed as about 1.00003 years.
      if (n <= 0 || e >= 1 || period >= 100000)
        out.append(17, ' ');
      else
        out += FormatMask("#####.#########  ", period);
      out += ' ';
      out += FormatMask("* 0.0000000", M0);
      break;
    }
  }
  out += ' ';
}

std::string ElementColumns(const ElementRow& row, const ElementsScene& scene,
                           const ElementsSettings& settings, ElementStyle style) {
  std::string out;
  out.reserve(128);
  AppendElementColumns(out, row, scene, settings, style);
  return out;
}

std::string ElementsColumnHeader(int pair) {
  if (pair == 3) return "X              Y              Z             Vx            Vy            Vz";
  const std::string base = "e             i            w            Node          ";
  if (pair == 1) return base + " q             JD-Tp";
  if (pair == 2) return base + "   T0           M0";
  return base + "   a            M0";
}

std::string ElementsTitle(const ElementsScene& s, const ElementsSettings& settings) {
  // The plane names are padded to one width, as are the equinox texts, so the rest of the title
  // stays put when Q or D is pressed.
  std::string t = settings.elementsPlane == -1 ? " Equator. "
                  : settings.elementsPlane == 1 ? " MeanPlane"
                                                : " Ecliptic ";
  t += " Osculating Elements ";
  if (!settings.elementsOfDate)
    t += "(J2000.0)";
  else if (s.refEquinoxYear == 0)
    t += "  (Date) ";
  else
    t += "(" + FormatMask("#####.#", s.refEquinoxYear) + ")";
  return t + " at JD " + FormatMask("#######.######  ", kJulianDayJ2000 + s.epoch);
}

// ----------------------------------------------------------------- screen

int DrawElementsScreen(const ElementsScene& s, const ElementsSettings& settings,
                       const ElementsScreenContext& c, Page& page) {
  const BodySet& b = c.bodies;
  const double jd = kJulianDayJ2000 + s.epoch;
  page.Add(1, 1, ElementsTitle(s, settings), kWhite, kRed);
  page.Add(2, 1, PadRight(" Elements in green are Geocentric, a/q in 1000Km, T0 in d ", 63), kWhite,
           kGreen);
  page.Add(3, 1, std::string(80, ' '), kYellow, kBlue);
  const timescale::CalendarParts cp =
      timescale::CalendarFromEpoch(s.epoch + kCalendarShift, 0, timescale::TimeUnit::kCentisecond);
  page.Add(1, 64,
           "Date:" + cp.dateText + ":" + cp.timeText,
           kYellow, kGreen);
  page.Add(2, 64, " JD :" + FormatMask("##########.######", jd), kYellow, kGreen);
  // Only the first letter of the unit is shown; an empty name is harmless, as substr(0, 1) then
  // gives an empty string.
  if (s.bodyCount < 19)
    page.Add(3, 64,
             "Step :" + FormatMask("#####.### ", c.stepInUnits) + c.unitName.substr(0, 1) + " ",
             kYellow, kGreen);
  page.Add(4, 1, "Body            " + ElementsColumnHeader(settings.elementPair), kWhite, kRed);

  // With 26 rows at most 17 bodies are listed, in rows 5 to 21; the key help takes 22 to 24 and
  // the prompt 26.
  const int last = std::min(s.bodyCount, c.consoleRows - 9);
  int row = 5;
  for (int i = 1; i <= last; ++i, ++row) {
    const ElementRow r = ComputeElementRow(s, settings, i);
    // The index test comes first because the exclusion list has entries only for the perturber
    // slots. An excluded body gets a black name even if it is geocentric.
    const bool excluded = i < kPerturberSlots && b.perturberExcluded[i] != 0;
    const int nameBg = excluded ? kBlack : (r.geocentric ? kGreen : kBlue);
    page.Add(row, 1, TableName(b, i), kLightCyan, nameBg);
    page.Add(row, 10, ElementColumns(r, s, settings, ElementStyle::Screen),
             c.options.Shown(i) ? kYellow : kBrown, kBlue);
  }
  // ElementsClickKey repeats this layout: three rows, with keys starting at columns 6 and 65.
  // Moving an entry here means changing it there too.
  const int help = row;
  page.Add(help, 6, "&   Toggle (a,M0), (q,Tp), (T0,M0) or (R, V) ", kLightGreen, kBlack);
  page.Add(help, 65, "B   Back-step ", c.options.backStep ? kWhite : kLightGreen, kBlack);
  page.Add(help + 1, 6, "Q   Toggle Eclip. Equat. or MeanPlane Elements ", kLightGreen, kBlack);
  page.Add(help + 1, 65, "F   File Output ", kLightGreen, kBlack);
  page.Add(help + 2, 6, "M   Dump screen to file ", kLightGreen, kBlack);
  page.Add(help + 2, 65, "D   Equin. of Date ",
           settings.elementsOfDate ? kWhite : kLightGreen, kBlack);
  page.Add(c.consoleRows, 4,
           " Press Spacebar for Next Step, Any Other Key for Normal Ephemeris Output ",
           kLightRed, kBlack);
  return help;
}

// Writes every body, not just those that fit on the screen. The text is complete before the file
// is touched, and dumpPending is left for the caller to clear.
std::string WriteOscelDat(const std::string& path, const ElementsScene& s,
                          const ElementsSettings& settings, const BodySet& b) {
  std::string text;
  for (int i = 1; i <= s.bodyCount; ++i) {
    const ElementRow r = ComputeElementRow(s, settings, i);
    // A body without a catalogue entry is written with number 0.
    const int number = i < static_cast<int>(b.bodyNumber.size()) ? b.bodyNumber[i] : 0;
    text += FormatMask("#######  ", number) + TableName(b, i) +
            ElementColumns(r, s, settings, ElementStyle::Dump) + "\n";
  }
  int error = 0;
  if (!ReplaceFile(path, text, &error))
    return "ERROR " + std::to_string(WriteErrorNumber(error)) +
           " is in DrawElementsScreen: cannot write " + path + " (" + DescribeWriteError(error) + ")";
  return "";
}

// ------------------------------------------------------------------- keys

char ElementsClickKey(int row, int col, int help, int lastRow) {
  const bool left = col >= 6 && col <= 54, right = col >= 65 && col <= 79;
  if (row == help) return left ? '&' : (right ? 'B' : '\0');
  if (row == help + 1) return left ? 'Q' : (right ? 'F' : '\0');
  if (row == help + 2) return left ? 'M' : (right ? 'D' : '\0');
  // Reached only when the row is not a help row. Columns 38 and 39 between the two halves of the
  // prompt give no key.
  if (row == lastRow) {
    if (col >= 5 && col <= 37) return ' ';
    if (col >= 40 && col <= 79) return kLeaveKey;
  }
  // The caller has to drop this value, because ApplyElementsKey would take it for any other key
  // and leave the screen.
  return '\0';
}

// Changes the settings only and tells the caller what to do next; nothing is drawn, written or
// integrated here. Letters work in either case.
ElementsAction ApplyElementsKey(char key, ElementsSettings& s, EphemerisOptions& o) {
  if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
  switch (key) {
    case ' ':
      return ElementsAction::Advance;
    case '&':
      s.elementPair = (s.elementPair + 1) % 4;
      return ElementsAction::Redraw;
    case 'Q':
      // Mean plane -> ecliptic -> equator -> mean plane.
      s.elementsPlane = s.elementsPlane == 1 ? 0 : (s.elementsPlane == 0 ? -1 : 1);
      return ElementsAction::Redraw;
    case 'B':
      o.backStep = !o.backStep;
      return ElementsAction::BackStep;
    case 'M':
      // Only a request: the file is written with the redraw that this action asks for.
      s.dumpPending = true;
      return ElementsAction::Redraw;
    case 'D':
      s.elementsOfDate = !s.elementsOfDate;
      // Elements of date need precession, so it is switched on with them. Switching back to J2000
      // does not turn it off again.
      if (s.elementsOfDate) o.precession = true;
      return ElementsAction::Redraw;
    case 'F':
      return ElementsAction::FileOutput;
    default:
      return ElementsAction::Leave;
  }
}

}  // namespace travo::reduce
