/*
 * Draws lines, shapes, text and PNG pictures into one in-memory cairo surface and saves it as BMP
 * or PNG. Pixels change by two routes, cairo's own calls and direct writes into the surface's
 * memory, and the two must be kept in step. DrawPixel leaves its writes pending in a dirty
 * rectangle, so SyncPixels has to run before cairo draws or the pixels are read; path drawing gets
 * this through Stroke. Pen, brush and font settings are only stored, and take effect at the next
 * drawing call that uses them.
 */
#include "platform/canvas.h"

#include <cerrno>

#include <algorithm>

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "core/errors.h"
#include "core/safe_write.h"

namespace travo::platform {
namespace {

// Swaps the ends of the colour: callers keep red in the low byte, the surface keeps it in bits 16
// to 23. Pure red 255 becomes 0xFF0000.
uint32_t ToPixel(int32_t colour) {
  const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  return (r << 16) | (g << 8) | b;
}

// The inverse of ToPixel. The top byte, which RGB24 leaves undefined, is dropped, so the result is
// never negative and cannot be mistaken for GetPixel's -1.
int32_t FromPixel(uint32_t p) {
  return static_cast<int32_t>(((p >> 16) & 0xFF) + 256 * ((p >> 8) & 0xFF) + 65536 * (p & 0xFF));
}

std::string FontFamily(const std::string& family) {
  if (family.empty() || family == "Arial" || family == "arial") return "Liberation Sans";
  return family;
}

// A picture surface, owned; null when the file cannot be read as PNG.
struct Picture {
  // On failure cairo returns a surface in an error state, not a null pointer, so the destructor
  // can destroy it either way. Check ok() before using the surface.
  explicit Picture(const std::string& file)
      : surface(cairo_image_surface_create_from_png(file.c_str())) {}
  ~Picture() { cairo_surface_destroy(surface); }
  bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
  cairo_surface_t* surface;
};

}  // namespace

Canvas::Canvas(int width, int height) : width_(width), height_(height) {
  // The size is checked before anything is allocated. At the limit the pixels alone take 16384 x
  // 16384 x 4 bytes, 1 GiB.
  if (width < 1 || height < 1 || width > 16384 || height > 16384)
    TRAVO_FAIL(kErrIllegalFunctionCall,
               "canvas size " + std::to_string(width) + "x" + std::to_string(height));
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cr_ = cairo_create(surface_);
  // Square caps lengthen a line by half the pen width at both ends, so its end pixels are covered
  // whole. A one-pixel line from x = 2 to 5 runs between centres 2.5 and 5.5 and covers 2.0 to
  // 6.0, pixels 2 to 5.
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);
  Clear(0);
}

Canvas::~Canvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

void Canvas::SetSource(int32_t colour) {
  cairo_set_source_rgb(cr_, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                       ((colour >> 16) & 0xFF) / 255.0);
}

void Canvas::Pen(int width, int32_t colour) {
  // A width of at least 1 also keeps the dash lengths in Stroke above zero; cairo treats an
  // all-zero dash pattern as an error.
  penWidth_ = width < 1 ? 1 : width;
  penColour_ = colour;
}
void Canvas::PenColor(int32_t colour) { penColour_ = colour; }
void Canvas::SetPenStyle(int style) { penStyle_ = style == kDashed ? kDashed : kSolid; }
void Canvas::BrushColor(int32_t colour) { brushColour_ = colour; }
void Canvas::SetBrushStyle(int style) {
  brushStyle_ = style == kBrushHollow ? kBrushHollow : kBrushSolid;
}

void Canvas::Clear() { Clear(background_); }

// Paints over everything with the given colour but does not store it: a later Clear() still uses
// background_.
void Canvas::Clear(int32_t colour) {
  SyncPixels();
  SetSource(colour);
  cairo_paint(cr_);
}

void Canvas::BackgroundColor(int32_t colour) { background_ = colour; }

// Strokes the current path in the pen. Pixel centres are at +0.5, so a
// one-pixel pen covers whole pixels along rows and columns.
void Canvas::Stroke() {
  SyncPixels();
  SetSource(penColour_);
  cairo_set_line_width(cr_, penWidth_);
  if (penStyle_ == kDashed) {
    // Dashes grow with the pen: width 2 gives 8 on and 6 off. The square caps then add one pen
    // width to each dash, so it shows as about 10 on and 4 off.
    const double dash[] = {4.0 * penWidth_, 3.0 * penWidth_};
    cairo_set_dash(cr_, dash, 2, 0);
  } else {
    // The dash pattern stays set in the cairo context, so a solid line has to clear what an
    // earlier dashed one left.
    cairo_set_dash(cr_, nullptr, 0, 0);
  }
  cairo_stroke(cr_);
}

