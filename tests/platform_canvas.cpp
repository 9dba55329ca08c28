// Canvas drawing checked on its pixels, and the BMP and PNG files it writes.
#include <gtest/gtest.h>

#include <cairo.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/canvas.h"

using namespace travo::platform;
namespace fs = std::filesystem;

namespace {

constexpr int32_t kBlack = 0;
constexpr int32_t kRed = Rgb(255, 0, 0);
constexpr int32_t kBlue = Rgb(0, 0, 255);
constexpr int32_t kGreen = Rgb(0, 255, 0);
constexpr int32_t kWhite = Rgb(255, 255, 255);

fs::path TempFile(const std::string& name) {
  return fs::temp_directory_path() / ("travo_canvas_" + std::to_string(::getpid()) + "_" + name);
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// A PNG written by cairo directly (not through Canvas), pixel colours given
// as console RGB values, row by row.
void WritePng(const fs::path& path, int w, int h, const std::vector<int32_t>& colours) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_surface_flush(s);
  uint8_t* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int32_t c = colours[static_cast<size_t>(y * w + x)];
      reinterpret_cast<uint32_t*>(data + y * stride)[x] =
          ((c & 0xFF) << 16) | (((c >> 8) & 0xFF) << 8) | ((c >> 16) & 0xFF);
    }
  cairo_surface_mark_dirty(s);
  ASSERT_EQ(cairo_surface_write_to_png(s, path.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(s);
}

int CountColour(const Canvas& c, int32_t colour, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += c.GetPixel(x, y) == colour;
  return n;
}

}  // namespace

TEST(Canvas, ColoursAreRedPlus256GreenPlus65536Blue) {
  Canvas c(4, 4);
  c.DrawPixel(1, 2, 1 + 256 * 2 + 65536 * 3);
  EXPECT_EQ(c.GetPixel(1, 2), Rgb(1, 2, 3));
  EXPECT_EQ(c.GetPixel(0, 0), kBlack);
  EXPECT_EQ(c.GetPixel(4, 0), -1);  // outside
  c.DrawPixel(-1, 9, kRed);          // outside: ignored
}

TEST(Canvas, HorizontalAndVerticalLinesCoverTheirPixelsExactly) {
  Canvas c(40, 40);
  c.Pen(1, kRed);
  c.DrawLine(10, 5, 20, 5);
  for (int x = 10; x <= 20; ++x) EXPECT_EQ(c.GetPixel(x, 5), kRed) << x;
  EXPECT_EQ(c.GetPixel(9, 5), kBlack);
  EXPECT_EQ(c.GetPixel(21, 5), kBlack);
  EXPECT_EQ(CountColour(c, kBlack, 0, 4, 39, 4), 40);
  EXPECT_EQ(CountColour(c, kBlack, 0, 6, 39, 6), 40);

  c.PenColor(kBlue);
  c.DrawFrom(30, 10);
  c.DrawTo(30, 20);
  c.DrawTo(35, 20);  // continues from the end of the last line
  for (int y = 10; y <= 20; ++y) EXPECT_EQ(c.GetPixel(30, y), kBlue) << y;
  for (int x = 30; x <= 35; ++x) EXPECT_EQ(c.GetPixel(x, 20), kBlue) << x;
  EXPECT_EQ(c.GetPixel(30, 9), kBlack);
}

// A polyline is the same pixels as its segments drawn one by one.
TEST(Canvas, PolylineCoversTheSamePixelsAsItsSegments) {
  const double x[] = {5, 15, 15, 5};
  const double y[] = {5, 5, 15, 15};
  Canvas one(30, 30), each(30, 30);
  one.Pen(1, kGreen);
  each.Pen(1, kGreen);
  one.DrawPolyline(x, y, 4);
  each.DrawFrom(x[0], y[0]);
  for (int k = 1; k < 4; ++k) each.DrawTo(x[k], y[k]);
  for (int py = 0; py < 30; ++py)
    for (int px = 0; px < 30; ++px) ASSERT_EQ(one.GetPixel(px, py), each.GetPixel(px, py)) << px << "," << py;
  EXPECT_EQ(one.GetPixel(15, 10), kGreen);
  EXPECT_EQ(one.GetPixel(10, 10), kBlack);
  // The last point is the current one.
  one.DrawTo(5, 25);
  EXPECT_EQ(one.GetPixel(5, 20), kGreen);
}

TEST(Canvas, DashedPenLeavesGaps) {
  Canvas c(60, 3);
  c.Pen(1, kWhite);
  c.SetPenStyle(Canvas::kDashed);
  c.DrawLine(0, 1, 59, 1);
  const int lit = CountColour(c, kWhite, 0, 1, 59, 1);
  EXPECT_GT(lit, 15);
  EXPECT_LT(lit, 50);
  c.SetPenStyle(Canvas::kSolid);
  c.DrawLine(0, 1, 59, 1);
  EXPECT_EQ(CountColour(c, kWhite, 0, 1, 59, 1), 60);
}

TEST(Canvas, SolidBrushFillsTheCircleHollowDoesNot) {
  Canvas c(100, 100);
  c.Pen(1, kWhite);
  c.BrushColor(kBlue);
  c.SetBrushStyle(Canvas::kBrushSolid);
  c.DrawCircle(50, 50, 20);
  EXPECT_EQ(c.GetPixel(50, 50), kBlue);
  EXPECT_EQ(c.GetPixel(50 + 13, 50 - 13), kBlue);  // inside, r = 18.4
  EXPECT_EQ(c.GetPixel(70, 50), kWhite);           // on the rim
  EXPECT_EQ(c.GetPixel(50, 30), kWhite);
  EXPECT_EQ(c.GetPixel(50 + 16, 50 + 16), kBlack);  // outside, r = 22.6
  // The pure fill is a disc inside the rim's inner edge (r = 19.5), and holds
  // every pixel whose square lies within r = 18.5.
  const int blue = CountColour(c, kBlue, 0, 0, 99, 99);
  EXPECT_GT(blue, 3.14159 * 18.5 * 18.5);
  EXPECT_LT(blue, 3.14159 * 19.5 * 19.5);

  c.SetBrushStyle(Canvas::kBrushHollow);
  c.DrawCircle(20, 80, 10);
  EXPECT_EQ(c.GetPixel(20, 80), kBlack);
  EXPECT_EQ(c.GetPixel(30, 80), kWhite);
}

TEST(Canvas, ArcRunsCounterClockwiseFromStartToEndDegrees) {
  Canvas c(100, 100);
  c.Pen(1, kWhite);
  c.DrawArc(50, 50, 20, 0, 90);  // from +x up to the top
  EXPECT_NE(c.GetPixel(70, 50), kBlack);
  EXPECT_NE(c.GetPixel(50, 30), kBlack);
  EXPECT_NE(c.GetPixel(64, 36), kBlack);  // 45 degrees, above the centre
  EXPECT_EQ(c.GetPixel(30, 50), kBlack);  // 180 degrees not drawn
  EXPECT_EQ(c.GetPixel(50, 70), kBlack);  // 270 degrees not drawn
  EXPECT_EQ(c.GetPixel(64, 64), kBlack);
}

TEST(Canvas, FloodFillsOneColourRegionAndStopsAtTheBorder) {
  Canvas c(50, 50);
  c.Pen(1, kWhite);
  // A closed square border from (10,10) to (30,30), and a circle that crosses it.
  c.DrawLine(10, 10, 30, 10);
  c.DrawLine(30, 10, 30, 30);
  c.DrawLine(30, 30, 10, 30);
  c.DrawLine(10, 30, 10, 10);
  c.BrushColor(kRed);
  c.DrawFlood(20, 20);
  EXPECT_EQ(CountColour(c, kRed, 11, 11, 29, 29), 19 * 19);  // the whole inside
  EXPECT_EQ(CountColour(c, kRed, 0, 0, 49, 49), 19 * 19);    // and nothing else
  EXPECT_EQ(c.GetPixel(10, 20), kWhite);                     // border kept
  EXPECT_EQ(c.GetPixel(5, 5), kBlack);

  // Flooding the outside fills around the square but not into it.
  c.BrushColor(kBlue);
  c.DrawFlood(0, 0);
  EXPECT_EQ(CountColour(c, kBlue, 0, 0, 49, 49), 50 * 50 - 21 * 21);
  EXPECT_EQ(c.GetPixel(20, 20), kRed);

  // Same colour as the brush: nothing to do (and no endless loop).
  c.DrawFlood(20, 20);
  c.BrushColor(kRed);
  c.DrawFlood(20, 20);
  EXPECT_EQ(CountColour(c, kRed, 0, 0, 49, 49), 19 * 19);
}

TEST(Canvas, FloodDoesNotLeakThroughADiagonalLine) {
  Canvas c(40, 40);
  c.Pen(1, kWhite);
  c.DrawLine(0, 0, 39, 39);
  c.BrushColor(kRed);
  c.DrawFlood(30, 5);  // above the diagonal
  EXPECT_EQ(c.GetPixel(5, 30), kBlack);
  EXPECT_EQ(c.GetPixel(38, 1), kRed);
}

TEST(Canvas, TextIsDrawnInItsColourBelowItsTopLine) {
  Canvas c(200, 60);
  c.Font("Arial", 20);
  c.FontColor(Rgb(0, 255, 0));
  c.DrawTextRow(10, 20, "Travo 11");
  int green = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) {
      const int32_t p = c.GetPixel(x, y);
      if (p != kBlack) {
        EXPECT_EQ(p & 0xFF, 0) << "no red in green text";
        EXPECT_GE(y, 20) << "text starts at its top line";
        EXPECT_LT(y, 45);
        EXPECT_GE(x, 10);
        green += p == Rgb(0, 255, 0);
      }
    }
  EXPECT_GT(green, 30);
}

