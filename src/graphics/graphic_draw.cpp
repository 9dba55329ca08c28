#include "graphics/graphic_draw.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/format_mask.h"
#include "core/text.h"
#include "graphics/nebula_pictures.h"

namespace travo::graphics {

using platform::Canvas;
using platform::Rgb;

int32_t Palette::StarColour(int c, int level) const {
  // Without a colour table every star is white. With one, both indexes are clamped, and level +
  // 128 maps -128..127 to columns 0..255.
  if (!star) return kWhite;
  c = std::clamp(c, 0, 9);
  level = std::clamp(level, -128, 127);
  return (*star)[static_cast<size_t>(c)][static_cast<size_t>(level + 128)];
}

namespace {

// The full colour of B-V code b: black bodies of the stars' temperatures (as
// star charts show them) against B-V, straight lines between the rows.
std::array<double, 3> BvHue(int b) {
  static const struct { double bv; int r, g, b; } kTable[] = {
      {-0.40, 155, 178, 255}, {-0.20, 170, 191, 255}, {0.00, 202, 215, 255},
      {0.30, 248, 247, 255},  {0.60, 255, 244, 234},  {0.90, 255, 228, 196},
      {1.20, 255, 210, 161},  {1.50, 255, 190, 127},  {2.00, 255, 160, 90}};
  const double bv = b / 50.0 - 0.5;
  constexpr int n = sizeof kTable / sizeof kTable[0];
  if (bv <= kTable[0].bv) return {1.0 * kTable[0].r, 1.0 * kTable[0].g, 1.0 * kTable[0].b};
  for (int k = 1; k < n; ++k)
    if (bv <= kTable[k].bv) {
      const double t = (bv - kTable[k - 1].bv) / (kTable[k].bv - kTable[k - 1].bv);
      return {kTable[k - 1].r + t * (kTable[k].r - kTable[k - 1].r),
              kTable[k - 1].g + t * (kTable[k].g - kTable[k - 1].g),
              kTable[k - 1].b + t * (kTable[k].b - kTable[k - 1].b)};
    }
  return {1.0 * kTable[n - 1].r, 1.0 * kTable[n - 1].g, 1.0 * kTable[n - 1].b};
}

}  // namespace

int32_t Palette::BvColour(int b, int level) {
  // Every code at every level once (256 x 256 colours), as the class tables are.
  static const std::vector<int32_t> table = [] {
    std::vector<int32_t> t(256 * 256);
    for (int code = 0; code < 256; ++code) {
      const std::array<double, 3> h = BvHue(code);
      for (int l = -128; l < 128; ++l) {
        const double f = l < 0 ? 1 : std::pow(0.9, l);
        t[static_cast<size_t>(code) * 256 + static_cast<size_t>(l + 128)] =
            Rgb(static_cast<int>(std::lround(h[0] * f)), static_cast<int>(std::lround(h[1] * f)),
                static_cast<int>(std::lround(h[2] * f)));
      }
    }
    return t;
  }();
  b = std::clamp(b, 0, 255);
  level = std::clamp(level, -128, 127);
  return table[static_cast<size_t>(b) * 256 + static_cast<size_t>(level + 128)];
}

int32_t Palette::NebulaColour(int level) const {
  // Nebulae have a single row of 256 levels, indexed like the stars' rows, and a fixed colour when
  // no table is set.
  if (!nebula) return Rgb(255, 0, 225);
  level = std::clamp(level, -128, 127);
  return (*nebula)[static_cast<size_t>(level + 128)];
}

// Integer division makes the size fall as the window grows: height 400 gives 0 + 15 + 1 = 16,
// height 1024 gives 2 + 6 + 1 = 9. The bound of 1 avoids dividing by zero.
int WindowFontSize(int h) { return h / 512 + 6200 / std::max(h, 1) + 1; }
double FontPixels(int h) { return 0.72 * WindowFontSize(h); }

double MarkScale(int width, int height) {
  (void)height;
  // Marks grow with the square root of the width and never shrink: up to 688 pixels the scale is
  // 1, at 2752 pixels it is 2.
  return std::max(1.0, std::sqrt(width / 688.0));
}

double PictureFontPixels(int width, int height) {
  const double scale = MarkScale(width, height);
  // The window formula alone would make large pictures nearly unreadable: at 2752 by 1600 it gives
  // 0.72 * 7 = 5.04 pixels, while the scaled 400-pixel font gives 11.52 * 2 = 23.04, and the
  // larger wins.
  if (scale <= 1) return FontPixels(height);
  return std::max(FontPixels(height), FontPixels(400) * scale);
}

void DottedLine(Canvas& canvas, double x1, double y1, double x2, double y2, double spacing,
                int32_t colour) {
  const double len = std::hypot(x2 - x1, y2 - y1);
  // The count is rounded, so the dots are spread evenly and the last falls exactly on the end
  // point. Length 9 at spacing 3 gives lround(3.5) = 4 dots; a zero length still gives one.
  const int n = static_cast<int>(std::lround(0.5 + len / spacing));
  if (n <= 0) {
    canvas.DrawPixel(static_cast<int>(std::lround(x2)), static_cast<int>(std::lround(y2)), colour);
    return;
  }
  // Starting at 1 leaves out the first point. Chained segments therefore do not draw their shared
  // point twice.
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n;
    canvas.DrawPixel(static_cast<int>(std::lround(x1 + t * (x2 - x1))),
                     static_cast<int>(std::lround(y1 + t * (y2 - y1))), colour);
  }
}

void HalfEllipse(Canvas& canvas, double cx, double cy, double ax, double ay, double b) {
  const double a = std::hypot(ax, ay);
  // A zero vector has no direction, and the division below would give NaN.
  if (a <= 0) return;
  // Unit vectors along the Sun direction and across it.
  const double ux = ax / a, uy = ay / a, vx = -uy, vy = ux;
  // Stride through the 73-angle table: 1 for large discs, up to 18 for small ones.
  const int stride = a >= 60 ? 1 : a >= 30 ? 2 : a >= 15 ? 3 : a >= 8 ? 6 : a >= 4 ? 9 : 18;
  const double r = a;
  bool first = true;
  // The strides all divide 72, so the last step lands on k = 72 and the curve ends on the rim.
  // Both curves of a phase then meet there, and the outline stays closed for the flood fill.
  for (int k = 0; k <= 72; k += stride) {
    // t runs from -90 to +90 degrees: the curve starts at one end of the diameter across the Sun
    // direction, bulges by b along that direction and ends at the other end. A negative b bulges
    // away from the Sun.
    const double t = kPiD * k / 72 - kPiD / 2;
    const double x = cx + b * std::cos(t) * ux + r * std::sin(t) * vx;
    const double y = cy + b * std::cos(t) * uy + r * std::sin(t) * vy;
    if (first) canvas.DrawFrom(x, y), first = false;
    else canvas.DrawTo(x, y);
  }
  if (72 % stride != 0) {
    canvas.DrawTo(cx + r * vx, cy + r * vy);
  }
}

double DistanceGridStep(long long K, double AU) {
  struct Entry { long long bound; double step; bool au; };
  static const Entry table[] = {
      {1, 0.01, false},    {2, 0.02, false},     {5, 0.05, false},    {10, 0.1, false},
      {20, 0.2, false},    {50, 0.5, false},     {100, 1, false},     {200, 2, false},
      {500, 5, false},     {1000, 10, false},    {2000, 0.1, true},   {5000, 0.2, true},
      {10000, 0.5, true},  {20000, 1, true},     {50000, 2, true},    {100000, 5, true},
      {200000, 10, true},  {500000, 20, true},   {1000000, 50, true}, {2000000, 100, true},
      {5000000, 200, true}, {20000000, 1000, true}};
  // The first bound above K wins, and bounds are exclusive: K = 999 gives 10 Gm and K = 1000 gives
  // 0.1 AU. The change to AU at 1000 must agree with inAU in DrawDistanceGrid, which chooses the
  // label unit.
  for (const Entry& e : table)
    if (K < e.bound) return e.au ? e.step * AU : e.step;
  // Beyond the table there is no step; the caller then draws one large cell.
  return 0;
}