// DrawLine and DrawPolyline also leave this point at their last position, so DrawTo can continue
// from them. Circles and arcs do not move it.
void Canvas::DrawFrom(double x, double y) {
  curX_ = x;
  curY_ = y;
}

void Canvas::DrawTo(double x, double y) {
  DrawLine(curX_, curY_, x, y);
  curX_ = x;
  curY_ = y;
}

// The points form a single path, so corners are joined and dashes run on across them. With fewer
// than two points nothing is drawn and the current point stays.
void Canvas::DrawPolyline(const double* x, const double* y, int n) {
  if (n < 2) return;
  cairo_new_path(cr_);
  cairo_move_to(cr_, x[0] + 0.5, y[0] + 0.5);
  for (int k = 1; k < n; ++k) cairo_line_to(cr_, x[k] + 0.5, y[k] + 0.5);
  Stroke();
  curX_ = x[n - 1];
  curY_ = y[n - 1];
}

// Expects width_ x height_ pixels as 0x00RRGGBB without gaps between rows. Rows are copied one by
// one because the surface's stride may be longer than a row.
void Canvas::PutPixels(const uint32_t* rgb) {
  SyncPixels();
  cairo_surface_flush(surface_);
  uint8_t* data = cairo_image_surface_get_data(surface_);
  const int stride = Stride();
  for (int y = 0; y < height_; ++y)
    std::memcpy(data + static_cast<size_t>(y) * stride, rgb + static_cast<size_t>(y) * width_,
                static_cast<size_t>(width_) * 4);
  cairo_surface_mark_dirty(surface_);
}

// Fills in the brush colour whatever the brush style, with no outline, and leaves the current
// point alone.
void Canvas::FillPolygon(const double* x, const double* y, int n) {
  if (n < 3) return;
  SyncPixels();
  cairo_new_path(cr_);
  cairo_move_to(cr_, x[0] + 0.5, y[0] + 0.5);
  for (int k = 1; k < n; ++k) cairo_line_to(cr_, x[k] + 0.5, y[k] + 0.5);
  cairo_close_path(cr_);
  SetSource(brushColour_);
  cairo_fill(cr_);
}

void Canvas::DrawLine(double x1, double y1, double x2, double y2) {
  cairo_new_path(cr_);
  cairo_move_to(cr_, x1 + 0.5, y1 + 0.5);
  cairo_line_to(cr_, x2 + 0.5, y2 + 0.5);
  Stroke();
  curX_ = x2;
  curY_ = y2;
}

void Canvas::DrawPixel(int x, int y) { DrawPixel(x, y, penColour_); }

void Canvas::DrawPixel(int x, int y, int32_t colour) {
  // Leaving here also keeps the dirty rectangle inside the surface.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  // Only the first pixel of a batch pays for a flush; later ones just widen the rectangle. Pixels
  // (3, 4) and (10, 2) give columns 3 to 10 and rows 2 to 4, which SyncPixels reports as 8 x 3.
  if (!pixelsPending_) {
    cairo_surface_flush(surface_);  // cairo's own drawing first
    pixelsPending_ = true;
    dirtyX0_ = dirtyX1_ = x;
    dirtyY0_ = dirtyY1_ = y;
  } else {
    dirtyX0_ = std::min(dirtyX0_, x), dirtyX1_ = std::max(dirtyX1_, x);
    dirtyY0_ = std::min(dirtyY0_, y), dirtyY1_ = std::max(dirtyY1_, y);
  }
  auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface_) +
                                          static_cast<size_t>(y) * Stride());
  row[x] = ToPixel(colour);
}

// Const so that readers such as GetPixel can call it. The bounds are inclusive, hence the + 1 in
// the sizes.
void Canvas::SyncPixels() const {
  if (!pixelsPending_) return;
  pixelsPending_ = false;
  cairo_surface_mark_dirty_rectangle(surface_, dirtyX0_, dirtyY0_, dirtyX1_ - dirtyX0_ + 1,
                                     dirtyY1_ - dirtyY0_ + 1);
}

void Canvas::DrawCircle(double x, double y, double radius) {
  SyncPixels();
  cairo_new_path(cr_);
  cairo_arc(cr_, x + 0.5, y + 0.5, radius, 0, 2 * M_PI);
  // The inside is filled first so that the outline lies on top; the preserving fill keeps the path
  // for Stroke.
  if (brushStyle_ == kBrushSolid) {
    SetSource(brushColour_);
    cairo_fill_preserve(cr_);
  }
  Stroke();
}

// Angles run counter-clockwise from the right, so 0 to 90 goes from the right to the top. An end
// below the start wraps round: 270 to 90 goes from the bottom through the right to the top.
void Canvas::DrawArc(double x, double y, double radius, double startDeg, double endDeg) {
  cairo_new_path(cr_);
  // y grows downwards: counter-clockwise on the screen is cairo's negative sense.
  cairo_arc_negative(cr_, x + 0.5, y + 0.5, radius, -startDeg * M_PI / 180.0,
                     -endDeg * M_PI / 180.0);
  Stroke();
}

