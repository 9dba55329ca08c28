/*
 * Computes the geometry of the view: directions and positions become picture coordinates and
 * pixels, and pixels become directions again. MakeProjectionFrame condenses the view's settings,
 * ProjectDirection takes a direction through ToHorizontalFrame (when horizontal) and ViewFrame to
 * X and Y, and PictureToPixel scales these to the window. PixelToDirection walks the same chain
 * backwards, so a changed sign or axis in one must be mirrored in the other. SkyCoordinates serves
 * the sky view, while OrbitCoordinates and OsculatingOrbits serve the orbit view and must shift
 * and turn their pictures alike. BuildStarLevels has to run before FirstStarDrawn and
 * StarCoordinates can use its order.
 */
#include "graphics/graphic_view.h"

#include <algorithm>
#include <cmath>

#include "frame/ecliptic_rotation.h"

namespace travo::graphics {

namespace {

// Keeps an acos argument in its domain: a cosine rounded just above 1 would otherwise give NaN.
double Clamp1(double x) { return x > 1 ? 1 : (x < -1 ? -1 : x); }

}  // namespace

ProjectionFrame MakeProjectionFrame(const GraphicView& view) {
  ProjectionFrame f;
  f.polar = view.polarView;
  f.horizontal = view.horizontalView;
  f.recentredHorizontal = view.horizontalView && view.viewRotated;
  f.halfWidth = view.viewHalfWidth;
  f.halfHeight = view.viewHalfHeight;
  // The cosine of the angle from the centre to a window corner: half extents 0.3 and 0.4 give 0.5
  // radian and 0.878. The floor of 0 stops the picture at the hemisphere, and the small margin
  // keeps points lying exactly on the edge.
  f.polarLimit =
      std::max(std::cos(std::sqrt(f.halfWidth * f.halfWidth + f.halfHeight * f.halfHeight)), 0.0) -
      1e-5;
  // For a half width of pi this is -1.1, which no cosine reaches, so the whole sky passes.
  f.plainLimit = std::cos(f.halfWidth) - 0.1;
  f.zenith = view.zenithDirection;
  // In a horizontal view the centre is given as (south, east, up), where (0, 0, 1) is the zenith;
  // otherwise it is in the frame of the directions. ProjectDirection converts the direction
  // accordingly before using it.
  if (view.horizontalView)
    f.centre = f.recentredHorizontal ? view.savedHorizontalView : std::array<double, 3>{0, 0, 1};
  else
    f.centre = view.viewCentre;
  // The sign multiplies both picture axes, which turns the picture by half a circle. A horizontal
  // view ignores the setting.
  f.southUpSign = view.southUp && !view.horizontalView ? -1 : 1;
  f.width = view.width;
  f.height = view.height;
  return f;
}

// Components of u towards south, east and the zenith z, which must be a unit vector. With z = (1,
// 0, 0) the pole (0, 0, 1) becomes (-1, 0, 0), due north on the horizon. The floor on e avoids a
// division by zero when z points to a pole.
std::array<double, 3> ToHorizontalFrame(const std::array<double, 3>& z,
                                        const std::array<double, 3>& u) {
  const double e = std::max(std::sqrt(z[0] * z[0] + z[1] * z[1]), 1e-10);
  return {((z[0] * u[0] + z[1] * u[1]) * z[2] - e * e * u[2]) / e,
          (z[0] * u[1] - z[1] * u[0]) / e, z[0] * u[0] + z[1] * u[1] + z[2] * u[2]};
}

std::array<double, 3> FromHorizontalFrame(const std::array<double, 3>& z,
                                          const std::array<double, 3>& h) {
  // The rows of ToHorizontalFrame are orthonormal: the inverse is the transpose.
  const double e = std::max(std::sqrt(z[0] * z[0] + z[1] * z[1]), 1e-10);
  const double south[3] = {z[0] * z[2] / e, z[1] * z[2] / e, -e};
  const double east[3] = {-z[1] / e, z[0] / e, 0};
  std::array<double, 3> u;
  for (int k = 0; k < 3; ++k) u[k] = h[0] * south[k] + h[1] * east[k] + h[2] * z[k];
  return u;
}

// Takes p into axes built on the centre v: ez along v, ey to the east and ex to the south. The
// polar form returns the components (ex, ey, ez), the plain form (ez, ey, -ex), so that the centre
// lies on z1 or on x1. For v = (1, 0, 0) the plain form returns p unchanged.
void ViewFrame(const std::array<double, 3>& v, bool polarForm, double px, double py, double pz,
               double& x1, double& y1, double& z1) {
  double a = v[0];
  const double b = v[1], c = v[2];
  // East is undefined at a pole. The tiny a settles it, and v = (0, 0, 1) then gives the plain x,
  // y, z axes.
  if (a == 0 && b == 0) a = 1e-9;
  const double e = std::sqrt(a * a + b * b);
  const double s = a * px + b * py;
  if (polarForm) {
    x1 = s * c / e - e * pz;
    y1 = (a * py - b * px) / e;
    z1 = s + c * pz;
  } else {
    x1 = s + c * pz;
    y1 = (a * py - b * px) / e;
    z1 = e * pz - s * c / e;
  }
}

// Gives X and Y in radians from the view's centre. The polar picture keeps the true angular
// distance from the centre, and the plain one shows longitude and latitude about it. East is to
// the left, as the sky is seen from inside, hence the minus signs. A direction beyond the limit
// gets kNotVisible in both coordinates.
void ProjectDirection(const ProjectionFrame& f, double ux, double uy, double uz, double& X,
                      double& Y) {
  if (f.horizontal) {
    const std::array<double, 3> h = ToHorizontalFrame(f.zenith, {ux, uy, uz});
    ux = h[0], uy = h[1], uz = h[2];
  }
  double x1, y1, z1;
  // The horizontal view takes the polar form of the view frame in both projections.
  ViewFrame(f.centre, f.polar || f.horizontal, ux, uy, uz, x1, y1, z1);
  if (f.polar) {
    // Written as a negation so that a NaN also counts as not visible.
    if (!(z1 > f.polarLimit)) {
      X = Y = kNotVisible;
      return;
    }
    const double r = std::max(std::sqrt(x1 * x1 + y1 * y1), 1e-10);
    // Close to the centre the cosine is flat and acos loses digits, so the angle is taken from its
    // sine there. The switch comes at about 4.5e-5 radian.
    const double rho = z1 >= 0.999999999 ? std::asin(std::min(r, 1.0)) : std::acos(Clamp1(z1));
    X = -rho * y1 / r;
    Y = -rho * x1 / r;
    return;
  }
  // About the zenith the polar form gives (south, east, up), so the plain
  // picture shows azimuth across and altitude up. A re-centred view turns the
  // form about its own centre: the exchange puts that centre at the origin
  // with the zenith up.
  if (f.horizontal && f.recentredHorizontal) {
    const double t = x1;
    x1 = z1;
    z1 = -t;
  }
  if (!(x1 > f.plainLimit)) {
    X = Y = kNotVisible;
    return;
  }
  X = -std::atan2(y1, x1);
  // The floor on the divisor lets the poles of the view frame come out as plus or minus pi/2
  // without a division by zero.
  Y = std::atan(z1 / std::max(std::sqrt(x1 * x1 + y1 * y1), 1e-300));
}

// Pixel rows run downwards, so Y enters with the opposite sign to X. With width 640 and half width
// pi, X = -pi/2 lands at 320 - 160 = 160.
void PictureToPixel(const ProjectionFrame& f, double X, double Y, double& px, double& py) {
  const double hw = std::round(f.width / 2.0), hh = std::round(f.height / 2.0);
  px = hw + f.southUpSign * X * hw / f.halfWidth;
  py = hh - f.southUpSign * Y * hh / f.halfHeight;
}

// The sign is 1 or -1, so multiplying by it again undoes the turn. Pixel 160 of 640 with half
// width pi gives (0.5 - 1) * pi = -pi/2.
void PixelToPicture(const ProjectionFrame& f, double px, double py, double& X, double& Y) {
  X = (2 * px / f.width - 1) * f.halfWidth * f.southUpSign;
  Y = (1 - 2 * py / f.height) * f.halfHeight * f.southUpSign;
}

std::array<double, 3> PixelToDirection(const ProjectionFrame& f, double px, double py) {
  double X, Y;
  PixelToPicture(f, px, py, X, Y);
  double x1, y1, z1;
  if (f.polar) {
    const double rho = std::sqrt(X * X + Y * Y);
    // sin(rho) / rho tends to 1 at the centre, where the division itself would be 0 / 0.
    const double sr = rho > 1e-15 ? std::sin(rho) / rho : 1.0;
    x1 = -Y * sr;
    y1 = -X * sr;
    z1 = std::cos(rho);
  } else {
    const double lambda = -X, phi = Y;
    x1 = std::cos(lambda) * std::cos(phi);
    y1 = std::sin(lambda) * std::cos(phi);
    z1 = std::sin(phi);
    if (f.horizontal && f.recentredHorizontal) {
      // Undo the exchange of ProjectDirection.
      const double t = z1;
      z1 = x1;
      x1 = -t;
    }
  }
  // Back from the view frame: p = X1 ex + Y1 ey + Z1 ez (polar form) or
  // (X1, Y1, Z1) = (ez, ey, -ex) . p (plain form).
  double a = f.centre[0];
  const double b = f.centre[1], c = f.centre[2];
  // The same substitution as in ViewFrame; a different one would turn the axes of a view centred
  // on a pole against those used for drawing.
  if (a == 0 && b == 0) a = 1e-9;
  const double e = std::sqrt(a * a + b * b);
  const double ex[3] = {a * c / e, b * c / e, -e};
  const double ey[3] = {-b / e, a / e, 0};
  const double ez[3] = {a, b, c};
  std::array<double, 3> p;
  const bool polarForm = f.polar || f.horizontal;
  for (int k = 0; k < 3; ++k)
    p[k] = polarForm ? x1 * ex[k] + y1 * ey[k] + z1 * ez[k]
                     : x1 * ez[k] + y1 * ey[k] - z1 * ex[k];
  // The axes are only as long as f.centre is, so the result is brought back to length 1.
  const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  if (len > 0)
    for (double& q : p) q /= len;
  return f.horizontal ? FromHorizontalFrame(f.zenith, p) : p;
}

// For the orbit view, where the extents are lengths and not angles. Adds back the centre that
// OrbitCoordinates subtracts: three quarters across a window of half width 1000 is 500 to the
// right of the centre. A pixel carries no depth, so the third component is 0.
std::array<double, 3> PixelToPosition(const GraphicView& view, double px, double py) {
  const double u = (2 * px / view.width - 1) * view.viewHalfWidth;
  const double v = (1 - 2 * py / view.height) * view.viewHalfHeight;
  return {u + view.viewCentre[0], v + view.viewCentre[1], 0};
}

void DirectionToPixel(const ProjectionFrame& f, const std::array<double, 3>& u, double& px,
                      double& py) {
  // The pixel is computed without the south-up turn, whatever f says.
  ProjectionFrame g = f;
  g.southUpSign = 1;
  double X, Y;
  if (f.polar) {
    std::array<double, 3> p = u;
    if (f.horizontal) p = ToHorizontalFrame(f.zenith, u);
    double x1, y1, z1;
    ViewFrame(f.centre, true, p[0], p[1], p[2], x1, y1, z1);
    // More than 90 degrees from the centre there is no place on the polar picture, so a fixed
    // stand-off position is returned.
    if (z1 <= 0) {
      PictureToPixel(g, kBehindPolar, kBehindPolar, px, py);
      return;
    }
  }
  ProjectDirection(f, u[0], u[1], u[2], X, Y);
  PictureToPixel(g, X, Y, px, py);
}

// The order of the tests matters, since a view can be horizontal and polar at once and the zenith
// then takes precedence.
std::array<double, 3> DefaultViewCentre(const GraphicView& view) {
  if (view.orbitView) return {0, 0, 0};
  if (view.horizontalView) return view.zenithDirection;
  if (view.polarView) return {0, 0, 1};
  return {1, 0, 0};
}

void SetOrbitView(GraphicView& view, bool orbit) {
  view.orbitView = orbit;
  if (orbit) {
    // Lengths in the orbit view, radians in the sky view, where pi by pi/2 covers the whole sky.
    view.viewHalfWidth = 1000, view.viewHalfHeight = 800;
    view.showStars = false;
    view.gridMode = kGridOff;
  } else {
    view.viewHalfWidth = kPiD, view.viewHalfHeight = kPiD / 2;
  }
  // With the base equal to the current height RecomputeZoom finds a ratio of 1, which is zoom
  // level 0.
  view.baseHalfHeight = view.viewHalfHeight;
  view.viewRotated = view.followBody = false;
  view.viewReset = true;
}

void FitExtents(GraphicView& view, int width, int height) {
  if (width <= 0 || height <= 0 || !(view.viewHalfHeight > 0)) return;
  // The height is kept and the width follows the window's shape, so both axes have the same scale:
  // pi/2 in a window of 1000 by 500 gives a half width of pi.
  view.viewHalfWidth = view.viewHalfHeight * width / height;
}

double WholeSkyHalfHeight(const GraphicView& view, int width, int height) {
  if (view.polarView || view.horizontalView || width <= 0 || height <= 0) return kPiD / 2;
  // The plain picture needs a half width of pi after FitExtents. A square window therefore needs a
  // half height of pi, while at 1000 by 400 pi/2 is enough.
  return std::max(kPiD / 2, kPiD * height / width);
}

void RecomputeZoom(GraphicView& view) {
  // Each doubling of the magnification adds 2 to zoomLevel and 4 to the bonus, which stops at 40.
  // A ratio of 4 gives level 4 and bonus 8; with brightness 0 the offset is -8. Both heights must
  // be positive for the logarithm.
  const double ratio = view.baseHalfHeight / view.viewHalfHeight;
  view.zoomLevel = static_cast<int>(std::lround(2 * std::log2(ratio)));
  const int bonus = std::min(40, static_cast<int>(std::lround(4 * std::log2(ratio))));
  // This floor keeps starLevelOffset at 8 or below, so the limit in FirstStarDrawn cannot fall
  // under 4, or 0 in black and white.
  view.brightness = std::max(view.brightness, -bonus - 8);
  view.starLevelOffset = -view.brightness - bonus;
}

// ---------------------------------------------------------------- grid net

void BuildGridNet(GridNet& net) {
  // Meridians stand 5 degrees apart and run from -85 to 85 degrees in half-degree steps; the
  // parallels cover the same latitudes. The points are unit vectors in the net's own axes, and
  // RotateGridNet turns them in place later.
  const double deg = kPiD / 180;
  net.mx.resize(kMeridians * kMeridianPoints);
  net.my.resize(net.mx.size());
  net.mz.resize(net.mx.size());
  for (int i = 0; i < kMeridians; ++i) {
    const double lambda = 5.0 * i * deg;
    for (int j = -170; j <= 170; ++j) {
      const double phi = 0.5 * j * deg;
      const size_t k = static_cast<size_t>(i * kMeridianPoints + j + 170);
      net.mx[k] = static_cast<float>(std::cos(lambda) * std::cos(phi));
      net.my[k] = static_cast<float>(std::sin(lambda) * std::cos(phi));
      net.mz[k] = static_cast<float>(std::sin(phi));
    }
  }
  net.px.resize(kParallels * kParallelPoints);
  net.py.resize(net.px.size());
  net.pz.resize(net.px.size());
  for (int i = -17; i <= 17; ++i) {
    const double phi = 5.0 * i * deg;
    // Step 720 repeats the point at 0 degrees, so that each parallel closes.
    for (int j = 0; j <= 720; ++j) {
      const double lambda = 0.5 * j * deg;
      const size_t k = static_cast<size_t>((i + 17) * kParallelPoints + j);
      net.px[k] = static_cast<float>(std::cos(lambda) * std::cos(phi));
      net.py[k] = static_cast<float>(std::sin(lambda) * std::cos(phi));
      net.pz[k] = static_cast<float>(std::sin(phi));
    }
  }
  net.mX.assign(net.mx.size(), static_cast<float>(kNotVisible));
  net.mY = net.mX;
  net.pX.assign(net.px.size(), static_cast<float>(kNotVisible));
  net.pY = net.pX;
  net.orientation = 0;
}

int NetOrientation(const GridNet& net) {
  // Point 170 of meridian 18 was built at longitude 90, latitude 0, on the y axis. A turn about x
  // lifts or lowers it, so the sign of its z tells the net's state; the threshold absorbs
  // rounding.
  const float z = net.mz[static_cast<size_t>(18 * kMeridianPoints + 170)];
  return z > 0.001f ? 1 : (z < -0.001f ? -1 : 0);
}

void RotateGridNet(GridNet& net, bool eclipticDisplay, int gridMode, double cosEps,
                   double sinEps) {
  if (net.mx.empty()) BuildGridNet(net);
  // 0 means that the net's own axes already suit the display. -1 takes an equatorial net into an
  // ecliptic display, and +1 an ecliptic net into an equatorial one.
  int target = 0;
  if (eclipticDisplay && gridMode != kGridEcl) target = -1;
  if (!eclipticDisplay && gridMode == kGridEcl) target = 1;
  // Each turn moves the orientation by one; from +1 to -1 takes two.
  for (int turns = 0; turns < 2 && net.orientation != target; ++turns) {
    const double s = target > net.orientation ? 1 : -1;
    auto turn = [&](std::vector<float>& y, std::vector<float>& z) {
      for (size_t k = 0; k < y.size(); ++k) {
        double yy = y[k], zz = z[k];
        frame::EclipticToEquator(cosEps, s * sinEps, yy, zz);  // s -1: to the ecliptic
        y[k] = static_cast<float>(yy);
        z[k] = static_cast<float>(zz);
      }
    };
    // The turn is about the x axis, so mx and px stay as they are.
    turn(net.my, net.mz);
    turn(net.py, net.pz);
    net.orientation = NetOrientation(net);
  }
}

// ---------------------------------------------------------------- stars

int StarLevelOf(int32_t magnitudeCode) {
  // Only the remainder modulo 1024 counts. A remainder of 111 gives m = 2 and level 0, 191 gives m
  // = 4 and level 8: four levels to one step of m, and negative levels for m below 2.
  const double m = ((magnitudeCode % 1024) - 31) * 0.1 / 4;
  return static_cast<int>(std::lround(4 * m - 8));
}

// Stars are numbered from 1, so magnitudeCode needs count + 1 entries. The sort is stable and
// keeps catalogue order within a level.
void BuildStarLevels(const std::vector<int32_t>& magnitudeCode, int count, StarLevels& levels) {
  levels.count = count;
  levels.level.assign(static_cast<size_t>(count) + 1, 0);
  levels.sorted.assign(static_cast<size_t>(count) + 1, 0);
  for (int i = 1; i <= count; ++i) {
    levels.level[i] = StarLevelOf(magnitudeCode[i]);
    levels.sorted[i] = i;
  }
  std::stable_sort(levels.sorted.begin() + 1, levels.sorted.end(),
                   [&](int a, int b) { return levels.level[a] > levels.level[b]; });
  // levelStart[L]: the first position whose level is L or below, so that a
  // level with no star of its own still starts where the fainter ones end.
  levels.levelStart.fill(1);
  // One sweep is enough, since pos only grows while L falls. Sorted levels 9, 5, 5, 2 give start 1
  // for L from 9 up, 2 for 5 to 8, 4 for 2 to 4, and 5, past the end, for 1 and 0.
  int pos = 1;
  for (int L = 511; L >= 0; --L) {
    while (pos <= count && levels.level[levels.sorted[pos]] > L) ++pos;
    levels.levelStart[L] = pos;
  }
}

int FirstStarDrawn(const StarLevels& levels, const GraphicView& view) {
  // L is the faintest level drawn: 12 is m = 5 and 8 is m = 4. An offset of -8 raises 12 to 20,
  // which is m = 7.
  const int L = (view.blackAndWhite ? 8 : 12) - view.starLevelOffset;
  return levels.levelStart[static_cast<size_t>(std::clamp(L, 0, 511))];
}

// ---------------------------------------------------------------- coordinates

void BodyPicture::Resize(int n) {
  // n is the last index, not a count, hence the extra element.
  const size_t m = static_cast<size_t>(n) + 1;
  for (auto* v : {&X, &Y, &radius, &distance, &fraction, &sunDx, &sunDy, &ux, &uy, &uz})
    v->resize(m, 0);
  // New entries start far outside the window; entries that already exist keep their last pixel.
  lastPx.resize(m, 1 << 20);
  lastPy.resize(m, 1 << 20);
}

void SkyCoordinates(const GraphicView& view, const BodyPositions& in, BodyPicture& out) {
  out.Resize(in.last);
  out.last = in.last;
  const ProjectionFrame f = MakeProjectionFrame(view);
  // Everything is seen from body c, and body 0 is taken as the source of light for the phases.
  const int c = in.centre;
  const double cx = in.x[c], cy = in.y[c], cz = in.z[c];
  const double sx = in.x[0] - cx, sy = in.y[0] - cy, sz = in.z[0] - cz;
  for (int j = 0; j <= in.last; ++j) {
    if (j == c) {
      out.X[j] = out.Y[j] = kNotVisible;
      out.distance[j] = 0;
      out.radius[j] = 0;
      out.fraction[j] = 1;
      out.sunDx[j] = out.sunDy[j] = 0;
      continue;
    }
    const double dx = in.x[j] - cx, dy = in.y[j] - cy, dz = in.z[j] - cz;
    const double dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    out.distance[j] = dist;
    if (dist <= 0) {
      out.X[j] = out.Y[j] = kNotVisible;
      continue;
    }
    const double ux = dx / dist, uy = dy / dist, uz = dz / dist;
    out.ux[j] = ux, out.uy[j] = uy, out.uz[j] = uz;
    const double r = in.radius ? in.radius[j] : 0;
    // The apparent radius as an angle. The cap at 1 gives 90 degrees when the centre lies inside
    // the body.
    out.radius[j] = std::asin(std::min(std::max(r, 0.0) / dist, 1.0));
    double X, Y;
    ProjectDirection(f, ux, uy, uz, X, Y);
    out.X[j] = X, out.Y[j] = Y;
    out.fraction[j] = 1;
    out.sunDx[j] = out.sunDy[j] = 0;
    if (j == 0) continue;
    const double wx = sx - dx, wy = sy - dy, wz = sz - dz;
    const double w = std::sqrt(wx * wx + wy * wy + wz * wz);
    if (w <= 0) continue;
    // The lit part of the disc follows from the angle between the line of sight and the line to
    // the Sun: 0 when the body stands before the Sun, 1 when the Sun is behind the observer, 0.5
    // at a right angle.
    out.fraction[j] = (1 - (dx * wx + dy * wy + dz * wz) / (dist * w)) / 2;
    // The limb towards the Sun, projected, gives the Sun's direction on the picture.
    const double qx = dx + r / w * wx, qy = dy + r / w * wy, qz = dz + r / w * wz;
    const double q = std::sqrt(qx * qx + qy * qy + qz * qz);
    double QX, QY;
    ProjectDirection(f, qx / q, qy / q, qz / q, QX, QY);
    double ddx = QX - X, ddy = QY - Y;
    // Across the seam of the plain projection the difference wraps.
    if (ddx > kPiD) ddx -= 2 * kPiD;
    // X = 3.1 and QX = -3.1 give -6.2, which becomes 0.083, the short way across the seam.
    if (ddx < -kPiD) ddx += 2 * kPiD;
    const double len = std::sqrt(ddx * ddx + ddy * ddy);
    if (len > 0 && X != kNotVisible && QX != kNotVisible) {
      // Scales the offset to the length of the apparent radius, so that it ends on the limb.
      out.sunDx[j] = ddx / (len / out.radius[j]);
      out.sunDy[j] = ddy / (len / out.radius[j]);
    }
  }
}

void OrbitCoordinates(const GraphicView& view, const BodyPositions& in,
                      const double (*axes)[3], BodyPicture& out) {
  out.Resize(in.last);
  out.last = in.last;
  const int c = in.centre;
  for (int j = 0; j <= in.last; ++j) {
    double d[3] = {in.x[j] - in.x[c], in.y[j] - in.y[c], in.z[j] - in.z[c]};
    // Taken before the change of axes, which does not alter lengths when the axes are orthonormal.
    out.distance[j] = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (axes) {
      double e[3];
      for (int k = 0; k < 3; ++k) e[k] = axes[k][0] * d[0] + axes[k][1] * d[1] + axes[k][2] * d[2];
      d[0] = e[0], d[1] = e[1], d[2] = e[2];
    }
    out.X[j] = d[0] - view.viewCentre[0];
    out.Y[j] = view.switchYZ ? d[2] - view.viewCentre[2] : d[1] - view.viewCentre[1];
    // A length here, whereas SkyCoordinates stores an angle in the same field.
    out.radius[j] = in.radius ? in.radius[j] : 0;
    out.fraction[j] = 1;
    out.sunDx[j] = out.sunDy[j] = 0;
    const double len = out.distance[j];
    if (len > 0) out.ux[j] = d[0] / len, out.uy[j] = d[1] / len, out.uz[j] = d[2] / len;
  }
  if (view.orientedView && view.orientedBody >= 0 && view.orientedBody <= in.last &&
      view.orientedBody != c) {
    // Copied before the loop, which overwrites this body's own entry.
    const double xb = out.X[view.orientedBody], yb = out.Y[view.orientedBody];
    const double L = std::sqrt(xb * xb + yb * yb);
    if (L > 0) {
      for (int j = 0; j <= in.last; ++j) {
        const double X = out.X[j], Y = out.Y[j];
        // Turns the picture about its origin until the oriented body points straight up: with (3,
        // 4) and L = 5 the body itself goes to (0, 5).
        out.X[j] = (X * yb - xb * Y) / L;
        out.Y[j] = (xb * X + yb * Y) / L;
      }
    }
  }
}

void OsculatingOrbits(const GraphicView& view, const BodyPositions& in, const double* vx,
                      const double* vy, const double* vz, const double* mass, double G,
                      int earthIndex, int moonIndex, const double (*axes)[3],
                      const std::vector<bool>* shown, OrbitLines& out) {
  out.body.clear();
  out.X.clear();
  out.Y.clear();
  const int c = in.centre;
  // The picture's (X, Y) of a display-frame position, before the turn of the
  // oriented view (as OrbitCoordinates).
  auto picture = [&](double px, double py, double pz, double& X, double& Y) {
    double d[3] = {px - in.x[c], py - in.y[c], pz - in.z[c]};
    if (axes) {
      double e[3];
      for (int k = 0; k < 3; ++k) e[k] = axes[k][0] * d[0] + axes[k][1] * d[1] + axes[k][2] * d[2];
      d[0] = e[0], d[1] = e[1], d[2] = e[2];
    }
    X = d[0] - view.viewCentre[0];
    Y = view.switchYZ ? d[2] - view.viewCentre[2] : d[1] - view.viewCentre[1];
  };
  double xb = 0, yb = 0, L = 0;
  const bool oriented = view.orientedView && view.orientedBody >= 0 &&
                        view.orientedBody <= in.last && view.orientedBody != c;
  if (oriented) {
    const int b = view.orientedBody;
    picture(in.x[b], in.y[b], in.z[b], xb, yb);
    L = std::sqrt(xb * xb + yb * yb);
  }
  // Body 0 is the default primary and gets no orbit of its own. Bodies beyond the end of shown
  // count as shown.
  for (int j = 1; j <= in.last; ++j) {
    if (shown && j < static_cast<int>(shown->size()) && !(*shown)[static_cast<size_t>(j)]) continue;
    // The Moon's ellipse is drawn about the Earth, or about body 0 when there is no valid Earth
    // index.
    const int p = j == moonIndex && earthIndex >= 0 && earthIndex <= in.last ? earthIndex : 0;
    if (p == j) continue;
    const double mu = G * (mass[p] + mass[j]);
    if (!(mu > 0)) continue;
    const double r[3] = {in.x[j] - in.x[p], in.y[j] - in.y[p], in.z[j] - in.z[p]};
    const double v[3] = {vx[j] - vx[p], vy[j] - vy[p], vz[j] - vz[p]};
    const double rl = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    const double v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (!(rl > 0)) continue;
    // The energy equation of two-body motion. With r = 1 and mu = 1 a speed of 1 gives a circle
    // with a = 1, while v2 = 2 gives 0, a parabola, which is skipped. Positions, velocities,
    // masses and G must share consistent units.
    const double inva = 2 / rl - v2 / mu;  // 1 / a
    if (!(inva > 0)) continue;              // open orbit
    const double a = 1 / inva;
    const double h[3] = {r[1] * v[2] - r[2] * v[1], r[2] * v[0] - r[0] * v[2],
                         r[0] * v[1] - r[1] * v[0]};
    const double hl = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    if (!(hl > 0)) continue;
    // Eccentricity vector (v x h) / mu - r / |r|, towards the perihelion.
    double ev[3] = {(v[1] * h[2] - v[2] * h[1]) / mu - r[0] / rl,
                    (v[2] * h[0] - v[0] * h[2]) / mu - r[1] / rl,
                    (v[0] * h[1] - v[1] * h[0]) / mu - r[2] / rl};
    const double e = std::sqrt(ev[0] * ev[0] + ev[1] * ev[1] + ev[2] * ev[2]);
    if (e >= 1) continue;
    double P[3];
    // A circle has no perihelion, and its eccentricity vector is mere rounding, so the present
    // radius serves as the first axis.
    if (e > 1e-12) for (int k = 0; k < 3; ++k) P[k] = ev[k] / e;
    else for (int k = 0; k < 3; ++k) P[k] = r[k] / rl;
    const double H[3] = {h[0] / hl, h[1] / hl, h[2] / hl};
    // Q = H x P lies in the orbit plane, 90 degrees ahead of P in the sense of the motion.
    const double Q[3] = {H[1] * P[2] - H[2] * P[1], H[2] * P[0] - H[0] * P[2],
                         H[0] * P[1] - H[1] * P[0]};
    const double b = a * std::sqrt(1 - e * e);
    std::vector<double> X(kOrbitLinePoints + 1), Y(kOrbitLinePoints + 1);
    for (int k = 0; k <= kOrbitLinePoints; ++k) {
      const double E = 2 * kPiD * k / kOrbitLinePoints;
      // Measured from the focus, where the primary stands: E = 0 gives the perihelion distance a(1
      // - e). The last point repeats the first and closes the line.
      const double ce = a * (std::cos(E) - e), se = b * std::sin(E);
      double px = in.x[p] + ce * P[0] + se * Q[0], py = in.y[p] + ce * P[1] + se * Q[1],
             pz = in.z[p] + ce * P[2] + se * Q[2];
      double Xk, Yk;
      picture(px, py, pz, Xk, Yk);
      // The same turn as in OrbitCoordinates; without it the ellipses would miss their bodies.
      if (oriented && L > 0) {
        const double x0 = Xk, y0 = Yk;
        Xk = (x0 * yb - xb * y0) / L;
        Yk = (xb * x0 + yb * y0) / L;
      }
      X[static_cast<size_t>(k)] = Xk;
      Y[static_cast<size_t>(k)] = Yk;
    }
    out.body.push_back(j);
    out.X.push_back(std::move(X));
    out.Y.push_back(std::move(Y));
  }
}

void StarPicture::Resize(int slots) {
  const size_t m = static_cast<size_t>(slots) + 1;
  // Only grows, so earlier coordinates survive and new slots start as not visible.
  if (X.size() < m) {
    X.resize(m, static_cast<float>(kNotVisible));
    Y.resize(m, static_cast<float>(kNotVisible));
    px.resize(m, -16);
    py.resize(m, -16);
  }
}

void StarCoordinates(const ProjectionFrame& f, const StarLevels& levels, int first,
                     const double* sx, const double* sy, const double* sz, StarPicture& out) {
  out.Resize(levels.count);
  // Stars before first are not projected and keep older values, so whoever reads the result must
  // start at the same position.
  for (int pos = std::max(first, 1); pos <= levels.count; ++pos) {
    const int i = levels.sorted[pos];
    double X, Y;
    ProjectDirection(f, sx[i], sy[i], sz[i], X, Y);
    // Stored under the catalogue index, not the position in the sorted list.
    out.X[i] = static_cast<float>(X);
    out.Y[i] = static_cast<float>(Y);
  }
}

void GridCoordinates(const ProjectionFrame& f, int gridMode, const std::array<double, 3>& zenith,
                     GridNet& net) {
  if (net.mx.empty()) BuildGridNet(net);
  auto project = [&](const std::vector<float>& x, const std::vector<float>& y,
                     const std::vector<float>& z, std::vector<float>& X, std::vector<float>& Y) {
    X.resize(x.size());
    Y.resize(x.size());
    for (size_t k = 0; k < x.size(); ++k) {
      std::array<double, 3> u{x[k], y[k], z[k]};
      // For the horizontal grid the net's points are read as (south, east, up) and taken to the
      // display frame first, so the net itself need not follow the moving zenith.
      if (gridMode == kGridHor) u = FromHorizontalFrame(zenith, u);
      double PX, PY;
      ProjectDirection(f, u[0], u[1], u[2], PX, PY);
      X[k] = static_cast<float>(PX);
      Y[k] = static_cast<float>(PY);
    }
  };
  project(net.mx, net.my, net.mz, net.mX, net.mY);
  project(net.px, net.py, net.pz, net.pX, net.pY);
}

}  // namespace travo::graphics