namespace {

struct Scale {
  int W = 0, H = 0;
  // Pixels per picture unit across, down and their mean. Positions use the projection frame, while
  // round discs need the single mean value.
  double pxX = 1, pxY = 1, px = 1;
  ProjectionFrame f;
  bool bw = false;
  double mark = 1;  // MarkScale of the picture
  // A mark's radius in pixels on this picture.
  int R(double r) const { return static_cast<int>(std::lround(r * mark)); }
};

// Horizontal view: whether the point of the picture at pixel (x, y) lies
// below the horizon (the test the ground's shading makes, so that what it
// hides is exactly what stands on it).
bool BelowHorizon(const Scale& sc, double x, double y) {
  if (!sc.f.horizontal) return false;
  if (sc.f.polar) {
    double X, Y;
    PixelToPicture(sc.f, x, y, X, Y);
    if (X * X + Y * Y > kPiD * kPiD) return true;
  }
  const std::array<double, 3> u = PixelToDirection(sc.f, x, y);
  const std::array<double, 3>& z = sc.f.zenith;
  return u[0] * z[0] + u[1] * z[1] + u[2] * z[2] < 0;
}

// A colour at a quarter of its brightness: what the ground hides, shown.
int32_t Dimmed(int32_t c) {
  return Rgb((c & 255) / 4, (c >> 8 & 255) / 4, (c >> 16 & 255) / 4);
}

// A label waiting for its place: drawn after the marks, most important first
// (bodies, then stars from the brightest, then nebulae).
struct PendingLabel {
  double x, y, r;    // the point and its mark's radius (pixels)
  double dx, dy;     // the prescribed top-left offset
  std::string text;
  int32_t colour;
  double priority;   // lower first
};

// The outer radius (pixels on the original picture) of a star's mark at
// level v: the rings of DrawStarRings, or the pixel.
int StarMarkRadius(int v) {
  // Faint stars are a single pixel or a small plus, so one radius serves for them.
  if (v >= 0) return 1;
  static const int add[8] = {0, 0, 7, 5, 4, 3, 2, 1};
  // This repeats the stepping of DrawStarRings without drawing, and the table and ring offsets
  // must stay the same in both. Level -20 starts at e = -9; s = 2 brings it to -2 and s = 3 to 3,
  // so the outermost ring has radius 3 + 1 = 4.
  int e = v + 11, r = 1;
  for (int s = 2; s <= 7 && e < 0; ++s) {
    e += add[s];
    r = s + (s >= 7 ? 4 : s >= 5 ? 3 : s >= 4 ? 2 : s >= 3 ? 1 : 0);
  }
  return r;
}

// The canvas text gets the degree sign as two UTF-8 bytes, unlike the console panels, which use a
// single character.
std::string Degrees(int value) { return std::to_string(value) + "\xC2\xB0"; }

// ---------------------------------------------------------------- distance grid

void DrawDistanceGrid(Canvas& canvas, const Scale& sc, const GraphicView& v, double AU) {
  // K is ten times the full field height in Gm. A half height of 60 Gm gives K = 1200 and a step
  // of 0.1 AU, about 15 Gm, so four lines fit on either side of the centre.
  const long long K = static_cast<long long>(std::floor(20 * v.viewHalfHeight));
  double step = DistanceGridStep(K, AU);
  const bool inAU = K >= 1000;
  const int32_t colour = sc.bw ? kBlack : kNorthLines;
  const int32_t text = sc.bw ? kBlack : kMagenta;
  canvas.FontColor(text);
  const double cx = sc.W / 2.0, cy = sc.H / 2.0;
  if (step <= 0) step = 2 * std::max(v.viewHalfWidth, v.viewHalfHeight);  // one cell
  const double sx = step * sc.pxX, sy = step * sc.pxY;
  auto label = [&](int i) {
    // Rounding to three decimals removes the noise of multiplying and dividing by AU, so the third
    // line at 0.1 AU reads 0.3.
    const double value = std::round(step * i / (inAU ? AU : 1) * 1000) / 1000;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", value);
    return std::string(buf);
  };
  // Lines go outwards from the centre in pairs, and the centre line is drawn once. The test sx > 0
  // is needed because a zero step would never reach the border.
  for (int i = 0; sx > 0 && i * sx <= cx + 1; ++i) {
    for (int sign : {1, -1}) {
      if (i == 0 && sign < 0) continue;
      const double x = cx + sign * i * sx;
      DottedLine(canvas, x, 0, x, sc.H - 1, 3, colour);
      if (v.gridLabels) canvas.DrawTextRow(x - 5, sc.H - 20, label(sign * i));
    }
  }
  for (int i = 0; sy > 0 && i * sy <= cy + 1; ++i) {
    for (int sign : {1, -1}) {
      if (i == 0 && sign < 0) continue;
      // Pixel rows grow downwards, so positive values are subtracted to put them above the centre.
      const double y = cy - sign * i * sy;
      DottedLine(canvas, 0, y, sc.W - 1, y, 3, colour);
      if (v.gridLabels) canvas.DrawTextRow(10, y - 7, label(sign * i));
    }
  }
  if (v.gridLabels) canvas.DrawTextRow(sc.W - 26, 11, inAU ? "AU" : "Gm");
}

// ---------------------------------------------------------------- coordinate grid

// Grid labels are written where the net puts them; one that would cover an
// earlier grid label is left out (meridians and parallels meet at the
// cardinal points of the horizontal grid). The boxes drawn are returned, so
// that no later label covers them.
void DrawCoordinateGrid(Canvas& canvas, const Scale& sc, const GraphicView& v,
                        const GridNet& net, std::vector<LabelBox>& boxes) {
  auto writeLabel = [&](double x, double y, const std::string& text) {
    double w, h;
    canvas.TextBox(text, w, h);
    const LabelBox b{std::round(x), std::round(y), std::ceil(w), std::ceil(h)};
    for (const LabelBox& o : boxes)
      if (b.Overlaps(o)) return;
    boxes.push_back(b);
    canvas.DrawTextRow(x, y, text);
  };
  const int z = v.zoomLevel;
  const bool fine = z > 4;
  const int sampleStride = fine ? (z <= 7 ? 2 : 1) : 5;
  const int meridianStride = fine ? 1 : 3;
  const int latLimit = fine ? 170 : 160;  // half-degree index of +-85 or +-80 deg
  const int parallelStride = fine ? 1 : 2;
  const int parallelLimit = fine ? 17 : 16;
  // Parallel labels: every `labelEvery` half-degrees of longitude.
  const int labelEvery = (z < 3 ? 90 : z == 3 ? 45 : z <= 5 ? 30 : 15) * 2;
  // Meridian label latitudes in degrees (both signs).
  std::vector<double> labelLats;
  if (z < 1) labelLats = {5};
  else if (z == 1) labelLats = {7.5};
  else if (z == 2) labelLats = {5, 45};
  else if (z <= 4) labelLats = {5, 25, 45, 65};
  else for (int d = 3; d < 85; d += 10) labelLats.push_back(d);
  const double joinLimit = std::round(80.0 / 170.0 * sc.pxX);
  const double hw2 = 2 * v.viewHalfWidth, hh2 = 2 * v.viewHalfHeight;
  const int32_t labelText = sc.bw ? Rgb(127, 127, 127) : Rgb(0, 255, 255);
  const int32_t meridianText = sc.bw ? kBlack : kMagenta;

  auto walk = [&](const float* X, const float* Y, int first, int last, int stride,
                  auto colourOf, double spacing, auto labelAt) {
    bool prevVisible = false;
    double ppx = 0, ppy = 0;
    for (int j = first; j <= last; j += stride) {
      const double PX = X[j], PY = Y[j];
      const bool visible = std::fabs(PX) < hw2 && std::fabs(PY) < hh2;
      if (!visible) {
        prevVisible = false;
        continue;
      }
      double x, y;
      PictureToPixel(sc.f, PX, PY, x, y);
      const int32_t colour = colourOf(j);
      if (prevVisible && std::fabs(x - ppx) + std::fabs(y - ppy) < joinLimit)
        DottedLine(canvas, ppx, ppy, x, y, spacing, colour);
      else
        canvas.DrawPixel(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
                         colour);
      labelAt(j, x, y);
      prevVisible = true;
      ppx = x, ppy = y;
    }
  };

  // Parallels.
  for (int i = -parallelLimit; i <= parallelLimit; i += parallelStride) {
    const int32_t colour =
        sc.bw ? kBlack : (i > 0 ? kNorthLines : (i == 0 ? kEquatorColour : kSouthLines));
    const size_t base = static_cast<size_t>((i + 17) * kParallelPoints);
    canvas.FontColor(labelText);
    walk(net.pX.data() + base, net.pY.data() + base, 0, 720, sampleStride,
         [&](int) { return colour; }, i == 0 ? 2 : 6,
         [&](int j, double x, double y) {
           if (v.gridLabels && j % labelEvery == 0 && j < 720) writeLabel(x, y, Degrees(5 * i));
         });
  }
  // Meridians.
  for (int i = 0; i < kMeridians; i += meridianStride) {
    const size_t base = static_cast<size_t>(i * kMeridianPoints);
    double spacing = 6;
    if (i == 0) spacing = 2;
    else if (i % 18 == 0) spacing = 3;
    else if (fine && i % 3 == 0) spacing = 4;
    auto colourOf = [&](int j) -> int32_t {
      if (sc.bw) return kBlack;
      if (i == 0) return kZeroMeridian;
      if (i == 36) return kMeridian180;
      if (i == 18 || i == 54) return kMeridian90;
      return j - 170 > 0 ? kNorthLines : kSouthLines;
    };
    std::string text;
    if (v.gridLabels && i % 3 == 0) {
      // The value itself: longitudes and azimuths reach three digits.
      if (v.gridMode == kGridEqu) text = std::to_string(i / 3) + "h";
      else if (v.gridMode == kGridEcl) text = Degrees(5 * i);
      else text = Degrees(5 * (72 - i));
    }
    canvas.FontColor(meridianText);
    walk(net.mX.data() + base, net.mY.data() + base, 170 - latLimit, 170 + latLimit,
         sampleStride, colourOf, spacing, [&](int j, double x, double y) {
           if (text.empty()) return;
           const double lat = std::fabs((j - 170) * 0.5);
           for (double l : labelLats)
             if (std::fabs(lat - l) < 0.26) {
               writeLabel(x, y, text);
               break;
             }
         });
  }
}

// ---------------------------------------------------------------- stars

void Diamond(Canvas& canvas, int x, int y, int r, int32_t colour) {
  canvas.PenColor(colour);
  // Four corners with the first repeated, which closes the outline.
  const double px[5] = {static_cast<double>(x - r), static_cast<double>(x), static_cast<double>(x + r),
                        static_cast<double>(x), static_cast<double>(x - r)};
  const double py[5] = {static_cast<double>(y), static_cast<double>(y - r), static_cast<double>(y),
                        static_cast<double>(y + r), static_cast<double>(y)};
  canvas.DrawPolyline(px, py, 5);
}

void Ring(Canvas& canvas, int x, int y, int r, int32_t colour) {
  // Whether the circle is filled depends on the brush style; DrawStarRings sets a hollow brush
  // before it calls this.
  canvas.PenColor(colour);
  canvas.DrawCircle(x, y, r);
}

// A body's colour: black in the black-and-white picture, else its own (white
// when the colour table lacks it).
int32_t BodyColour(const DrawInput& in, bool bw, int j) {
  if (bw) return kBlack;
  return in.bodyColours && j < static_cast<int>(in.bodyColours->size())
             ? (*in.bodyColours)[static_cast<size_t>(j)]
             : kWhite;
}

// A star's colour at a level: its B-V hue when known (bv < 255), else its class's.
struct StarHue {
  const Palette* p;
  int c;
  int bv;
  int32_t operator()(int level) const {
    return bv < 255 ? Palette::BvColour(bv, level) : p->StarColour(c, level);
  }
};

void DrawStarRings(Canvas& canvas, int x, int y, int v, const StarHue& hue, double mark) {
  auto R = [mark](int r) { return static_cast<int>(std::lround(r * mark)); };
  canvas.SetBrushStyle(Canvas::kBrushHollow);
  int e = v + 11;
  Diamond(canvas, x, y, R(1), hue(e));
  static const int add[8] = {0, 0, 7, 5, 4, 3, 2, 1};
  for (int s = 2; s <= 7 && e < 0; ++s) {
    e += add[s];
    const int vs = (s - 1) - std::max(e, 0);
    const int r = s;
    if (s >= 7) Ring(canvas, x, y, R(r + 4), hue(vs + 8));
    if (s >= 5) Ring(canvas, x, y, R(r + 3), hue(vs + 6));
    if (s >= 4) Ring(canvas, x, y, R(r + 2), hue(vs + 4));
    if (s >= 3) Ring(canvas, x, y, R(r + 1), hue(vs + 3));
    Ring(canvas, x, y, R(r), hue(vs + 2));
    Diamond(canvas, x, y, R(r), hue(vs));
  }
  canvas.SetBrushStyle(Canvas::kBrushSolid);
}

// An ellipse on the sky about the star slot i (display-frame direction from
// in.starX..Z), semi-axes a along the position angle pa (from the celestial
// north through east) and b across it, radians; projected point by point so
// that it keeps its shape in every view. Without the directions: an ellipse
// in pixels with north up.
void DrawSkyEllipse(Canvas& canvas, const Scale& sc, const DrawInput& in, int i, int x, int y,
                    double a, double b, double pa) {
  constexpr int kPoints = 48;
  std::vector<double> px, py;
  px.reserve(kPoints + 1), py.reserve(kPoints + 1);
  if (in.starX && in.starY && in.starZ) {
    const std::array<double, 3> u = {in.starX[i], in.starY[i], in.starZ[i]};
    const std::array<double, 3>& P = in.celestialPole;
    const double pu = P[0] * u[0] + P[1] * u[1] + P[2] * u[2];
    std::array<double, 3> n = {P[0] - pu * u[0], P[1] - pu * u[1], P[2] - pu * u[2]};
    const double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (nl < 1e-9) n = {1, 0, 0};
    else for (double& c : n) c /= nl;
    // East, towards increasing right ascension: n x u.
    const std::array<double, 3> e = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2],
                                     n[0] * u[1] - n[1] * u[0]};
    const double cp = std::cos(pa), sp = std::sin(pa);
    for (int k = 0; k <= kPoints; ++k) {
      const double t = 2 * kPiD * k / kPoints;
      const double ma = a * std::cos(t), mb = b * std::sin(t);
      double d[3];
      for (int c = 0; c < 3; ++c)
        d[c] = u[c] + ma * (cp * n[c] + sp * e[c]) + mb * (-sp * n[c] + cp * e[c]);
      const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      double X, Y, qx, qy;
      ProjectDirection(sc.f, d[0] / l, d[1] / l, d[2] / l, X, Y);
      if (X == kNotVisible) {
        if (px.size() >= 2) canvas.DrawPolyline(px.data(), py.data(), static_cast<int>(px.size()));
        px.clear(), py.clear();
        continue;
      }
      PictureToPixel(sc.f, X, Y, qx, qy);
      // A point across the seam of the plain view breaks the line.
      if (!px.empty() && (std::fabs(qx - px.back()) > sc.W / 4.0 || std::fabs(qy - py.back()) > sc.H / 4.0)) {
        if (px.size() >= 2) canvas.DrawPolyline(px.data(), py.data(), static_cast<int>(px.size()));
        px.clear(), py.clear();
      }
      px.push_back(qx), py.push_back(qy);
    }
  } else {
    const double ra = a * sc.px, rb = b * sc.px;
    for (int k = 0; k <= kPoints; ++k) {
      const double t = 2 * kPiD * k / kPoints;
      // North up (-y), east left (-x) on the plain picture.
      const double na = ra * std::cos(t), eb = rb * std::sin(t);
      const double nN = na * std::cos(pa) - eb * std::sin(pa);
      const double nE = na * std::sin(pa) + eb * std::cos(pa);
      px.push_back(x - nE), py.push_back(y - nN);
    }
  }
  if (px.size() >= 2) canvas.DrawPolyline(px.data(), py.data(), static_cast<int>(px.size()));
}