TEST(Canvas, BmpIs24BitBottomUpWithPaddedRows) {
  Canvas c(3, 2);
  c.Clear(kBlack);
  c.DrawPixel(0, 0, Rgb(10, 20, 30));  // top left
  c.DrawPixel(2, 1, Rgb(40, 50, 60));  // bottom right
  const fs::path file = TempFile("pic.bmp");
  ASSERT_TRUE(c.SaveBmp(file.string()));
  const std::vector<uint8_t> b = ReadBytes(file);
  const size_t rowBytes = 12;  // 3 pixels * 3 bytes, padded to 4
  ASSERT_EQ(b.size(), 54 + 2 * rowBytes);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(Le32(b, 2), b.size());
  EXPECT_EQ(Le32(b, 10), 54u);
  EXPECT_EQ(Le32(b, 14), 40u);
  EXPECT_EQ(Le32(b, 18), 3u);
  EXPECT_EQ(Le32(b, 22), 2u);
  EXPECT_EQ(b[26] | (b[27] << 8), 1);
  EXPECT_EQ(b[28] | (b[29] << 8), 24);
  EXPECT_EQ(Le32(b, 30), 0u);
  // The first stored row is the bottom one; pixels are blue, green, red.
  EXPECT_EQ(b[54 + 6], 60);
  EXPECT_EQ(b[54 + 7], 50);
  EXPECT_EQ(b[54 + 8], 40);
  EXPECT_EQ(b[54 + rowBytes + 0], 30);
  EXPECT_EQ(b[54 + rowBytes + 1], 20);
  EXPECT_EQ(b[54 + rowBytes + 2], 10);
  fs::remove(file);
}