void Canvas::DrawFlood(int x, int y) {
  SyncPixels();
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  cairo_surface_flush(surface_);
  uint8_t* data = cairo_image_surface_get_data(surface_);
  const int stride = Stride();
  auto pixel = [&](int px, int py) -> uint32_t& {
    return reinterpret_cast<uint32_t*>(data + static_cast<size_t>(py) * stride)[px];
  };
  const uint32_t target = pixel(x, y) & 0xFFFFFF;
  const uint32_t fill = ToPixel(brushColour_);
  // Without this, filled pixels would still match the target and the loop would never end.
  if (target == fill) return;
  std::vector<std::pair<int, int>> stack{{x, y}};
  while (!stack.empty()) {
    auto [px, py] = stack.back();
    stack.pop_back();
    // A pixel can be pushed more than once before its run is filled; the later copies are dropped
    // here.
    if ((pixel(px, py) & 0xFFFFFF) != target) continue;
    // Fill the run on this row, then seed the rows above and below.
    int left = px, right = px;
    while (left > 0 && (pixel(left - 1, py) & 0xFFFFFF) == target) --left;
    while (right + 1 < width_ && (pixel(right + 1, py) & 0xFFFFFF) == target) ++right;
    for (int i = left; i <= right; ++i) {
      pixel(i, py) = fill;
      if (py > 0 && (pixel(i, py - 1) & 0xFFFFFF) == target) stack.emplace_back(i, py - 1);
      if (py + 1 < height_ && (pixel(i, py + 1) & 0xFFFFFF) == target)
        stack.emplace_back(i, py + 1);
    }
  }
  cairo_surface_mark_dirty(surface_);
}

void Canvas::Font(const std::string& family, double pixelSize) {
  fontFamily_ = FontFamily(family);
  // A size of zero or less keeps the previous one.
  if (pixelSize > 0) fontSize_ = pixelSize;
}

void Canvas::FontColor(int32_t colour) { fontColour_ = colour; }

void Canvas::DrawTextRow(double x, double y, const std::string& utf8) {
  SyncPixels();
  cairo_select_font_face(cr_, fontFamily_.c_str(), CAIRO_FONT_SLANT_NORMAL,
                         CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr_, fontSize_);
  cairo_font_extents_t extents;
  cairo_font_extents(cr_, &extents);
  SetSource(fontColour_);
  // cairo places text by its baseline, while y is the top of the row: y = 10 with an ascent of 12
  // puts the baseline at 22.
  cairo_move_to(cr_, x, y + extents.ascent);
  cairo_show_text(cr_, utf8.c_str());
  cairo_new_path(cr_);
}

void Canvas::TextBox(const std::string& utf8, double& width, double& height) {
  cairo_select_font_face(cr_, fontFamily_.c_str(), CAIRO_FONT_SLANT_NORMAL,
                         CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr_, fontSize_);
  cairo_font_extents_t fe;
  cairo_font_extents(cr_, &fe);
  cairo_text_extents_t te;
  cairo_text_extents(cr_, utf8.c_str(), &te);
  // The advance counts trailing spaces, the other term a last glyph that reaches beyond its
  // advance. The height comes from the font, so it is the same for every text.
  width = std::max(te.x_advance, te.x_bearing + te.width);
  height = fe.ascent + fe.descent;
}

bool Canvas::DisplayBitmap(const std::string& file, int x, int y) {
  SyncPixels();
  Picture picture(file);
  if (!picture.ok()) return false;
  cairo_save(cr_);
  cairo_set_source_surface(cr_, picture.surface, x, y);
  cairo_paint(cr_);
  cairo_restore(cr_);
  return true;
}

bool Canvas::StretchBitmap(const std::string& file, int x, int y, int width, int height) {
  SyncPixels();
  Picture picture(file);
  if (!picture.ok() || width < 1 || height < 1) return false;
  const int pw = cairo_image_surface_get_width(picture.surface);
  const int ph = cairo_image_surface_get_height(picture.surface);
  if (pw < 1 || ph < 1) return false;
  cairo_save(cr_);
  cairo_rectangle(cr_, x, y, width, height);
  cairo_clip(cr_);
  cairo_translate(cr_, x, y);
  // The clip is set before this scaling, so it is in canvas pixels. A picture 3200 wide shown at
  // 800 is scaled by 0.25; the restore below undoes both.
  cairo_scale(cr_, static_cast<double>(width) / pw, static_cast<double>(height) / ph);
  cairo_set_source_surface(cr_, picture.surface, 0, 0);
  // Repeats the edge pixels outwards, so smoothing at the border does not blend in transparency.
  cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
  cairo_paint(cr_);
  cairo_restore(cr_);
  return true;
}