void DrawStars(Canvas& canvas, const Scale& sc, DrawInput& in, std::vector<PendingLabel>& labels,
               std::vector<LabelBox>& marks, std::vector<LabelBox>& pictures) {
  const GraphicView& v = *in.view;
  const catalog::StarCatalogue& cat = *in.stars;
  const StarLevels& lv = *in.levels;
  StarPicture& sp = *in.starPicture;
  sp.Resize(lv.count);
  const double hw2 = 2 * v.viewHalfWidth, hh2 = 2 * v.viewHalfHeight;
  std::uniform_real_distribution<double> uniform(0, 1);
  const int first = std::max(in.firstStar, 1);
  for (int pass = 0; pass < 2; ++pass) {
    const bool nebulaPass = pass == 0;
    if (nebulaPass && !v.nebulaeOn) continue;
    for (int pos = first; pos <= lv.count; ++pos) {
      const int i = lv.sorted[pos];
      const bool nebula = cat.catalogueNumber[i] < 0;
      if (nebula != nebulaPass) continue;
      const double X = sp.X[i], Y = sp.Y[i];
      if (std::fabs(X) >= hw2 || std::fabs(Y) >= hh2) {
        sp.px[i] = sp.py[i] = -16;
        continue;
      }
      double fx, fy;
      PictureToPixel(sc.f, X, Y, fx, fy);
      const int x = static_cast<int>(std::lround(fx)), y = static_cast<int>(std::lround(fy));
      int level = lv.level[i];
      int vlev = level + v.starLevelOffset;
      // Behind the ground: not drawn (not pickable), or drawn two magnitudes
      // fainter when asked for.
      if (BelowHorizon(sc, fx, fy)) {
        if (!v.showBelowHorizon) {
          sp.px[i] = sp.py[i] = -16;
          continue;
        }
        vlev += 8;
      }
      sp.px[i] = x, sp.py[i] = y;
      const int code = cat.starCode[i];
      int c = v.starColoursOn ? catalog::SpectralIndexOf(code) / 10 : 0;
      bool highlighted = false;
      const int desIndex = catalog::DesignationIndexOf(code);
      const int nameIndex = catalog::NameIndexOf(code);
      if (v.highlightedConstellation != 0 && level < 15 && desIndex != 0 &&
          catalog::ConstellationNumber(cat, i) == v.highlightedConstellation) {
        highlighted = true;
        if (sc.bw) vlev -= 4;
        else c = 8, vlev -= 8;
      }
      int bv = 255;
      if (v.starColoursOn && !highlighted && in.starBv && !nebula) {
        const int ordinal = cat.ordinal.size() > static_cast<size_t>(i) ? cat.ordinal[i] : 0;
        if (ordinal >= 1 && static_cast<size_t>(ordinal) <= in.starBv->size())
          bv = (*in.starBv)[static_cast<size_t>(ordinal - 1)];
      }
      const StarHue hue{&in.palette, c, bv};
      const int32_t pen = sc.bw ? (highlighted ? Rgb(255, 0, 0) : kBlack) : 0;
      const bool withDes = v.starDesignations && vlev < -2 && desIndex != 0 &&
                           desIndex < static_cast<int>(cat.designations.size());
      const double markR = sc.R(nebula ? 1 : StarMarkRadius(vlev));
      // A star's designation and name make one label beside its own mark
      // ("σ Ori" and "Alnitak" apart would read as two stars), just below and
      // right of the mark's outer ring.
      const bool withName = v.starNames && vlev < -2 && nameIndex != 0 &&
                            nameIndex < static_cast<int>(cat.names.size()) && !nebula;
      if (!nebula && (withDes || withName)) {
        std::string text;
        if (withDes) text = DesignationLabel(cat.designations[static_cast<size_t>(desIndex)]);
        if (withName) {
          if (!text.empty()) text += ' ';
          text += Trim(cat.names[static_cast<size_t>(nameIndex)]);
        }
        const int32_t col = sc.bw ? pen : (v.starColoursOn ? hue(vlev)
                                                           : kLabelColour);
        const double off = 0.7 * markR + 1;
        labels.push_back({static_cast<double>(x), static_cast<double>(y), markR, off,
                          off - 1, text, col, 1000 + 2.0 * vlev});
      } else if (nebula && withDes && !v.nebulaNames) {
        const int32_t col = sc.bw ? pen : (v.starColoursOn ? hue(vlev)
                                                           : kLabelColour);
        labels.push_back({static_cast<double>(x), static_cast<double>(y), markR,
                          sc.bw ? -1.0 : -2.0, sc.bw ? 5.0 : 3.0,
                          DesignationLabel(cat.designations[static_cast<size_t>(desIndex)]), col,
                          3000 + 2.0 * vlev + 1});
      }
      if (!nebula && vlev < 0)
        marks.push_back({x - markR, y - markR, 2 * markR + 1, 2 * markR + 1});
      std::string nebulaName;
      if (nebula) {
        nebulaName = nameIndex != 0 && nameIndex < static_cast<int>(cat.names.size())
                         ? Trim(cat.names[static_cast<size_t>(nameIndex)])
                         : (desIndex != 0 && desIndex < static_cast<int>(cat.designations.size())
                                ? Trim(cat.designations[static_cast<size_t>(desIndex)])
                                : std::string());
      }
      // The picture file is named after the designation without its blanks
      // ("M 31" -> M31.PNG).
      std::string compact;
      if (nebula && desIndex != 0 && desIndex < static_cast<int>(cat.designations.size()))
        for (char ch : cat.designations[static_cast<size_t>(desIndex)])
          if (ch != ' ') compact += ch;
      const DeepSkyShape* shape = nebula && in.deepSky ? in.deepSky->Find(compact) : nullptr;
      double size = nebula ? catalog::NebulaSizeCode(cat, i) : 0;
      if (nebula && (nebulaName == "M31" || compact == "M31")) size *= 3;
      if (shape && !shape->name.empty()) nebulaName = shape->name;
      if (sc.bw) {
        if (nebula) {
          const int n = std::max(2, static_cast<int>(std::lround(size * 1.5e-5 * sc.px)));
          const int lim = std::max(5, n);
          for (int dy = -n; dy <= n; dy += 2)
            for (int dx = -n; dx <= n; dx += 2)
              if (dx * dx + dy * dy <= lim * lim) canvas.DrawPixel(x + dx, y + dy, kBlack);
          if (v.nebulaNames && !nebulaName.empty())
            labels.push_back({static_cast<double>(x), static_cast<double>(y),
                              static_cast<double>(std::max(5, n)), 1, 3, nebulaName,
                              Rgb(100, 100, 100), 3000 + 2.0 * vlev});
        } else {
          if (vlev < 9) canvas.DrawPixel(x, y, pen);
          if (vlev < 5) canvas.DrawPixel(x, y + 1, pen);
          for (int r = 1; vlev < 0 && r < 40; ++r) {
            vlev += 4;
            Diamond(canvas, x, y, r, pen);
          }
        }
        continue;
      }
      if (v.continuousMotion && in.random)
        vlev = static_cast<int>(std::lround(4 * uniform(*in.random) + vlev - 2));
      if (nebula) {
        const int32_t colour = in.palette.NebulaColour(vlev - 6);
        const int n = static_cast<int>(std::lround(size * 4.8481299e-05 * sc.px));
        double labelR = sc.R(2);
        if (n > 3) {
          const std::string file = in.imageDir.empty()
                                       ? std::string()
                                       : NebulaPictureFile(in.imageDir, compact,
                                                           cat.catalogueNumber[i]);
          const bool drawn = !file.empty() && canvas.StretchBitmap(file, x - n / 2, y - n / 2, n, n);
          if (drawn) {
            // The picture keeps every label off it; its own name stands beside it.
            pictures.push_back({static_cast<double>(x - n / 2), static_cast<double>(y - n / 2),
                                static_cast<double>(n), static_cast<double>(n)});
            labelR = n / 2.0;
          } else {
            // No picture: the outline of the object, an ellipse of its axes
            // at its position angle (a circle of the catalogue size when the
            // table lacks it).
            const double arcmin = kPiD / (180 * 60);
            double a = size / 6 * arcmin / 2, b = a, pa = 0;
            if (shape && shape->major > 0) {
              a = shape->major * arcmin / 2;
              b = (shape->minor > 0 ? shape->minor : shape->major) * arcmin / 2;
              pa = shape->angle * kPiD / 180;
            }
            canvas.PenColor(colour);
            DrawSkyEllipse(canvas, sc, in, i, x, y, a, b, pa);
          }
        }
        canvas.DrawPixel(x - 1, y - 1, colour);
        canvas.DrawPixel(x + 1, y - 1, colour);
        canvas.DrawPixel(x - 1, y + 1, colour);
        canvas.DrawPixel(x + 1, y + 1, colour);
        if (v.nebulaNames && !nebulaName.empty())
          labels.push_back({static_cast<double>(x), static_cast<double>(y),
                            labelR, 1, 3, nebulaName, Rgb(200, 180, 0), 3000 + 2.0 * vlev});
        continue;
      }
      const int32_t starColour = hue(vlev);
      canvas.DrawPixel(x, y, starColour);
      // On a large picture the brighter of the one-pixel levels get a plus,
      // so that the faint end keeps a visible step too.
      if (sc.mark >= 1.4 && vlev >= 0 && vlev < 4) {
        canvas.DrawPixel(x - 1, y, starColour);
        canvas.DrawPixel(x + 1, y, starColour);
        canvas.DrawPixel(x, y - 1, starColour);
        canvas.DrawPixel(x, y + 1, starColour);
      }
      if (vlev < 0) DrawStarRings(canvas, x, y, vlev, hue, sc.mark);
    }
  }
}

