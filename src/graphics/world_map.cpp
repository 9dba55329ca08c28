#include "graphics/world_map.h"

#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "core/format_mask.h"
#include "core/math_helpers.h"
#include "platform/canvas.h"
#include "platform/cp437.h"
#include "platform/system.h"

namespace travo::graphics {

namespace {

using platform::JoinPath;

constexpr double kDeg = 180 / kPiD;

// Zooming takes the big detail map only when its file is larger than this.
constexpr int64_t kBigMapMinBytes = 1000000;
constexpr int kPollMs = 10;
constexpr double kRefreshSeconds = 1.0;

// Graticule and site marker colours (red + 256 green + 65536 blue).
constexpr int32_t kMainLineColour = platform::Rgb(255, 255, 255);
constexpr int32_t kGridLineColour = platform::Rgb(190, 190, 150);
constexpr int32_t kSiteColour = platform::Rgb(255, 40, 40);
constexpr int32_t kNoMapColour = platform::Rgb(0, 0, 90);

// Width and height from a PNG's IHDR chunk; false when the file is not a PNG.
bool PngSize(const std::string& path, int& width, int& height) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[24];
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!std::equal(kSignature, kSignature + 8, head) || !std::equal(head + 12, head + 16, "IHDR"))
    return false;
  auto be32 = [&](int at) {
    return (uint32_t(head[at]) << 24) | (uint32_t(head[at + 1]) << 16) |
           (uint32_t(head[at + 2]) << 8) | uint32_t(head[at + 3]);
  };
  const uint32_t w = be32(16), h = be32(20);
  if (w == 0 || h == 0 || w > 1000000 || h > 1000000) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

// Draws the part srcX, srcY, width x height of a PNG picture at the canvas's
// top left, one pixel per pixel. Rows are decoded only down to the part's
// last one and only its columns are kept: the big detail map would take
// 230 MB decoded whole. False when the file is no readable, non-interlaced
// PNG or the part lies outside it.
bool DrawPngPart(platform::Canvas& canvas, const std::string& file, int srcX, int srcY, int width,
                 int height) {
  FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::fclose(in);
    return false;
  }
  std::vector<png_byte> row;
  bool ok = false;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, in);
    png_read_info(png, info);
    const int w = static_cast<int>(png_get_image_width(png, info));
    const int h = static_cast<int>(png_get_image_height(png, info));
    if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE && srcX >= 0 && srcY >= 0 &&
        width > 0 && height > 0 && srcX + width <= w && srcY + height <= h) {
      // Every colour type to 8-bit RGB.
      png_set_expand(png);
      png_set_strip_16(png);
      png_set_strip_alpha(png);
      png_set_gray_to_rgb(png);
      png_read_update_info(png, info);
      row.resize(png_get_rowbytes(png, info));
      cairo_surface_t* surface = canvas.surface();
      cairo_surface_flush(surface);
      unsigned char* data = cairo_image_surface_get_data(surface);
      const int stride = cairo_image_surface_get_stride(surface);
      const int cols = std::min(width, canvas.Width()), rows = std::min(height, canvas.Height());
      for (int y = 0; y < srcY + rows; ++y) {
        png_read_row(png, row.data(), nullptr);
        if (y < srcY) continue;
        auto* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y - srcY) * stride);
        const png_byte* p = row.data() + static_cast<size_t>(srcX) * 3;
        for (int x = 0; x < cols; ++x, p += 3)
          out[x] = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
      }
      cairo_surface_mark_dirty(surface);
      ok = true;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(in);
  return ok;
}

// Signed longitude difference reduced to [-180, 180).
double WrapLongitude(double lon) { return lon - 360 * std::floor((lon + 180) / 360); }

// The pixel row or column of a line at a fraction of the picture's extent
// (the canvas strokes through pixel centres); the far edge falls on the last pixel.
int LinePosition(double fraction, int extent) {
  const int p = static_cast<int>(std::floor(fraction * extent + 1e-9));
  return std::clamp(p, 0, extent - 1);
}

std::string FitRow(const std::string& text, int width) {
  std::string row = text.substr(0, static_cast<size_t>(std::max(width, 0)));
  row.resize(static_cast<size_t>(std::max(width, 0)), ' ');
  return row;
}

}  // namespace