bool Canvas::CropBitmap(const std::string& file, int x, int y, int srcX, int srcY, int width,
                        int height) {
  SyncPixels();
  Picture picture(file);
  if (!picture.ok() || width < 1 || height < 1) return false;
  cairo_save(cr_);
  cairo_rectangle(cr_, x, y, width, height);
  cairo_clip(cr_);
  // Shifts the picture so that its pixel (srcX, srcY) lands on (x, y): with x = 0 and srcX = 100
  // its left edge lies at -100. Where the part reaches beyond the picture, the canvas keeps what
  // it had.
  cairo_set_source_surface(cr_, picture.surface, x - srcX, y - srcY);
  cairo_paint(cr_);
  cairo_restore(cr_);
  return true;
}

// Decodes the whole picture to learn its size; the outputs are untouched on failure.
bool Canvas::BitmapSize(const std::string& file, int& width, int& height) {
  Picture picture(file);
  if (!picture.ok()) return false;
  width = cairo_image_surface_get_width(picture.surface);
  height = cairo_image_surface_get_height(picture.surface);
  return true;
}

int32_t Canvas::GetPixel(int x, int y) const {
  SyncPixels();
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return -1;
  cairo_surface_flush(surface_);
  const auto* row = reinterpret_cast<const uint32_t*>(Data() + static_cast<size_t>(y) * Stride());
  return FromPixel(row[x]);
}

const uint8_t* Canvas::Data() const {
  SyncPixels();
  cairo_surface_flush(surface_);
  return cairo_image_surface_get_data(surface_);
}

int Canvas::Stride() const { return cairo_image_surface_get_stride(surface_); }

bool Canvas::SaveBmp(const std::string& file) const {
  SyncPixels();
  // BMP rows are padded to a multiple of 4 bytes: 5 pixels need 15 bytes and take 16. The padding
  // stays zero from the buffer's initial fill.
  const int rowBytes = (width_ * 3 + 3) & ~3;
  const uint32_t imageSize = static_cast<uint32_t>(rowBytes) * height_;
  std::vector<uint8_t> out(54 + imageSize, 0);
  auto put16 = [&](size_t at, uint32_t v) {
    out[at] = v & 0xFF;
    out[at + 1] = (v >> 8) & 0xFF;
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, 54 + imageSize);  // file size
  put32(10, 54);             // offset of the pixels
  put32(14, 40);             // BITMAPINFOHEADER
  put32(18, static_cast<uint32_t>(width_));
  put32(22, static_cast<uint32_t>(height_));  // positive: bottom-up rows
  put16(26, 1);                               // planes
  put16(28, 24);                              // bits per pixel
  put32(30, 0);                               // no compression
  put32(34, imageSize);
  put32(38, 2835);  // 72 dpi
  put32(42, 2835);
  const uint8_t* data = Data();
  for (int y = 0; y < height_; ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * Stride());
    // The top canvas row goes last in the file: with 10 rows, y = 0 is written to row 9.
    uint8_t* dst = out.data() + 54 + static_cast<size_t>(height_ - 1 - y) * rowBytes;
    for (int x = 0; x < width_; ++x) {
      dst[3 * x] = src[x] & 0xFF;              // blue
      dst[3 * x + 1] = (src[x] >> 8) & 0xFF;   // green
      dst[3 * x + 2] = (src[x] >> 16) & 0xFF;  // red
    }
  }
  return ReplaceFile(file, std::string_view(reinterpret_cast<const char*>(out.data()), out.size()));
}

bool Canvas::SavePng(const std::string& file, int* error) const {
  SyncPixels();
  cairo_surface_flush(surface_);
  FileReplacement out(file);
  if (error != nullptr) *error = 0;
  // Captures nothing, so it converts to the plain function pointer cairo takes; the output object
  // travels as the closure.
  auto write = [](void* closure, const unsigned char* data, unsigned int length) {
    auto* r = static_cast<FileReplacement*>(closure);
    return r->Write(std::string_view(reinterpret_cast<const char*>(data), length))
               ? CAIRO_STATUS_SUCCESS
               : CAIRO_STATUS_WRITE_ERROR;
  };
  // Commit is reached only when the whole picture has been encoded and written.
  const bool ok = out.ok() && cairo_surface_write_to_png_stream(surface_, write, &out) == CAIRO_STATUS_SUCCESS &&
                  out.Commit();
  // A failure for which the writer holds no error code, such as one inside cairo, is reported as
  // EIO.
  if (!ok && error != nullptr) *error = out.error() != 0 ? out.error() : EIO;
  return ok;  // on failure the temporary goes with `out`
}

}  // namespace travo::platform