// ---------------------------------------------------------------- Milky Way

// The Milky Way as the picture's background: its colour is looked up every
// kStep pixels (direction of the pixel, turned to J2000) and blended between
// those nodes, at kMilkyWayShare of the picture's brightness so that it stays
// behind the stars. Pixels outside the projection (beyond the polar view's
// antipode) keep the background.
void DrawMilkyWay(Canvas& canvas, const Scale& sc, const DrawInput& in, int32_t background) {
  constexpr int kStep = 8;
  constexpr double kMilkyWayShare = 0.7;
  const SkyTexture& mw = *in.milkyWay;
  if (mw.width <= 0 || sc.W <= 0 || sc.H <= 0) return;
  const int nx = sc.W / kStep + 2, ny = sc.H / kStep + 2;
  std::vector<std::array<float, 3>> node(static_cast<size_t>(nx) * ny);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const double x = i * kStep, y = j * kStep;
      std::array<float, 3>& n = node[static_cast<size_t>(j) * nx + i];
      n = {0, 0, 0};
      if (sc.f.polar) {
        double X, Y;
        PixelToPicture(sc.f, x, y, X, Y);
        if (X * X + Y * Y > kPiD * kPiD) continue;
      }
      const std::array<double, 3> d = PixelToDirection(sc.f, x, y);
      std::array<double, 3> u;
      for (int k = 0; k < 3; ++k)
        u[static_cast<size_t>(k)] = in.toJ2000[static_cast<size_t>(k)][0] * d[0] +
                                    in.toJ2000[static_cast<size_t>(k)][1] * d[1] +
                                    in.toJ2000[static_cast<size_t>(k)][2] * d[2];
      const uint32_t c = mw.At(u);
      n = {static_cast<float>(c >> 16 & 255), static_cast<float>(c >> 8 & 255),
           static_cast<float>(c & 255)};
    }
  const float bg[3] = {static_cast<float>(background & 255), static_cast<float>(background >> 8 & 255),
                       static_cast<float>(background >> 16 & 255)};
  std::vector<uint32_t> rgb(static_cast<size_t>(sc.W) * sc.H);
  const float share = static_cast<float>(kMilkyWayShare);
  for (int y = 0; y < sc.H; ++y) {
    const int j = y / kStep;
    const float ty = static_cast<float>(y - j * kStep) / kStep;
    uint32_t* row = rgb.data() + static_cast<size_t>(y) * sc.W;
    const std::array<float, 3>* top = node.data() + static_cast<size_t>(j) * nx;
    const std::array<float, 3>* bottom = top + nx;
    // Along the row: the colours at the nodes of this row of pixels, then
    // straight steps between them.
    float left[3];
    for (int k = 0; k < 3; ++k) left[k] = share * ((1 - ty) * top[0][k] + ty * bottom[0][k]);
    for (int i = 0; i * kStep < sc.W; ++i) {
      float right[3], step[3];
      for (int k = 0; k < 3; ++k) {
        right[k] = share * ((1 - ty) * top[i + 1][k] + ty * bottom[i + 1][k]);
        step[k] = (right[k] - left[k]) / kStep;
      }
      const int end = std::min(kStep, sc.W - i * kStep);
      float c[3] = {left[0], left[1], left[2]};
      for (int t = 0; t < end; ++t) {
        uint32_t p = 0;
        for (int k = 0; k < 3; ++k) {
          const float w = std::min(255.0f, std::max(bg[k], c[k]));
          p = p << 8 | static_cast<uint32_t>(w + 0.5f);
          c[k] += step[k];
        }
        row[i * kStep + t] = p;
      }
      for (int k = 0; k < 3; ++k) left[k] = right[k];
    }
  }
  canvas.PutPixels(rgb.data());
}

