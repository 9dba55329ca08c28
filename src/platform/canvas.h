// A pixel canvas over a cairo image surface, with the drawing kit's
// operations. Pixel positions count from 0, 0 at the top left; colours are
// red + 256 * green + 65536 * blue.
#pragma once
#include <cstdint>
#include <string>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace travo::platform {

constexpr int32_t Rgb(int red, int green, int blue) { return red + 256 * green + 65536 * blue; }

class Canvas {
 public:
  enum PenStyle { kSolid = 0, kDashed = 2 };
  enum BrushStyle { kBrushSolid = 0, kBrushHollow = 99 };

  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Pen: width in pixels, colour, style 0 solid or 2 dashed (other values solid).
  void Pen(int width, int32_t colour);
  void PenColor(int32_t colour);
  void SetPenStyle(int style);
  // Brush: the fill of circles and floods; style 0 solid, 99 hollow.
  void BrushColor(int32_t colour);
  void SetBrushStyle(int style);
  int32_t PenColour() const { return penColour_; }
  int32_t BrushColour() const { return brushColour_; }

  // Fills the whole canvas with the colour (the background colour when omitted).
  void Clear();
  void Clear(int32_t colour);
  void BackgroundColor(int32_t colour);

  void DrawFrom(double x, double y);  // sets the current point
  void DrawTo(double x, double y);    // line from the current point; x, y becomes it
  void DrawLine(double x1, double y1, double x2, double y2);
  // Lines through n points in one stroke (joined at the inner points); the
  // last point becomes the current one.
  void DrawPolyline(const double* x, const double* y, int n);
  // The polygon through n points, filled with the brush colour (antialiased,
  // no outline).
  void FillPolygon(const double* x, const double* y, int n);
  // Replaces every pixel with Width() * Height() values 0x00RRGGBB, row by row.
  void PutPixels(const uint32_t* rgb);
  void DrawPixel(int x, int y);       // in the pen colour
  void DrawPixel(int x, int y, int32_t colour);
  // Circle outline in the pen; filled with the brush when the brush is solid.
  void DrawCircle(double x, double y, double radius);
  // Arc of a circle in the pen from startDeg to endDeg, counter-clockwise as
  // seen on the screen (0 = towards +x, 90 = up).
  void DrawArc(double x, double y, double radius, double startDeg, double endDeg);
  // Fills the 4-connected region of the colour found at (x, y) with the brush
  // colour; the region ends where any other colour begins.
  void DrawFlood(int x, int y);

  // Text in the font at a pixel size and colour; (x, y) is the top left of the
  // text row. "Arial" is answered by Liberation Sans.
  void Font(const std::string& family, double pixelSize);
  void FontColor(int32_t colour);
  void DrawTextRow(double x, double y, const std::string& utf8);
  // The box the text row would cover at (0, 0) in the current font: its
  // advance width and the font's ascent + descent, in pixels.
  void TextBox(const std::string& utf8, double& width, double& height);
  double FontSize() const { return fontSize_; }

  // Pictures from PNG files (whatever their extension). False when the file
  // cannot be read.
  bool DisplayBitmap(const std::string& file, int x, int y);
  bool StretchBitmap(const std::string& file, int x, int y, int width, int height);
  // The part srcX, srcY, width x height of the picture, drawn at x, y.
  bool CropBitmap(const std::string& file, int x, int y, int srcX, int srcY, int width,
                  int height);
  // Picture size, or false when unreadable.
  static bool BitmapSize(const std::string& file, int& width, int& height);

  int32_t GetPixel(int x, int y) const;  // -1 outside the canvas

  // 24-bit uncompressed BMP, bottom-up rows padded to 4 bytes. PNG via cairo.
  // Both write through a temporary file; false on failure.
  bool SaveBmp(const std::string& file) const;
  // False (with *error the errno when given) when the picture could not be written.
  bool SavePng(const std::string& file, int* error = nullptr) const;

  cairo_surface_t* surface() const {
    SyncPixels();
    return surface_;
  }
  // Raw pixels: Width() * Height() 32-bit values 0x00RRGGBB, Stride() bytes per row.
  const uint8_t* Data() const;
  int Stride() const;

 private:
  void SetSource(int32_t colour);
  void Stroke();
  // Pixels written straight into the surface (DrawPixel) are told to cairo
  // at once, as one rectangle, before cairo next draws or anything reads the
  // surface: a full sky writes a few hundred thousand of them.
  void SyncPixels() const;
  mutable bool pixelsPending_ = false;
  mutable int dirtyX0_ = 0, dirtyY0_ = 0, dirtyX1_ = 0, dirtyY1_ = 0;

  int width_, height_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
  int32_t penColour_ = Rgb(255, 255, 255);
  int32_t brushColour_ = 0;
  int32_t background_ = 0;
  int32_t fontColour_ = Rgb(255, 255, 255);
  double penWidth_ = 1;
  int penStyle_ = kSolid;
  int brushStyle_ = kBrushSolid;
  std::string fontFamily_ = "Liberation Sans";
  double fontSize_ = 12;
  double curX_ = 0, curY_ = 0;
};

}  // namespace travo::platform
