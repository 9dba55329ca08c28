// Drawing one picture of the graphic view from the picture coordinates of
// graphic_view.h: the coordinate or distance grid, nebulae, stars with their
// colours and labels, and the bodies as points or phase discs, with traces.
// Colours are red + 256 * green + 65536 * blue.
#pragma once
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "catalog/stars.h"
#include "graphics/graphic_view.h"
#include "graphics/sky_figures.h"
#include "platform/canvas.h"
#include "reduce/ephemeris_options.h"

namespace travo::graphics {

// The ground of the horizontal views: below the horizon the picture is
// shaded, the horizon drawn as a line with the cardinal points on it.
constexpr int32_t kGroundColour = platform::Rgb(34, 28, 18);
constexpr int32_t kGroundColourBw = platform::Rgb(215, 215, 215);
constexpr int32_t kHorizonColour = platform::Rgb(150, 120, 80);
constexpr int32_t kCardinalColour = platform::Rgb(255, 200, 120);

// The constellations: figure lines, boundaries and names.
constexpr int32_t kFigureColour = platform::Rgb(45, 85, 150);
constexpr int32_t kBoundaryColour = platform::Rgb(105, 75, 40);
constexpr int32_t kConstellationNameColour = platform::Rgb(105, 140, 205);
constexpr int32_t kFigureColourBw = platform::Rgb(150, 150, 150);

// Fixed colours.
constexpr int32_t kLabelColour = platform::Rgb(185, 215, 185);
constexpr int32_t kDarkSide = platform::Rgb(13, 45, 45);
constexpr int32_t kDarkSideBw = platform::Rgb(180, 180, 180);
constexpr int32_t kNorthLines = platform::Rgb(0, 160, 0);
constexpr int32_t kSouthLines = platform::Rgb(0, 0, 180);
constexpr int32_t kEquatorColour = platform::Rgb(255, 0, 0);
constexpr int32_t kZeroMeridian = platform::Rgb(255, 0, 160);
constexpr int32_t kMeridian180 = platform::Rgb(0, 255, 190);
constexpr int32_t kMeridian90 = platform::Rgb(170, 190, 180);
constexpr int32_t kMagenta = platform::Rgb(255, 0, 255);
constexpr int32_t kBlack = 0;
constexpr int32_t kWhite = platform::Rgb(255, 255, 255);
constexpr int32_t kWindowBackground = platform::Rgb(1, 1, 1);

// The star and nebula colour tables (levels -128..127; lower is brighter).
struct Palette {
  const std::array<std::array<int32_t, 256>, 10>* star = nullptr;
  const std::array<int32_t, 256>* nebula = nullptr;
  int32_t StarColour(int spectralClass, int level) const;
  // The colour of a star of B-V code b (BIN/STARBV.BIN: round(50 (B-V + 0.5)))
  // at brightness level `level`: the hue of a star of that colour index,
  // dimmed by level as the class colours are (0.9 per level from 0 on).
  static int32_t BvColour(int b, int level);
  int32_t NebulaColour(int level) const;
};

// What GraphicOut keeps between pictures.
struct DrawCounters {
  int marksPass = 0;  // passes of the line-and-marks trace
  int namesPass = 0;  // passes with body names on
};

// A label's box in pixels: top left and size.
struct LabelBox {
  double x = 0, y = 0, w = 0, h = 0;
  bool Overlaps(const LabelBox& o) const {
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
  }
};

// Places labels so that none covers another label or a body's disc: the
// prescribed offset first, then a ring of positions around the mark (right,
// left, below, above and the corners, clear of the mark's radius, then right
// and left a line further up or down); a label for which none fits inside the
// picture is left out.
class LabelPlacer {
 public:
  LabelPlacer(int width, int height);
  void AddObstacle(const LabelBox& box) { Insert(box); }
  // The box for a w x h label of the point (x, y) whose mark has radius r,
  // with the prescribed top-left offset (dx, dy); false when none fits. A
  // placed label becomes an obstacle for the next ones.
  bool Place(double x, double y, double r, double w, double h, double dx, double dy,
             LabelBox& out);
  const std::vector<LabelBox>& Placed() const { return placed_; }