// ---------------------------------------------------------------- constellations

// The polylines of one list of points (figure lines or boundaries), each leg
// drawn as its great circle in pieces of at most a degree so that it keeps
// its shape in every projection; broken where a point is out of view or
// jumps across the seam of the plain view.
void DrawFigurePolylines(Canvas& canvas, const Scale& sc, const DrawInput& in,
                         const std::vector<SkyFigures::Point>& points, int firstSlot) {
  std::vector<double> px, py;
  auto flush = [&] {
    if (px.size() >= 2) canvas.DrawPolyline(px.data(), py.data(), static_cast<int>(px.size()));
    px.clear(), py.clear();
  };
  auto add = [&](const double u[3]) {
    double X, Y, x, y;
    ProjectDirection(sc.f, u[0], u[1], u[2], X, Y);
    if (X == kNotVisible) {
      flush();
      return;
    }
    PictureToPixel(sc.f, X, Y, x, y);
    if (!in.view->showBelowHorizon && BelowHorizon(sc, x, y)) {  // behind the ground
      flush();
      return;
    }
    if (!px.empty() && (std::fabs(x - px.back()) > sc.W / 4.0 || std::fabs(y - py.back()) > sc.H / 4.0))
      flush();
    px.push_back(x), py.push_back(y);
  };
  double prev[3] = {0, 0, 0};
  for (size_t k = 0; k < points.size(); ++k) {
    const size_t slot = static_cast<size_t>(firstSlot) + k;
    const double u[3] = {in.starX[slot], in.starY[slot], in.starZ[slot]};
    if (points[k].move) {
      flush();
      add(u);
    } else {
      const double dot = std::clamp(prev[0] * u[0] + prev[1] * u[1] + prev[2] * u[2], -1.0, 1.0);
      const double angle = std::acos(dot);
      const int pieces = std::max(1, static_cast<int>(std::ceil(angle / (kPiD / 180))));
      for (int i = 1; i <= pieces; ++i) {
        const double t = static_cast<double>(i) / pieces;
        double w[3];
        if (angle > 1e-9) {
          const double a = std::sin((1 - t) * angle) / std::sin(angle), b = std::sin(t * angle) / std::sin(angle);
          for (int c = 0; c < 3; ++c) w[c] = a * prev[c] + b * u[c];
        } else {
          for (int c = 0; c < 3; ++c) w[c] = u[c];
        }
        add(w);
      }
    }
    for (int c = 0; c < 3; ++c) prev[c] = u[c];
  }
  flush();
}

void DrawConstellations(Canvas& canvas, const Scale& sc, const DrawInput& in,
                        std::vector<PendingLabel>& labels) {
  const GraphicView& v = *in.view;
  if (!in.figures || in.figureSlot0 <= 0 || !in.starX || !in.starY || !in.starZ) return;
  const SkyFigures& f = *in.figures;
  const int linesSlot = in.figureSlot0;
  const int boundsSlot = linesSlot + static_cast<int>(f.lines.size());
  const int namesSlot = boundsSlot + static_cast<int>(f.bounds.size());
  canvas.Pen(1, kBoundaryColour);
  if (v.constellationBounds) {
    canvas.PenColor(sc.bw ? kFigureColourBw : kBoundaryColour);
    canvas.SetPenStyle(Canvas::kDashed);
    DrawFigurePolylines(canvas, sc, in, f.bounds, boundsSlot);
    canvas.SetPenStyle(Canvas::kSolid);
  }
  if (v.constellationLines) {
    canvas.PenColor(sc.bw ? kFigureColourBw : kFigureColour);
    DrawFigurePolylines(canvas, sc, in, f.lines, linesSlot);
  }
  if (v.constellationNames) {
    for (size_t k = 0; k < f.names.size(); ++k) {
      const size_t slot = static_cast<size_t>(namesSlot) + k;
      double X, Y, x, y;
      ProjectDirection(sc.f, in.starX[slot], in.starY[slot], in.starZ[slot], X, Y);
      if (X == kNotVisible || std::fabs(X) >= 2 * v.viewHalfWidth || std::fabs(Y) >= 2 * v.viewHalfHeight)
        continue;
      PictureToPixel(sc.f, X, Y, x, y);
      if (BelowHorizon(sc, x, y) && !v.showBelowHorizon) continue;
      double w, h;
      canvas.TextBox(f.names[k].name, w, h);
      // Centred on the label place; among the labels after the bodies'.
      labels.push_back({x, y, 0, -w / 2, -h / 2, f.names[k].name,
                        sc.bw ? kBlack : kConstellationNameColour, 700});
    }
  }
}

// ---------------------------------------------------------------- bodies

// The Sun's and the Moon's names are placed first, then the major bodies' and
// then the others' by magnitude (brightest first); all before the stars
// (1000 + 2 level, never below 800) and the nebulae (3000 + ...). Without
// magnitudes the bodies keep their drawing order.
double BodyLabelPriority(const DrawInput& in, int j) {
  if (j == 0) return -400;
  if (j == in.moonIndex) return -399;
  const bool major = in.majorCount < 0 || j <= in.majorCount;
  double m = 0;
  if (in.magnitudes && j < static_cast<int>(in.magnitudes->size()))
    m = std::clamp((*in.magnitudes)[static_cast<size_t>(j)], -40.0, 99.9);
  return (major ? -300 : -150) + m;
}

