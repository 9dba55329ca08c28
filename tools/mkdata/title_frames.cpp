// The 69 title pictures IMG/TRECL000.PNG .. TRECL068.PNG: the Sun with Venus
// in transit while the Moon's limb moves in across the disc, drawn with cairo
// at the title screen's graphics-area size (50 x 18 cells of 8 x 16 pixels).
// PNG replaces the original run-length format; the drawing is fully
// deterministic, so the same build writes the same bytes.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "output.h"

namespace mkdata {

namespace {

constexpr int kWidth = 400, kHeight = 288, kFrames = 69;
constexpr double kSunRadius = 112;
constexpr double kVenusRadius = 4.2;   // 1/27 of the solar radius (about 60" against 950")
constexpr double kMoonRadius = 116;    // a slightly larger Moon: the eclipse could be total

cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void DrawFrame(cairo_t* cr, int frame) {
  const double cx = kWidth / 2.0, cy = kHeight / 2.0;
  const double f = frame / double(kFrames - 1);  // 0..1
  // Background: the graphics area's RGB(1, 1, 1).
  cairo_set_source_rgb(cr, 1 / 255.0, 1 / 255.0, 1 / 255.0);
  cairo_paint(cr);

  // Faint inner corona.
  cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, kSunRadius * 0.98, cx, cy, kSunRadius * 1.28);
  cairo_pattern_add_color_stop_rgba(glow, 0, 1.0, 0.85, 0.55, 0.45);
  cairo_pattern_add_color_stop_rgba(glow, 1, 1.0, 0.85, 0.55, 0.0);
  cairo_set_source(cr, glow);
  cairo_arc(cr, cx, cy, kSunRadius * 1.28, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(glow);

  // The photosphere with limb darkening.
  cairo_pattern_t* disc = cairo_pattern_create_radial(cx, cy, 0, cx, cy, kSunRadius);
  cairo_pattern_add_color_stop_rgb(disc, 0.0, 1.0, 0.98, 0.86);
  cairo_pattern_add_color_stop_rgb(disc, 0.6, 1.0, 0.90, 0.62);
  cairo_pattern_add_color_stop_rgb(disc, 0.9, 0.98, 0.74, 0.36);
  cairo_pattern_add_color_stop_rgb(disc, 1.0, 0.86, 0.52, 0.18);
  cairo_set_source(cr, disc);
  cairo_arc(cr, cx, cy, kSunRadius, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(disc);

  // A few sunspots, fixed on the disc.
  const double spots[][3] = {{-70, -30, 3.0}, {-62, -36, 2.0}, {40, 20, 2.5}};
  for (const auto& s : spots) {
    cairo_set_source_rgba(cr, 0.35, 0.18, 0.05, 0.85);
    cairo_arc(cr, cx + s[0], cy + s[1], s[2], 0, 2 * M_PI);
    cairo_fill(cr);
  }

  // Venus: a black disc on a chord from the eastern (left) limb inwards.
  const double vx = cx - kSunRadius * 0.90 + f * kSunRadius * 1.10;
  const double vy = cy + kSunRadius * 0.45 + f * kSunRadius * 0.10;
  cairo_set_source_rgb(cr, 0.02, 0.02, 0.03);
  cairo_arc(cr, vx, vy, kVenusRadius, 0, 2 * M_PI);
  cairo_fill(cr);

  // The Moon: its limb comes in from the upper right and covers more of the disc.
  const double d = kSunRadius + kMoonRadius - f * 1.25 * kSunRadius;  // centre distance
  const double ang = -0.55;  // direction of the Moon's centre, radians from +x (y down)
  const double mx = cx + d * std::cos(ang), my = cy + d * std::sin(ang);
  cairo_set_source_rgb(cr, 1 / 255.0, 1 / 255.0, 1 / 255.0);
  cairo_arc(cr, mx, my, kMoonRadius, 0, 2 * M_PI);
  cairo_fill(cr);
}

}  // namespace

void BuildTitleFrames(const Context& ctx) {
  for (int frame = 0; frame < kFrames; ++frame) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    DrawFrame(cr, frame);
    cairo_destroy(cr);
    std::string png;
    const cairo_status_t st = cairo_surface_write_to_png_stream(surface, AppendPng, &png);
    cairo_surface_destroy(surface);
    if (st != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cairo could not encode a title frame");
    char name[32];
    std::snprintf(name, sizeof name, "TRECL%03d.PNG", frame);
    WriteOutputFile(ctx, "IMG", name, png, "title frame " + std::to_string(frame + 1) + " of 69");
  }
}

}  // namespace mkdata