TEST(Canvas, PngRoundTripKeepsEveryPixel) {
  Canvas c(64, 48);
  c.Clear(Rgb(1, 1, 1));
  c.Pen(2, Rgb(200, 100, 50));
  c.DrawLine(3, 3, 60, 40);
  c.BrushColor(Rgb(0, 128, 255));
  c.DrawCircle(20, 30, 8);
  const fs::path file = TempFile("pic.png");
  ASSERT_TRUE(c.SavePng(file.string()));
  Canvas back(64, 48);
  ASSERT_TRUE(back.DisplayBitmap(file.string(), 0, 0));
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(back.GetPixel(x, y), c.GetPixel(x, y)) << x << "," << y;
  fs::remove(file);
}

TEST(Canvas, PicturesAreShownWholeStretchedOrCropped) {
  const fs::path file = TempFile("quad.png");
  // 2 x 2: red, blue / white, green
  WritePng(file, 2, 2, {kRed, kBlue, kWhite, Rgb(0, 255, 0)});
  int w = 0, h = 0;
  ASSERT_TRUE(Canvas::BitmapSize(file.string(), w, h));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);

  Canvas c(40, 40);
  ASSERT_TRUE(c.DisplayBitmap(file.string(), 5, 6));
  EXPECT_EQ(c.GetPixel(5, 6), kRed);
  EXPECT_EQ(c.GetPixel(6, 7), Rgb(0, 255, 0));
  EXPECT_EQ(c.GetPixel(7, 6), kBlack);

  Canvas s(40, 40);
  ASSERT_TRUE(s.StretchBitmap(file.string(), 10, 10, 20, 20));
  EXPECT_EQ(s.GetPixel(13, 13), kRed);
  EXPECT_EQ(s.GetPixel(26, 13), kBlue);
  EXPECT_EQ(s.GetPixel(13, 26), kWhite);
  EXPECT_EQ(s.GetPixel(26, 26), Rgb(0, 255, 0));
  EXPECT_EQ(s.GetPixel(9, 9), kBlack);    // nothing outside the rectangle
  EXPECT_EQ(s.GetPixel(30, 30), kBlack);

  Canvas k(10, 10);
  ASSERT_TRUE(k.CropBitmap(file.string(), 3, 3, 1, 0, 1, 2));  // the right column
  EXPECT_EQ(k.GetPixel(3, 3), kBlue);
  EXPECT_EQ(k.GetPixel(3, 4), Rgb(0, 255, 0));
  EXPECT_EQ(k.GetPixel(2, 3), kBlack);
  EXPECT_EQ(k.GetPixel(4, 3), kBlack);

  EXPECT_FALSE(c.DisplayBitmap("/nonexistent.png", 0, 0));
  EXPECT_FALSE(Canvas::BitmapSize("/nonexistent.png", w, h));
  fs::remove(file);
}

TEST(Canvas, SaveToAMissingDirectoryFails) {
  Canvas c(2, 2);
  EXPECT_FALSE(c.SaveBmp("/nonexistent/dir/x.bmp"));
  EXPECT_FALSE(c.SavePng("/nonexistent/dir/x.png"));
}