void DrawBodies(Canvas& canvas, const Scale& sc, DrawInput& in, DrawCounters& counters,
                std::vector<PendingLabel>& labels, std::vector<LabelBox>& discs) {
  GraphicView& v = *in.view;
  BodyPicture& b = *in.bodies;
  const int last = std::min(in.lastBody, b.last);
  std::vector<int> order;
  order.reserve(static_cast<size_t>(last) + 1);
  for (int j = 0; j <= last; ++j) order.push_back(j);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int c) { return b.distance[a] > b.distance[c]; });
  const bool sky = !v.orbitView;
  const bool lineMode = v.traceMode < 0;
  const int label = sc.bw ? kBlack : kLabelColour;
  if (v.traceMode == kTraceLineMarks) ++counters.marksPass;
  for (int j : order) {
    const bool shown = !in.options || in.options->Shown(j);
    if (!shown || (sky && j == in.centre) || std::fabs(b.X[j]) >= 1.125 * v.viewHalfWidth ||
        std::fabs(b.Y[j]) >= 1.125 * v.viewHalfHeight) {
      b.lastPx[j] = sc.W + 10000;
      b.lastPy[j] = sc.H + 10000;
      continue;
    }
    double fx, fy;
    PictureToPixel(sc.f, b.X[j], b.Y[j], fx, fy);
    const bool below = sky && BelowHorizon(sc, fx, fy);
    if (below && !v.showBelowHorizon) {
      b.lastPx[j] = sc.W + 10000;
      b.lastPy[j] = sc.H + 10000;
      continue;
    }
    const int32_t colour = below && !sc.bw ? Dimmed(BodyColour(in, sc.bw, j)) : BodyColour(in, sc.bw, j);
    canvas.PenColor(colour);
    canvas.BrushColor(colour);
    const int x = static_cast<int>(std::lround(fx)), y = static_cast<int>(std::lround(fy));
    if (lineMode) {
      const bool join = v.traceJoin && j != in.centre && std::abs(b.lastPx[j] - x) < sc.W / 4 &&
                        std::abs(b.lastPy[j] - y) < sc.H / 4;
      if (join) {
        canvas.DrawLine(b.lastPx[j], b.lastPy[j], x, y);
        canvas.DrawPixel(x, y, kBlack);
      } else {
        canvas.DrawPixel(x, y, colour);
      }
      if (j == in.centre) {
        const int r = std::max({1, static_cast<int>(std::lround(sc.pxX * b.radius[j])),
                                static_cast<int>(std::lround(sc.pxY * b.radius[j]))});
        canvas.DrawCircle(x, y, r);
      }
      if (v.traceMode == kTraceLineMarks) {
        if (counters.marksPass % 5 == 0) canvas.DrawCircle(x, y, v.planetSize == 1 ? 2 : 1);
        if (counters.marksPass % 35 == 0) {
          canvas.PenColor(label);
          canvas.BrushColor(label);
          canvas.DrawCircle(x, y, v.planetSize == 1 ? 3 : 2);
          canvas.FontColor(label);
          const std::string& d = in.dateText;
          const std::string text = counters.marksPass % 350 == 0 || d.size() < 5
                                       ? d
                                       : d.substr(d.size() - 5);
          canvas.DrawTextRow(x, y + 1, text);
          canvas.PenColor(colour);
          canvas.BrushColor(colour);
        }
      }
      if (!in.markRequest) {
        b.lastPx[j] = x, b.lastPy[j] = y;
        continue;
      }
    }
    const double px = sc.px;
    const int f = static_cast<int>(std::lround(px * b.radius[j]));
    const int t = sc.R(v.planetSize == 1 ? 3 : 2);
    if (f < t) {
      const int a = sc.R(1);  // the arm of a mark, 1 pixel on the original picture
      if (sc.bw) {
        canvas.DrawPixel(x, y, colour);
        if (v.planetSize >= 0)
          for (int dx : {-a, a})
            for (int dy : {-a, a}) canvas.DrawPixel(x + dx, y + dy, colour);
        if (v.planetSize == 1)
          for (int dx : {-2 * a, 2 * a})
            for (int dy : {-2 * a, 2 * a}) canvas.DrawPixel(x + dx, y + dy, colour);
      } else if (v.planetSize < 0) {
        if (a > 1) canvas.DrawCircle(x, y, a - 1);
        else canvas.DrawPixel(x, y, colour);
      } else if (v.planetSize == 0) {
        canvas.DrawPixel(x, y, colour);
        for (int k = 1; k <= a; ++k) {
          canvas.DrawPixel(x - k, y, colour);
          canvas.DrawPixel(x + k, y, colour);
          canvas.DrawPixel(x, y - k, colour);
          canvas.DrawPixel(x, y + k, colour);
        }
      } else {
        canvas.DrawCircle(x, y, sc.R(2));
      }
    } else if (sky && b.fraction[j] <= 0.97) {
      const double k = b.fraction[j];
      const int32_t dark = sc.bw ? kDarkSideBw : kDarkSide;
      canvas.PenColor(dark);
      canvas.BrushColor(dark);
      canvas.DrawCircle(x, y, f);
      // The Sun's direction in pixels (y grows downwards).
      double ax = sc.f.southUpSign * b.sunDx[j], ay = -sc.f.southUpSign * b.sunDy[j];
      const double len = std::hypot(ax, ay);
      if (len > 0) ax = ax / len * f, ay = ay / len * f;
      else ax = f, ay = 0;
      if (k > 0.02) {
        // The lit part as one filled outline: the limb on the Sun's side and
        // back along the terminator (semi-axis (1 - 2k) f). A flood fill
        // would stop short of the antialiased curves and leave a dark seam;
        // the limb lies half a pixel out so that it covers the dark disc's edge.
        canvas.BrushColor(colour);
        const double ux = ax / f, uy = ay / f, vx = -uy, vy = ux;
        constexpr int kSteps = 72;
        std::vector<double> px, py;
        px.reserve(2 * kSteps + 2), py.reserve(2 * kSteps + 2);
        const double limb = f + 0.5, term = (1 - 2 * k) * f;
        for (int i = 0; i <= kSteps; ++i) {
          const double t = kPiD * i / kSteps - kPiD / 2;
          px.push_back(x + limb * (std::cos(t) * ux + std::sin(t) * vx));
          py.push_back(y + limb * (std::cos(t) * uy + std::sin(t) * vy));
        }
        for (int i = kSteps; i >= 0; --i) {
          const double t = kPiD * i / kSteps - kPiD / 2;
          const double r = f + 0.5 * std::fabs(std::sin(t));  // meets the limb at the cusps
          px.push_back(x + term * std::cos(t) * ux + r * std::sin(t) * vx);
          py.push_back(y + term * std::cos(t) * uy + r * std::sin(t) * vy);
        }
        canvas.FillPolygon(px.data(), py.data(), static_cast<int>(px.size()));
      }
    } else {
      canvas.PenColor(colour);
      canvas.BrushColor(colour);
      canvas.DrawCircle(x, y, f);
    }
    const bool names = v.planetNames && (v.traceMode == kTraceOff ||
                                         (v.traceMode == kTraceDot && counters.namesPass % 3 == 0));
    // The disc (or the point mark) keeps labels off.
    const double discR = std::max(f, f < t ? sc.R(v.planetSize == 1 ? 2 : 1) : f);
    discs.push_back({x - discR, y - discR, 2 * discR + 1, 2 * discR + 1});
    if (names && in.bodyNames && j < static_cast<int>(in.bodyNames->size())) {
      std::string name = Trim((*in.bodyNames)[static_cast<size_t>(j)]);
      if (!name.empty())
        labels.push_back({static_cast<double>(x), static_cast<double>(y), discR, 1, 3, name,
                          colour, BodyLabelPriority(in, j)});
    }
    b.lastPx[j] = x, b.lastPy[j] = y;
  }
  counters.namesPass = v.planetNames ? counters.namesPass + 1 : 0;
  if (lineMode) v.traceJoin = true;
}

// ---------------------------------------------------------------- ground

// Altitude sign of what a pixel shows in the horizontal view: the sine of the
// altitude, or -1 beyond the antipode of the polar view's centre.
double PixelAltitude(const Scale& sc, int x, int y) {
  if (sc.f.polar) {
    double X, Y;
    PixelToPicture(sc.f, x, y, X, Y);
    // Picture distance in the polar view is the angle from the centre in radians, so pi is the
    // antipode; pixels beyond it show no sky and count as ground.
    if (X * X + Y * Y > kPiD * kPiD) return -1;
  }
  const std::array<double, 3> u = PixelToDirection(sc.f, x, y);
  const std::array<double, 3>& z = sc.f.zenith;
  // The product of two unit vectors is the cosine of the zenith distance, which equals the sine of
  // the altitude: 0 on the horizon, negative below.
  return u[0] * z[0] + u[1] * z[1] + u[2] * z[2];
}