bool PixelToLatLon(const MapView& view, int width, int height, int px, int py, double& latDeg,
                   double& lonDeg) {
  if (width < 1 || height < 1 || px < 0 || py < 0 || px >= width || py >= height) return false;
  lonDeg = view.westDeg + (px + 0.5) / width * (view.eastDeg - view.westDeg);
  latDeg = view.northDeg - (py + 0.5) / height * (view.northDeg - view.southDeg);
  return true;
}

void LatLonToPixel(const MapView& view, int width, int height, double latDeg, double lonDeg,
                   double& px, double& py) {
  px = (lonDeg - view.westDeg) / (view.eastDeg - view.westDeg) * width;
  py = (view.northDeg - latDeg) / (view.northDeg - view.southDeg) * height;
}

DetailCrop ZoomCrop(int detailWidth, int detailHeight, int windowWidth, int windowHeight,
                    double latDeg, double lonDeg) {
  DetailCrop crop;
  crop.width = std::clamp(windowWidth, 1, std::max(detailWidth, 1));
  crop.height = std::clamp(windowHeight, 1, std::max(detailHeight, 1));
  // The point's position on the detail map, in its pixels.
  const double cx = (lonDeg + 180) / 360 * detailWidth;
  const double cy = (90 - latDeg) / 180 * detailHeight;
  crop.srcX = static_cast<int>(std::lround(cx - crop.width / 2.0));
  crop.srcY = static_cast<int>(std::lround(cy - crop.height / 2.0));
  crop.srcX = std::clamp(crop.srcX, 0, std::max(detailWidth - crop.width, 0));
  crop.srcY = std::clamp(crop.srcY, 0, std::max(detailHeight - crop.height, 0));
  crop.view.westDeg = -180 + 360.0 * crop.srcX / detailWidth;
  crop.view.eastDeg = -180 + 360.0 * (crop.srcX + crop.width) / detailWidth;
  crop.view.northDeg = 90 - 180.0 * crop.srcY / detailHeight;
  crop.view.southDeg = 90 - 180.0 * (crop.srcY + crop.height) / detailHeight;
  return crop;
}

DetailMap ChooseDetailMap(const std::string& imageDir) {
  DetailMap map;
  const std::string big = JoinPath(imageDir, "WMAPBIG.PNG");
  if (platform::FileSize(big) > kBigMapMinBytes) {
    map.file = big;
    map.width = 9600;
    map.height = 6000;
  } else {
    map.file = JoinPath(imageDir, "WMAPMED.PNG");
    map.width = 3200;
    map.height = 2000;
  }
  // A map of another size is still plate carree: take the size it has.
  int w = 0, h = 0;
  if (PngSize(map.file, w, h)) {
    map.width = w;
    map.height = h;
  }
  return map;
}

std::string FullMapFile(const std::string& imageDir) { return JoinPath(imageDir, "WMAPSM.PNG"); }

void DrawGraticule(platform::Canvas& canvas, const MapView& view) {
  const int w = canvas.Width(), h = canvas.Height();
  const double lonSpan = view.eastDeg - view.westDeg;
  const double latSpan = view.northDeg - view.southDeg;
  if (lonSpan <= 0 || latSpan <= 0) return;
  const double eps = 1e-9;
  for (int k = 0; k <= 18; ++k) {  // parallels from +90 to -90 every 10 deg
    const double lat = 90 - 10.0 * k;
    if (lat > view.northDeg + eps || lat < view.southDeg - eps) continue;
    const bool main = k % 9 == 0;
    canvas.Pen(1, main ? kMainLineColour : kGridLineColour);
    canvas.SetPenStyle(main ? platform::Canvas::kSolid : platform::Canvas::kDashed);
    const int y = LinePosition((view.northDeg - lat) / latSpan, h);
    canvas.DrawLine(0, y, w - 1, y);
  }
  for (int k = 0; k <= 24; ++k) {  // meridians from -180 to +180 every 15 deg
    const double lon = -180 + 15.0 * k;
    if (lon < view.westDeg - eps || lon > view.eastDeg + eps) continue;
    const bool main = k % 12 == 0;
    canvas.Pen(1, main ? kMainLineColour : kGridLineColour);
    canvas.SetPenStyle(main ? platform::Canvas::kSolid : platform::Canvas::kDashed);
    const int x = LinePosition((lon - view.westDeg) / lonSpan, w);
    canvas.DrawLine(x, 0, x, h - 1);
  }
  canvas.SetPenStyle(platform::Canvas::kSolid);
}

