// The graphic view's model: its settings record, the per-body and per-star
// picture coordinates, the grid net, and the projections between directions,
// picture coordinates and window pixels.
//
// Frames and units. Sky views work on unit vectors in the display frame (the
// frame of the ephemeris output: equator or ecliptic of date or J2000);
// picture coordinates X, Y are radians with X growing to the west (left is
// east). The horizontal view projects in the site's horizontal frame
// (components towards the south point, the east point and the zenith).
// The orbit view is a parallel projection: X, Y in Gm. Window pixels count
// from 0, 0 at the top left.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/math_helpers.h"
#include "core/real.h"

namespace travo::graphics {

// Sentinels of the projections.
constexpr double kNotVisible = 15;   // ProjectDirection: (15, 15) lies outside every field
constexpr double kBehindPolar = 10;  // DirectionToPixel: picture point behind the polar view

// Zoom limit: "+" is refused once baseHalfHeight / viewHalfHeight reaches this.
constexpr double kZoomLimit = 4999000;

// Grid modes and trace modes.
enum GridMode { kGridOff = 0, kGridEqu = 1, kGridEcl = 2, kGridHor = -1 };
enum TraceMode { kTraceOff = 0, kTraceDot = 1, kTraceLineMarks = -1, kTraceLine = -2 };

// The grid net: 72 meridians of 341 points (latitude -85..+85 by 0.5 deg)
// and 35 parallels of 721 points (longitude 0..360 by 0.5 deg), unit
// vectors in single precision, in the orientation `orientation` (0
// equatorial, -1 turned to the ecliptic, +1 turned from it).
constexpr int kMeridians = 72;
constexpr int kMeridianPoints = 341;  // j = -170..170
constexpr int kParallels = 35;        // i = -17..17
constexpr int kParallelPoints = 721;  // j = 0..720
struct GridNet {
  std::vector<float> mx, my, mz;  // [meridian * kMeridianPoints + point]
  std::vector<float> px, py, pz;  // [parallel * kParallelPoints + point], parallel 0 = -85 deg
  int orientation = 0;
  // Picture coordinates of the last projection (radians), same layout.
  std::vector<float> mX, mY, pX, pY;
};

// The settings of the graphic view (kept across returns to the text screen).
struct GraphicView {
  double viewHalfWidth = kPiD;       // radians (sky) or Gm (orbit)
  double viewHalfHeight = kPiD / 2;
  double baseHalfHeight = kPiD / 2;  // zoom level 0
  int zoomLevel = 0;
  bool orbitView = false;            // mirrors EphemerisOptions::orthogonal at the last pass
  bool horizontalView = false;       // mirrors EphemerisOptions::horizontal at the last pass
  bool polarView = false;
  bool southUp = false;
  bool continuousMotion = false;
  int traceMode = kTraceOff;
  bool traceJoin = false;
  bool orbitLines = false;           // orbit view: osculating orbits drawn as lines (key A)
  bool viewRotated = false;
  bool followBody = false;
  int followedBody = 0;
  bool orientedView = false;
  int orientedBody = 0;
  bool meanPlane = false;
  bool switchYZ = false;
  bool fullScreen = false;
  bool blackAndWhite = false;
  int gridMode = kGridOff;
  bool gridLabels = false;
  bool planetNames = false;
  int planetSize = 0;  // -1 S, 0 M, 1 L
  bool showStars = false;
  bool starColoursOn = false;
  bool starNames = false;
  bool starDesignations = false;
  bool nebulaeOn = false;
  bool nebulaNames = false;
  bool properMotionOff = false;
  bool showBelowHorizon = false;
  bool constellationLines = false;   // key 1
  bool constellationNames = false;   // key 2
  bool constellationBounds = false;  // key 3
  bool milkyWay = false;             // key 4     // horizontal view: what is below the horizon shown dimmed (key H)
  bool clockLock = false;
  int brightness = 0;        // -24..16
  int starLevelOffset = 0;   // -brightness - zoom bonus
  int highlightedConstellation = 0;
  bool viewReset = false;
  int imageCounter = 0;

  std::array<double, 3> viewCentre{1, 0, 0};       // unit vector (sky) or offset in Gm (orbit)
  std::array<double, 3> zenithDirection{0, 0, 1};  // display frame
  std::array<double, 3> savedHorizontalView{1, 0, 0};  // south, east, up
  std::array<double, 3> gridReference{0, 0, 1};