// Shades every pixel below the horizon. Each row is sampled every 4 pixels
// and resolved pixel by pixel only where the sign changes between samples.
void DrawGround(Canvas& canvas, const Scale& sc) {
  const int32_t ground = sc.bw ? kGroundColourBw : kGroundColour;
  canvas.PenColor(ground);
  constexpr int kStep = 4;
  for (int y = 0; y < sc.H; ++y) {
    int runStart = -1;  // first pixel of the current ground run
    auto below = [&](int x) { return PixelAltitude(sc, x, y) < 0; };
    bool prev = below(0);
    // A row that begins below the horizon opens a run at pixel 0, since no sign change will be
    // seen there.
    if (prev) runStart = 0;
    auto flush = [&](int end) {  // ground from runStart to end - 1
      // Pixels runStart .. end - 1 of the row (the canvas adds half a pixel).
      if (runStart >= 0 && end > runStart) canvas.DrawLine(runStart - 0.5, y, end - 0.5, y);
      runStart = -1;
    };
    for (int x0 = 0; x0 < sc.W - 1; x0 += kStep) {
      // The last sample is held at the final pixel, so a width that is no multiple of the step is
      // still covered.
      const int x1 = std::min(x0 + kStep, sc.W - 1);
      const bool next = below(x1);
      if (next != prev) {
        for (int x = x0 + 1; x <= x1; ++x) {
          // The value at x1 is already known and is reused, which saves a projection and makes
          // prev agree with next after the loop.
          const bool b = x == x1 ? next : below(x);
          if (b != prev) {
            if (b) runStart = x;
            else flush(x);
            prev = b;
          }
        }
      }
      prev = next;
    }
    // A run still open at the right border is closed at the picture's width.
    if (prev) flush(sc.W);
  }
}

// N, E, S, W where the horizon crosses their azimuths: the letter stands on
// the horizon, centred on the point (hanging below it at the top edge).
struct CardinalPlace {
  const char* text;
  double px, py;  // the point on the horizon
  LabelBox box;   // the letter
};
std::vector<CardinalPlace> CardinalPlaces(Canvas& canvas, const Scale& sc) {
  // South (1, 0, 0), east (0, 1, 0), north, west.
  static const struct { double s, e; const char* text; } points[] = {
      {1, 0, "S"}, {0, 1, "E"}, {-1, 0, "N"}, {0, -1, "W"}};
  std::vector<CardinalPlace> out;
  for (const auto& c : points) {
    const std::array<double, 3> u = FromHorizontalFrame(sc.f.zenith, {c.s, c.e, 0});
    double X, Y, px, py;
    ProjectDirection(sc.f, u[0], u[1], u[2], X, Y);
    if (X == kNotVisible) continue;
    PictureToPixel(sc.f, X, Y, px, py);
    double w, h;
    canvas.TextBox(c.text, w, h);
    const double top = py - h - sc.R(2) >= 0 ? py - h - sc.R(2) : py + sc.R(2);
    out.push_back({c.text, px, py, {px - w / 2, top, w, h}});
  }
  return out;
}

// The horizon as a line, and N, E, S, W where it crosses their azimuths.
void DrawHorizon(Canvas& canvas, const Scale& sc) {
  const std::array<double, 3>& z = sc.f.zenith;
  const int32_t line = sc.bw ? kBlack : kHorizonColour;
  canvas.PenColor(line);
  canvas.Pen(std::max(1, sc.R(1)), line);
  double lastX = 0, lastY = 0;
  bool last = false;
  for (int k = 0; k <= 1440; ++k) {
    const double a = k * kPiD / 720;  // azimuth from south
    const std::array<double, 3> u = FromHorizontalFrame(z, {std::cos(a), std::sin(a), 0});
    double X, Y, px, py;
    ProjectDirection(sc.f, u[0], u[1], u[2], X, Y);
    const bool seen = X != kNotVisible;
    if (seen) PictureToPixel(sc.f, X, Y, px, py);
    if (seen && last && std::fabs(px - lastX) < sc.W / 4.0 && std::fabs(py - lastY) < sc.H / 4.0)
      canvas.DrawLine(lastX, lastY, px, py);
    last = seen;
    if (seen) lastX = px, lastY = py;
  }
  canvas.Pen(1, line);
  canvas.FontColor(sc.bw ? kBlack : kCardinalColour);
  for (const CardinalPlace& c : CardinalPlaces(canvas, sc)) {
    canvas.DrawTextRow(c.box.x, c.box.y, c.text);
    canvas.DrawLine(c.px, c.py - sc.R(2), c.px, c.py + sc.R(2));
  }
}

// ---------------------------------------------------------------- frame marks

void DrawFrameMarks(Canvas& canvas, const Scale& sc, const GraphicView& v) {
  // In the polar view the circle of radius pi marks the antipode. It is drawn only for half
  // heights above 1, as a closer view shows too little of it.
  if (v.polarView && v.viewHalfHeight > 1) {
    canvas.PenColor(sc.bw ? kBlack : kNorthLines);
    canvas.DrawArc(sc.W / 2.0, sc.H / 2.0, std::round(sc.pxX * kPiD), 0, 359.9);
  } else if (!v.polarView && v.viewHalfHeight > kPiD / 2) {
    canvas.PenColor(sc.bw ? kBlack : kNorthLines);
    canvas.SetPenStyle(Canvas::kDashed);
    for (int sign : {-1, 1}) {
      // The dashed lines lie a quarter turn above and below the centre. At height 800 and half
      // height 2 that is round(1.5708 * 200) = 314 pixels; the test above makes sure both fall
      // inside the picture.
      const double y = sc.H / 2.0 + sign * std::round(kPiD / 2 * 0.5 * sc.H / v.viewHalfHeight);
      canvas.DrawLine(0, y, sc.W - 1, y);
    }
    // Later lines expect a solid pen.
    canvas.SetPenStyle(Canvas::kSolid);
  }
}

}  // namespace