std::string PickerStatusLine(bool zoomed) {
  return std::string("Left Click:") + " Zoom " + (zoomed ? "to full map  " : "on Location  ") +
         "  Right-Click:" + " Set Location  " + "  Esc:" + " Return without changes  ";
}

std::string PointerReadout(const std::vector<catalog::GeoPlace>& places, double latDeg,
                           double lonDeg) {
  std::string text = "Lat:" + FormatMask("###.#", std::fabs(latDeg)) + (latDeg < 0 ? " S" : " N");
  text += "  Lon:" + FormatMask("####.#", std::fabs(lonDeg)) + (lonDeg < 0 ? " W" : " E");
  double km = 0;
  const int k = catalog::NearestPlace(places, latDeg, lonDeg, &km);
  if (k < 0) return text;
  const catalog::GeoPlace& place = places[static_cast<size_t>(k)];
  // UTF-8: the place's name as the list writes it, in 13 cells.
  const std::string name = FitCharacters(place.name, 13);
  text += "  Nearest Loc.:" + name + " D:" + FormatMask("#### km", km);
  text += "  Lat:" + FormatMask("###.##", place.latitudeDeg) +
          " Lon:" + FormatMask("####.##", place.longitudeDeg);
  return text;
}

namespace {

// The picker's state and drawing.
struct Picker {
  Picker(platform::Console& c, platform::Window& w, const std::string& dir,
         const std::vector<catalog::GeoPlace>& p, catalog::Site& s)
      : console(c), window(w), imageDir(dir), places(p), site(s) {}

  platform::Console& console;
  platform::Window& window;
  std::string imageDir;
  const std::vector<catalog::GeoPlace>& places;
  catalog::Site& site;
  bool zoomed = false;
  MapView view = kFullMap;
  double centreLat = 0, centreLon = 0;  // the point zoomed in on, degrees
  std::string shownReadout;

  int readoutRow() const { return std::max(console.Height() - 1, 1); }

  void DrawMap() {
    platform::Canvas& canvas = window.canvas();
    const int w = canvas.Width(), h = canvas.Height();
    canvas.Clear(kNoMapColour);
    bool drawn = false;
    if (zoomed) {
      const DetailMap detail = ChooseDetailMap(imageDir);
      const DetailCrop crop = ZoomCrop(detail.width, detail.height, w, h, centreLat, centreLon);
      if (crop.width == w && crop.height == h) {
        drawn = DrawPngPart(canvas, detail.file, crop.srcX, crop.srcY, w, h) ||
                canvas.CropBitmap(detail.file, 0, 0, crop.srcX, crop.srcY, w, h);
        view = crop.view;
      } else {
        // A detail map smaller than the window: shown whole, no closer than the full map.
        drawn = canvas.StretchBitmap(detail.file, 0, 0, w, h);
        view = kFullMap;
      }
    } else {
      view = kFullMap;
      drawn = canvas.StretchBitmap(FullMapFile(imageDir), 0, 0, w, h);
    }
    (void)drawn;  // without the picture the graticule still gives the coordinates
    DrawGraticule(canvas, view);
    DrawSiteMarker();
  }

  void DrawSiteMarker() {
    platform::Canvas& canvas = window.canvas();
    double x = 0, y = 0;
    LatLonToPixel(view, canvas.Width(), canvas.Height(), site.latitude * kDeg,
                  WrapLongitude(site.longitude * kDeg), x, y);
    if (x < 0 || y < 0 || x >= canvas.Width() || y >= canvas.Height()) return;
    x -= 0.5;  // the canvas counts pixels by index
    y -= 0.5;
    canvas.Pen(2, kSiteColour);
    canvas.SetBrushStyle(platform::Canvas::kBrushHollow);
    canvas.DrawCircle(x, y, 5);
    canvas.Pen(1, kSiteColour);
    canvas.DrawLine(x - 8, y, x + 8, y);
    canvas.DrawLine(x, y - 8, x, y + 8);
    canvas.SetBrushStyle(platform::Canvas::kBrushSolid);
  }