  // The graphics area in console cells and pixels.
  int gfxColumns = 88;
  int gfxRows = 26;
  // The picture in pixels (OpenGraphicsWindow sets it; the default is the
  // offscreen plain sky view, whose whole sky of 2 pi x pi fits it at one scale).
  int width = 1600;
  int height = 800;
};

// Everything a projection needs besides the settings.
struct ProjectionFrame {
  bool polar = false;       // azimuthal projection
  bool horizontal = false;  // horizontal view: directions are taken to the horizontal frame
  bool recentredHorizontal = false;
  double halfWidth = kPiD, halfHeight = kPiD / 2;
  std::array<double, 3> centre{1, 0, 0};  // display frame (horizontal frame in the horizontal view)
  std::array<double, 3> zenith{0, 0, 1};  // display frame, for the horizontal frame
  int southUpSign = 1;
  int width = 704, height = 416;
  // Visibility bounds on the view-frame component along the centre, fixed by
  // the half widths and kept here so that projecting a star costs no cosine:
  // the azimuthal projection keeps z1 > polarLimit, the plain one x1 > plainLimit.
  double polarLimit = -1e-5;     // max(cos(sqrt(halfWidth^2 + halfHeight^2)), 0) - 1e-5
  double plainLimit = -1.0 - 0.1;  // cos(halfWidth) - 0.1
};
// The projection frame of the view as it stands.
ProjectionFrame MakeProjectionFrame(const GraphicView& view);

// Components of a display-frame direction along the site's south point, east
// point and zenith (z = the zenith direction), and the inverse.
std::array<double, 3> ToHorizontalFrame(const std::array<double, 3>& zenith,
                                        const std::array<double, 3>& u);
std::array<double, 3> FromHorizontalFrame(const std::array<double, 3>& zenith,
                                          const std::array<double, 3>& h);

// The view frame (X1, Y1, Z1) of a unit vector p about the centre v: polar
// form (Z1 the cosine of the angle from v) or plain form (X1 the cosine).
void ViewFrame(const std::array<double, 3>& v, bool polarForm, double px, double py, double pz,
               double& x1, double& y1, double& z1);

// Picture coordinates (radians) of a display-frame unit vector; (15, 15) when
// it is not visible.
void ProjectDirection(const ProjectionFrame& f, double ux, double uy, double uz, double& X,
                      double& Y);
// Picture coordinates -> window pixel (with the south-up sign).
void PictureToPixel(const ProjectionFrame& f, double X, double Y, double& px, double& py);
// Window pixel -> picture coordinates (radians or Gm).
void PixelToPicture(const ProjectionFrame& f, double px, double py, double& X, double& Y);
// Window pixel -> display-frame direction (sky views). The south-up sign is
// undone first, so a click lands on what is drawn under it.
std::array<double, 3> PixelToDirection(const ProjectionFrame& f, double px, double py);
// Window pixel -> orbit-view position (Gm): (X + centre x, Y + centre y, 0).
std::array<double, 3> PixelToPosition(const GraphicView& view, double px, double py);
// Direction -> window pixel without the south-up sign; a direction behind
// the polar view gives the pixel of the picture point (10, 10).
void DirectionToPixel(const ProjectionFrame& f, const std::array<double, 3>& u, double& px,
                      double& py);

// The default view centre of the view as it stands (orbit: 0; plain (1, 0, 0);
// polar (0, 0, 1); horizontal: the zenith).
std::array<double, 3> DefaultViewCentre(const GraphicView& view);

// Switches between the sky view and the orbit view: the field of the new kind
// (sky: 2 pi x pi radians; orbit: 2000 x 1600 Gm, without stars and grid),
// unrotated and unfollowed, with the centre to be reset on the next picture.
void SetOrbitView(GraphicView& view, bool orbit);

// One pixel scale in x and y: the half-width follows the half-height in the
// proportion of the picture (width x height pixels); nothing changes for an
// empty picture.
void FitExtents(GraphicView& view, int width, int height);
inline void FitExtents(GraphicView& view) { FitExtents(view, view.width, view.height); }
// The largest half-height of a sky view of width x height pixels: the polar
// and horizontal views show at most a hemisphere each way (pi / 2); the plain
// view zooms out until 360 degrees of longitude and 180 of latitude both fit.
double WholeSkyHalfHeight(const GraphicView& view, int width, int height);

// Zoom level round(2 log2(base / half-height)) and the star level offset
// -brightness - min(40, round(4 log2(base / half-height))), brightness
// raised to at least -(zoom bonus) - 8.
void RecomputeZoom(GraphicView& view);

// The grid net in equatorial orientation (built once).
void BuildGridNet(GridNet& net);
// Turns the net about the x axis by the obliquity so that it matches the
// display frame: ecliptic display with a non-Ecl grid -> -1; equatorial
// display with an Ecl grid -> +1; else 0.
void RotateGridNet(GridNet& net, bool eclipticDisplay, int gridMode, double cosEps,
                   double sinEps);
// The orientation read back from the net (the z of the meridian point at
// longitude 90 deg, latitude 0).
int NetOrientation(const GridNet& net);

// Star levels of the loaded catalogue, faintest first.
struct StarLevels {
  std::vector<int> sorted;      // [1..count] catalogue indices; [0] unused
  std::vector<int> level;       // per catalogue index
  std::array<int, 512> levelStart{};  // first sorted position with level <= L
  int count = 0;
  int builtFor = -1;            // catalogue count and limit it was built for
  int builtLimit = -1;
};
// starLevel = round(4 m - 8), m = ((code mod 1024) - 31) * 0.025.
int StarLevelOf(int32_t magnitudeCode);
void BuildStarLevels(const std::vector<int32_t>& magnitudeCode, int count, StarLevels& levels);
// The first sorted position drawn: levelStart[max(0, 12 - offset)] (8 - offset
// in black and white).
int FirstStarDrawn(const StarLevels& levels, const GraphicView& view);

// Per-body picture quantities (arrays over the body set, index 0..n).
struct BodyPicture {
  std::vector<double> X, Y;          // radians or Gm
  std::vector<double> radius;        // apparent radius: radians (sky) or Gm (orbit)
  std::vector<double> distance;      // from the centre, Gm
  std::vector<double> fraction;      // illuminated fraction k
  std::vector<double> sunDx, sunDy;  // Sun's direction on the picture, scaled by the radius
  std::vector<double> ux, uy, uz;    // unit vector from the centre
  std::vector<int> lastPx, lastPy;   // last drawn pixel (W + 10000 when not drawn)
  int last = -1;                     // highest index filled
  void Resize(int n);
};

// Inputs of GraphicCoord for the bodies: absolute positions in the display
// frame (Gm) for 0..last, the centre body, radii (Gm).
struct BodyPositions {
  const double* x = nullptr;
  const double* y = nullptr;
  const double* z = nullptr;
  const double* radius = nullptr;
  int last = -1;
  int centre = 0;
};

// Sky view: projects every body; the centre body gets (15, 15).
void SkyCoordinates(const GraphicView& view, const BodyPositions& in, BodyPicture& out);

// Orbit view. meanPlaneAxes (rows x', y', z' in display-frame components) is
// applied when given; with orientedView the picture is turned so that the
// oriented body lies on the positive Y axis.
void OrbitCoordinates(const GraphicView& view, const BodyPositions& in,
                      const double (*meanPlaneAxes)[3], BodyPicture& out);

// Osculating orbits of the orbit view, as picture coordinates (Gm) of points
// around each conic, in the same axes, offset and orientation as the bodies.
struct OrbitLines {
  std::vector<int> body;                // the body of each line
  std::vector<std::vector<double>> X, Y;
};
// Points per orbit line.
constexpr int kOrbitLinePoints = 360;
// Builds the lines from the positions (Gm) and true velocities (Gm/day) of
// the display frame at the picture's epoch: every body but the Sun (index 0)
// about the Sun, the Moon about the Earth, with mu = G (m_primary + m_body)
// (G in Gm^3 / (10^24 kg day^2), masses in 10^24 kg). Bodies on open orbits
// (e >= 1) and bodies not shown get no line. meanPlaneAxes as for
// OrbitCoordinates.
void OsculatingOrbits(const GraphicView& view, const BodyPositions& in, const double* vx,
                      const double* vy, const double* vz, const double* mass, double G,
                      int earthIndex, int moonIndex, const double (*meanPlaneAxes)[3],
                      const std::vector<bool>* shown, OrbitLines& out);

// Star picture coordinates for the sorted positions first..count.
struct StarPicture {
  std::vector<float> X, Y;     // per catalogue index
  std::vector<int> px, py;     // last pixel, -16 when outside
  void Resize(int slots);
};
void StarCoordinates(const ProjectionFrame& f, const StarLevels& levels, int first,
                     const double* sx, const double* sy, const double* sz, StarPicture& out);

// Grid: projects the net (Equ and Ecl about the view centre; Hor as
// horizontal-frame directions brought to the display frame with `zenith`).
void GridCoordinates(const ProjectionFrame& f, int gridMode, const std::array<double, 3>& zenith,
                     GridNet& net);

}  // namespace travo::graphics