 private:
  bool Free(const LabelBox& b) const;
  void Insert(const LabelBox& b);
  // Cells of kCell pixels covered by a box, clamped to the picture.
  void CellRange(const LabelBox& b, int& c0, int& c1, int& r0, int& r1) const;
  static constexpr int kCell = 64;
  int width_, height_;
  int columns_, rows_;
  std::vector<LabelBox> obstacles_, placed_;
  // Obstacles by cell, so that a test looks only at its neighbours (a full
  // sky has a thousand labelled bodies).
  std::vector<std::vector<int>> cells_;
};

// The shapes and full common names of deep-sky objects (ASC/DEEPSKY.DAT),
// by designation without blanks ("M31", "NGC7000").
struct DeepSkyShape {
  std::string name;          // the whole common English name ("" when none)
  double major = 0, minor = 0;  // axes, arcminutes
  double angle = 0;          // position angle of the major axis, degrees from north through east
};
struct DeepSkyShapes {
  std::vector<std::pair<std::string, DeepSkyShape>> byDesignation;  // sorted
  const DeepSkyShape* Find(const std::string& compactDesignation) const;
};
// Reads the table (lines "designation|name|major|minor|angle"); an absent or
// unreadable file gives an empty table.
DeepSkyShapes ReadDeepSkyShapes(const std::string& path);
// A designation record as a label: runs of blanks closed up ("del    Ori" ->
// "del Ori", "18        Mon" -> "18 Mon") and the Bayer letter in Greek
// ("alp1   Cen" -> "α1 Cen").
std::string DesignationLabel(const std::string& record);

struct DrawInput {
  GraphicView* view = nullptr;
  BodyPicture* bodies = nullptr;  // lastPx / lastPy are updated
  int lastBody = -1;
  int centre = 0;
  const std::vector<int>* bodyColours = nullptr;
  const std::vector<std::string>* bodyNames = nullptr;
  const reduce::EphemerisOptions* options = nullptr;  // bodies shown
  const catalog::StarCatalogue* stars = nullptr;
  const StarLevels* levels = nullptr;
  StarPicture* starPicture = nullptr;
  int firstStar = 1;  // first sorted position drawn
  const GridNet* net = nullptr;
  Palette palette;
  std::string dateText;   // "  2024/03/15"
  std::string imageDir;   // nebula pictures: imageDir + name + ".PNG"
  bool markRequest = false;
  double AU = 149.597870691;
  std::mt19937* random = nullptr;
  // Filled when given: the boxes of the labels drawn and of the body discs,
  // and the number of labels left out for want of room.
  // Label order of the bodies: the Sun, the Moon, then the major bodies and
  // then the others by their magnitudes (when given; else nearest first).
  const std::vector<double>* magnitudes = nullptr;
  int moonIndex = -1;
  int majorCount = -1;  // bodies 1..majorCount are the major ones
  const DeepSkyShapes* deepSky = nullptr;
  // Display-frame unit vectors of the star slots (outlines of deep-sky
  // objects), and the celestial north pole in the display frame.
  const double* starX = nullptr;
  const double* starY = nullptr;
  const double* starZ = nullptr;
  std::array<double, 3> celestialPole{0, 0, 1};
  // The constellations: their points' display-frame vectors are the star
  // slots figureSlot0 .. figureSlot0 + figures->Count() - 1 of starX..Z.
  const SkyFigures* figures = nullptr;
  int figureSlot0 = 0;
  // The Milky Way (drawn when given) and the turn from the display frame to
  // J2000 (rows: the J2000 axes in display-frame components).
  const SkyTexture* milkyWay = nullptr;
  // B-V codes of the star file's records (by ordinal - 1; 255 unknown): the
  // star colours when given, else the spectral classes'.
  const std::vector<uint8_t>* starBv = nullptr;
  std::array<std::array<double, 3>, 3> toJ2000{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const OrbitLines* orbits = nullptr;  // drawn in the orbit view with orbitLines on
  std::vector<LabelBox>* labelsDrawn = nullptr;
  std::vector<LabelBox>* discs = nullptr;
  int* labelsLeftOut = nullptr;
  std::vector<LabelBox>* gridLabels = nullptr;  // the grid's labels
  std::vector<std::string>* labelTexts = nullptr;  // the texts of labelsDrawn, same order
};

// n = round(0.5 + length / spacing) dots at i / n of the way, i = 1..n.
void DottedLine(platform::Canvas& canvas, double x1, double y1, double x2, double y2,
                double spacing, int32_t colour);
// Half an ellipse about (cx, cy): from -90 to +90 degrees around the semi-axis
// vector (ax, ay) towards the Sun, the second semi-axis b (signed, along the
// vector turned by +90 degrees), as a polyline in the pen colour.
void HalfEllipse(platform::Canvas& canvas, double cx, double cy, double ax, double ay, double b);
// The distance-grid step (Gm) for K = floor(20 * half-height); 0 above the table.
double DistanceGridStep(long long K, double AU);

// One picture.
void GraphicOut(platform::Canvas& canvas, DrawInput& in, DrawCounters& counters);

// The pixel font size of the window: h \ 512 + 6200 \ h + 1.
int WindowFontSize(int height);
// The text height in pixels for that size (the kit's size counts the cell,
// taller than the letters).
double FontPixels(int height);

// Marks and texts grow with the picture so that they stay readable on a large
// one: the factor is 1 up to the original 688 x 400 picture and grows with the
// square root of the width beyond it (1.53 at 1600 pixels). Star rings,
// diamonds and body marks are scaled by it; their steps stay apart because a
// factor of at least 1 never merges two radii.
double MarkScale(int width, int height);
// The label font's pixel size: the original size (FontPixels) on a small
// picture, the original picture's size times MarkScale on a larger one.
double PictureFontPixels(int width, int height);

}  // namespace travo::graphics