std::string DesignationLabel(const std::string& record) {
  // Bayer letters as the catalogue abbreviates them, and their Greek letters.
  static const char* const kGreek[][2] = {
      {"alp", "α"}, {"bet", "β"}, {"gam", "γ"}, {"del", "δ"}, {"eps", "ε"}, {"zet", "ζ"},
      {"eta", "η"}, {"the", "θ"}, {"iot", "ι"}, {"kap", "κ"}, {"lam", "λ"}, {"mu", "μ"},
      {"nu", "ν"},  {"xi", "ξ"},  {"omi", "ο"}, {"pi", "π"},  {"rho", "ρ"}, {"sig", "σ"},
      {"tau", "τ"}, {"ups", "υ"}, {"phi", "φ"}, {"chi", "χ"}, {"psi", "ψ"}, {"ome", "ω"}};
  std::vector<std::string> words;
  std::string word;
  for (char c : record) {
    if (c == ' ') {
      if (!word.empty()) words.push_back(word), word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  std::string out;
  bool greek = false;  // the last word was a Greek letter: an index joins it ("π 3" -> "π3")
  for (std::string& w : words) {
    const bool digits = !w.empty() && std::all_of(w.begin(), w.end(), [](char c) {
      return c >= '0' && c <= '9';
    });
    if (greek && digits) {
      out += w;
      greek = false;
      continue;
    }
    greek = false;
    for (const auto& g : kGreek) {
      const size_t n = std::strlen(g[0]);
      if (w.compare(0, n, g[0]) == 0 &&
          std::all_of(w.begin() + static_cast<long>(n), w.end(),
                      [](char c) { return c >= '0' && c <= '9'; })) {
        w = std::string(g[1]) + w.substr(n);
        greek = w.size() == std::strlen(g[1]);
        break;
      }
    }
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

const DeepSkyShape* DeepSkyShapes::Find(const std::string& key) const {
  auto it = std::lower_bound(byDesignation.begin(), byDesignation.end(), key,
                             [](const auto& e, const std::string& k) { return e.first < k; });
  return it != byDesignation.end() && it->first == key ? &it->second : nullptr;
}

DeepSkyShapes ReadDeepSkyShapes(const std::string& path) {
  DeepSkyShapes out;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = SplitFields(line);
    if (f.size() < 5 || f[0].empty()) continue;
    DeepSkyShape s;
    s.name = f[1];
    auto number = [](const std::string& t, double& v) {
      const char* b = t.data();
      std::from_chars(b, b + t.size(), v);
    };
    number(f[2], s.major), number(f[3], s.minor), number(f[4], s.angle);
    out.byDesignation.emplace_back(f[0], s);
  }
  std::sort(out.byDesignation.begin(), out.byDesignation.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

// The picture is divided into square cells, each listing the obstacles that touch it, so a
// candidate is compared with its neighbours only. Sizes are rounded up, and at least one cell
// exists even for an empty picture.
LabelPlacer::LabelPlacer(int width, int height)
    : width_(width),
      height_(height),
      columns_(std::max(1, (width + kCell - 1) / kCell)),
      rows_(std::max(1, (height + kCell - 1) / kCell)),
      cells_(static_cast<size_t>(columns_) * static_cast<size_t>(rows_)) {}

void LabelPlacer::CellRange(const LabelBox& b, int& c0, int& c1, int& r0, int& r1) const {
  auto clamp = [](double v, int n) {
    // The limits are applied as doubles before the cast, since a far-off coordinate might not fit
    // an int. Boxes reaching outside are filed in the border cells.
    return static_cast<int>(std::min<double>(n - 1, std::max<double>(0, std::floor(v / kCell))));
  };
  c0 = clamp(b.x, columns_), c1 = clamp(b.x + b.w, columns_);
  r0 = clamp(b.y, rows_), r1 = clamp(b.y + b.h, rows_);
}

void LabelPlacer::Insert(const LabelBox& b) {
  // Cells store indexes into obstacles_, not pointers, so they stay valid when the vector grows. A
  // box covering several cells is listed in each.
  const int index = static_cast<int>(obstacles_.size());
  obstacles_.push_back(b);
  int c0, c1, r0, r1;
  CellRange(b, c0, c1, r0, r1);
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) cells_[static_cast<size_t>(r * columns_ + c)].push_back(index);
}

bool LabelPlacer::Free(const LabelBox& b) const {
  // A label must lie wholly inside the picture, though it may touch the border.
  if (b.x < 0 || b.y < 0 || b.x + b.w > width_ || b.y + b.h > height_) return false;
  int c0, c1, r0, r1;
  CellRange(b, c0, c1, r0, r1);
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c)
      for (int k : cells_[static_cast<size_t>(r * columns_ + c)])
        if (b.Overlaps(obstacles_[static_cast<size_t>(k)])) return false;
  return true;
}

bool LabelPlacer::Place(double x, double y, double r, double w, double h, double dx, double dy,
                        LabelBox& out) {
  const double g = r + 2;  // clear of the mark
  const double candidates[][2] = {
      {x + dx, y + dy},             // the prescribed place
      {x + g, y - h / 2},           // right
      {x + g, y - g - h + 2},       // above right
      {x + g, y + g - 2},           // below right
      {x - g - w, y - h / 2},       // left
      {x - g - w, y - g - h + 2},   // above left
      {x - g - w, y + g - 2},       // below left
      {x - w / 2, y + g},           // below
      {x - w / 2, y - g - h},       // above
      // Beside the mark still, one line higher or lower.
      {x + g, y - g - 2 * h + 2},   // right, a line up
      {x + g, y + g + h - 2},       // right, a line down
      {x - g - w, y - g - 2 * h + 2},
      {x - g - w, y + g + h - 2},
  };
  for (const auto& c : candidates) {
    const LabelBox b{std::round(c[0]), std::round(c[1]), std::ceil(w), std::ceil(h)};
    if (!Free(b)) continue;
    Insert(b);
    placed_.push_back(b);
    out = b;
    return true;
  }
  return false;
}

void GraphicOut(Canvas& canvas, DrawInput& in, DrawCounters& counters) {
  GraphicView& v = *in.view;
  Scale sc;
  sc.W = canvas.Width();
  sc.H = canvas.Height();
  sc.bw = v.blackAndWhite;
  sc.f = MakeProjectionFrame(v);
  sc.f.width = sc.W;
  sc.f.height = sc.H;
  sc.pxX = sc.W / (2 * v.viewHalfWidth);
  sc.pxY = sc.H / (2 * v.viewHalfHeight);
  sc.px = (sc.pxX + sc.pxY) / 2;
  sc.mark = MarkScale(sc.W, sc.H);
  const int32_t background = sc.bw ? kWhite : kWindowBackground;
  canvas.BackgroundColor(background);
  if (v.traceMode == kTraceOff) {
    canvas.Clear(background);
    v.traceJoin = false;
  }
  canvas.Font("Arial", PictureFontPixels(sc.W, sc.H));
  canvas.SetPenStyle(Canvas::kSolid);
  canvas.SetBrushStyle(Canvas::kBrushSolid);
  // The Milky Way behind everything, on a pass that clears the window.
  if (!v.orbitView && !sc.bw && in.milkyWay && v.traceMode == kTraceOff)
    DrawMilkyWay(canvas, sc, in, background);
  // The ground first, so the grid, the stars and the bodies below the horizon
  // show on it (on a pass that clears the window: traces keep theirs).
  if (v.horizontalView && (v.traceMode == kTraceOff || !v.traceJoin)) DrawGround(canvas, sc);
  std::vector<LabelBox> gridBoxes, marks, pictures;
  // The cardinal letters of the horizon keep the grid's labels off them.
  if (v.horizontalView)
    for (const CardinalPlace& c : CardinalPlaces(canvas, sc)) gridBoxes.push_back(c.box);
  if (v.gridMode != kGridOff) {
    if (v.orbitView) DrawDistanceGrid(canvas, sc, v, in.AU);
    else if (in.net) DrawCoordinateGrid(canvas, sc, v, *in.net, gridBoxes);
  }
  std::vector<PendingLabel> labels;
  std::vector<LabelBox> discs;
  if (!v.orbitView) DrawConstellations(canvas, sc, in, labels);
  if (!v.orbitView && v.showStars && in.stars && in.levels && in.starPicture)
    DrawStars(canvas, sc, in, labels, marks, pictures);
  if (v.orbitView && v.orbitLines && in.orbits) {
    // The osculating orbits under the bodies, in their colours.
    const OrbitLines& o = *in.orbits;
    std::vector<double> px(kOrbitLinePoints + 1), py(kOrbitLinePoints + 1);
    for (size_t k = 0; k < o.body.size(); ++k) {
      const int j = o.body[k];
      const int32_t colour = BodyColour(in, sc.bw, j);
      canvas.PenColor(colour);
      const size_t n = std::min(o.X[k].size(), px.size());
      // Runs of points near the picture (a zoomed view puts the rest of a
      // large orbit millions of pixels away).
      const double far = 4.0 * (sc.W + sc.H);
      size_t start = 0, m = 0;
      for (size_t i = 0; i <= n; ++i) {
        bool near = false;
        if (i < n) {
          double x, y;
          PictureToPixel(sc.f, o.X[k][i], o.Y[k][i], x, y);
          near = x > -far && x < sc.W + far && y > -far && y < sc.H + far;
          if (near) px[m] = x, py[m] = y, ++m;
        }
        if (!near) {
          if (m - start >= 2) canvas.DrawPolyline(px.data() + start, py.data() + start,
                                                  static_cast<int>(m - start));
          start = m;
        }
      }
    }
  }
  if (in.bodies) DrawBodies(canvas, sc, in, counters, labels, discs);
  if (!v.orbitView) DrawFrameMarks(canvas, sc, v);
  if (v.horizontalView) DrawHorizon(canvas, sc);
  // The labels last, each where it covers no other label, no body disc, no
  // bright star's mark, no grid label and no nebula picture.
  LabelPlacer placer(sc.W, sc.H);
  for (const LabelBox& d : discs) placer.AddObstacle(d);
  for (const LabelBox& d : gridBoxes) placer.AddObstacle(d);
  for (const LabelBox& d : pictures) placer.AddObstacle(d);
  for (const LabelBox& d : marks) placer.AddObstacle(d);
  std::stable_sort(labels.begin(), labels.end(),
                   [](const PendingLabel& a, const PendingLabel& b) { return a.priority < b.priority; });
  int leftOut = 0;
  if (in.labelTexts) in.labelTexts->clear();
  for (const PendingLabel& l : labels) {
    double w, h;
    canvas.TextBox(l.text, w, h);
    LabelBox box;
    if (!placer.Place(l.x, l.y, l.r, w, h, l.dx, l.dy, box)) {
      ++leftOut;
      continue;
    }
    canvas.FontColor(l.colour);
    canvas.DrawTextRow(box.x, box.y, l.text);
    if (in.labelTexts) in.labelTexts->push_back(l.text);
  }
  if (in.labelsDrawn) *in.labelsDrawn = placer.Placed();
  if (in.gridLabels) *in.gridLabels = gridBoxes;
  if (in.discs) *in.discs = discs;
  if (in.labelsLeftOut) *in.labelsLeftOut = leftOut;
}

}  // namespace travo::graphics
