// IMG/MILKYWAY.PNG, the faint background of the sky views, and its credit
// IMG/MILKYWAY.TXT.
//
// Source: stellarium-data's textures/milkyway.png, Axel Mellinger's all-sky
// panorama (University of Potsdam), 2048 x 1024 pixels, whose licence in the
// package's copyright file is "Modify and redistribute this image if proper
// credit to the original image is given". The panorama is an equirectangular
// map of J2000 right ascension and declination with right ascension 6h at
// its left edge, growing to the left (18h in the middle): placed by the
// Large and Small Magellanic Clouds, the eta Carinae nebula and the galactic
// centre, each within a pixel of 0.18 degrees.
//
// Written here as a plate carree of 1024 x 512 pixels with right ascension 0
// at the left edge growing to the right and declination +90 at the top, the
// mean of 2 x 2 source pixels over black (the alpha channel dropped).
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "mkdata.h"
#include "output.h"

namespace mkdata {

namespace {

const char* const kSource = "/usr/share/stellarium/textures/milkyway.png";
constexpr int kWidth = 1024, kHeight = 512;

cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

void BuildMilkyWay(const Context& ctx) {
  RequireSource(kSource, "stellarium-data");
  cairo_surface_t* in = cairo_image_surface_create_from_png(kSource);
  if (cairo_surface_status(in) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(in);
    throw std::runtime_error(std::string("cannot read ") + kSource);
  }
  cairo_surface_flush(in);
  const int sw = cairo_image_surface_get_width(in), sh = cairo_image_surface_get_height(in);
  const int sstride = cairo_image_surface_get_stride(in);
  const uint8_t* sdata = cairo_image_surface_get_data(in);
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_surface_flush(out);
  uint8_t* odata = cairo_image_surface_get_data(out);
  const int ostride = cairo_image_surface_get_stride(out);
  // Source pixel (column, row): premultiplied ARGB over black is its RGB.
  auto source = [&](int x, int y, int ch) {
    x = ((x % sw) + sw) % sw;
    y = std::min(std::max(y, 0), sh - 1);
    const uint32_t p = reinterpret_cast<const uint32_t*>(sdata + static_cast<size_t>(y) * sstride)[x];
    return static_cast<int>(p >> (8 * ch) & 255);
  };
  for (int y = 0; y < kHeight; ++y) {
    const int sy = static_cast<int>(std::lround((y + 0.5) * sh / kHeight - 1));
    for (int x = 0; x < kWidth; ++x) {
      const double raHours = (x + 0.5) * 24.0 / kWidth;
      double fx = (6.0 - raHours) / 24.0;
      fx -= std::floor(fx);
      const int sx = static_cast<int>(std::lround(fx * sw - 1));
      uint32_t pixel = 0;
      for (int ch = 2; ch >= 0; --ch) {
        const int sum = source(sx, sy, ch) + source(sx + 1, sy, ch) + source(sx, sy + 1, ch) +
                        source(sx + 1, sy + 1, ch);
        pixel = pixel << 8 | static_cast<uint32_t>((sum + 2) / 4);
      }
      reinterpret_cast<uint32_t*>(odata + static_cast<size_t>(y) * ostride)[x] = pixel;
    }
  }
  cairo_surface_mark_dirty(out);
  std::string png;
  const cairo_status_t status = cairo_surface_write_to_png_stream(out, AppendPng, &png);
  cairo_surface_destroy(out);
  cairo_surface_destroy(in);
  if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error("PNG encoding failed");
  WriteOutputFile(ctx, "IMG", "MILKYWAY.PNG", png,
                  "the Milky Way, " + std::to_string(kWidth) + " x " + std::to_string(kHeight));
  WriteOutputFile(ctx, "IMG", "MILKYWAY.TXT",
                  "MILKYWAY.PNG: all-sky Milky Way panorama by Axel Mellinger, University of "
                  "Potsdam, Germany (from stellarium-data's textures/milkyway.png; "
                  "\"Modify and redistribute this image if proper credit to the original image "
                  "is given\"), resampled to J2000 right ascension and declination.\n",
                  "credit of the Milky Way picture");
}

}  // namespace mkdata