  void PrintStatus() {
    console.PrintAt(console.Height(), 1, FitRow(PickerStatusLine(zoomed), console.Width()), 14, 1);
  }

  // The read-out for the pointer now; "" when it is not over the map.
  void UpdateReadout() {
    double lat = 0, lon = 0;
    std::string text;
    if (PixelToLatLon(view, window.Width(), window.Height(), window.MouseOverX(),
                      window.MouseOverY(), lat, lon))
      text = PointerReadout(places, lat, lon);
    if (text == shownReadout) return;
    shownReadout = text;
    console.PrintUtf8At(readoutRow(), 1, FitCharacters(text, static_cast<size_t>(std::max(console.Width(), 0))), 15, 1);
  }
};

}  // namespace

PickResult PickLocation(platform::Console& console, platform::Window& window,
                        const std::string& imageDir, const std::vector<catalog::GeoPlace>& places,
                        catalog::Site& site) {
  PickResult result;
  result.windowWidth = window.Width();
  result.windowHeight = window.Height();
  Picker picker(console, window, imageDir, places, site);
  picker.DrawMap();
  picker.PrintStatus();
  console.PrintAt(picker.readoutRow(), 1, FitRow("", console.Width()), 15, 1);
  picker.UpdateReadout();
  console.Refresh();
  double lastRefresh = console.system().MonotonicSeconds();
  for (;;) {
    picker.UpdateReadout();
    platform::InputEvent event;
    if (console.Scripted()) {
      // Scripted input arrives as events only: wait (and dump) for the next one.
      event = console.WaitEvent();
    } else if (!console.PollEvent(event)) {
      const double now = console.system().MonotonicSeconds();
      if (now - lastRefresh >= kRefreshSeconds) {
        console.Refresh();
        lastRefresh = now;
      }
      console.system().SleepMilliseconds(kPollMs);
      continue;
    }
    using Kind = platform::InputEvent::Kind;
    if (event.kind == Kind::Key) {
      if (event.key == "\x1b") break;
      continue;
    }
    if (!event.graphics) continue;  // console clicks have no place on the map
    double lat = 0, lon = 0;
    if (!PixelToLatLon(picker.view, window.Width(), window.Height(), event.px, event.py, lat,
                       lon))
      continue;  // outside the map: nothing changes
    if (event.kind == Kind::Click || event.kind == Kind::DoubleClick) {
      picker.zoomed = !picker.zoomed;
      picker.centreLat = lat;
      picker.centreLon = lon;
      picker.DrawMap();
      picker.PrintStatus();
      picker.shownReadout = "\x01";  // the view changed: redo the read-out
      console.Refresh();
      lastRefresh = console.system().MonotonicSeconds();
    } else if (event.kind == Kind::RightClick) {
      site.latitude = lat / kDeg;
      site.longitude = WrapLongitude(lon) / kDeg;
      site.name = "Custom Site";
      result.siteSet = true;
      break;
    }
  }
  return result;
}

PickResult PickLocation(platform::Console& console, const std::string& imageDir,
                        const std::vector<catalog::GeoPlace>& places, catalog::Site& site) {
  // The console's screen is kept and put back: the map and its two text rows
  // cover it meanwhile. (A copy of its own, so the caller's second page stays.)
  std::vector<platform::Cell> saved;
  const int width = console.Width(), height = console.Height();
  for (int r = 1; r <= height; ++r)
    for (int c = 1; c <= width; ++c) saved.push_back(console.At(r, c));
  const int fg = console.Foreground(), bg = console.Background();
  const int cursorRow = console.CursorRow(), cursorCol = console.CursorCol();
  auto restore = [&] {
    size_t k = 0;
    for (int r = 1; r <= height; ++r)
      for (int c = 1; c <= width; ++c, ++k) {
        console.SetColor(saved[k].fg, saved[k].bg);
        console.PutCode(r, c, saved[k].code);
      }
    console.SetColor(fg, bg);
    console.Locate(cursorRow, cursorCol);
  };
  PickResult result;
  {
    auto window =
        platform::Window::OpenGraphicsArea(console, 1, 1, width, std::max(height - 2, 1));
    try {
      result = PickLocation(console, *window, imageDir, places, site);
    } catch (...) {
      restore();
      throw;
    }
  }
  restore();
  console.Refresh();
  return result;
}

}  // namespace travo::graphics
