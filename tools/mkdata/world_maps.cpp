// The world maps of the location picker: IMG/WMAPSM.PNG (full map, 1600 x
// 1000), IMG/WMAPMED.PNG (3200 x 2000) and IMG/WMAPBIG.PNG (9600 x 6000), all
// plate carree from -180 deg (left) to +180 deg and from +90 deg (top) to
// -90 deg. PNG replaces the original run-length format.
//
// Source: kstars-data's geomap.jpg, NASA's "Visible Earth" picture of the
// Earth, 5400 x 2500 pixels of 1/15 deg in longitude and latitude: it spans
// the whole circle of longitude from -180 deg and the latitudes within
// +-83.333 deg (checked against coastlines: the Strait of Gibraltar, Cape
// Agulhas, Cape Horn, Sri Lanka, the south cape of Svalbard). The polar caps
// beyond it are filled with the edge band averaged along each parallel over
// a window that widens to the whole circle at the pole.
//
// Resampling is separable with a triangle filter whose radius is one source
// pixel when enlarging and one output pixel (in source pixels) when reducing,
// so the small map is an area average and the big one bilinear; longitude
// wraps round. Integer-free float arithmetic in a fixed order: the same
// source gives the same bytes.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>  // after <cstdio>: it needs FILE and size_t

#include "output.h"

namespace mkdata {

namespace {

const char* const kSource = "/usr/share/kstars/geomap.jpg";

struct Rgb8Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // RGB, rows top to bottom
};

struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, err->message);
  std::longjmp(err->jump, 1);
}

Rgb8Image ReadJpeg(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw std::runtime_error("cannot read " + path);
  Rgb8Image image;
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnJpegError;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    throw std::runtime_error(path + ": " + err.message);
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  image.width = static_cast<int>(info.output_width);
  image.height = static_cast<int>(info.output_height);
  image.pixels.resize(static_cast<size_t>(image.width) * image.height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &image.pixels[static_cast<size_t>(info.output_scanline) * image.width * 3];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return image;
}

// Taps of a triangle filter: output sample n of `count` takes the source
// samples around centre(n) (in source pixels) with these weights.
struct Taps {
  std::vector<int> first;        // per output sample: index into index/weight
  std::vector<int> index;
  std::vector<float> weight;
};

template <typename Centre, typename Clamp>
Taps MakeTaps(int count, double sourcePerOutput, Centre centre, Clamp clamp) {
  Taps taps;
  const double radius = std::max(1.0, sourcePerOutput);
  for (int n = 0; n < count; ++n) {
    taps.first.push_back(static_cast<int>(taps.index.size()));
    const double c = centre(n);
    const int lo = static_cast<int>(std::ceil(c - radius));
    const int hi = static_cast<int>(std::floor(c + radius));
    double sum = 0;
    const size_t start = taps.index.size();
    for (int k = lo; k <= hi; ++k) {
      const double w = 1 - std::fabs(k - c) / radius;
      if (w <= 0) continue;
      taps.index.push_back(clamp(k));
      taps.weight.push_back(static_cast<float>(w));
      sum += w;
    }
    for (size_t i = start; i < taps.weight.size(); ++i)
      taps.weight[i] = static_cast<float>(taps.weight[i] / sum);
  }
  taps.first.push_back(static_cast<int>(taps.index.size()));
  return taps;
}

uint8_t ToByte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// One plate-carree map of width x height pixels from the source picture.
std::string MakeMap(const Rgb8Image& src, int width, int height) {
  const double pxPerDeg = src.width / 360.0;             // source pixels per degree
  const double latHalf = src.height / pxPerDeg / 2;      // the source spans +-latHalf

  // Horizontal pass: every source row to `width` columns, longitude wrapping.
  const Taps hTaps = MakeTaps(
      width, static_cast<double>(src.width) / width,
      [&](int x) { return (x + 0.5) * src.width / width - 0.5; },
      [&](int k) { return ((k % src.width) + src.width) % src.width; });
  std::vector<uint8_t> rows(static_cast<size_t>(src.height) * width * 3);
  for (int r = 0; r < src.height; ++r) {
    const uint8_t* in = &src.pixels[static_cast<size_t>(r) * src.width * 3];
    uint8_t* out = &rows[static_cast<size_t>(r) * width * 3];
    for (int x = 0; x < width; ++x) {
      double acc[3] = {0, 0, 0};
      for (int t = hTaps.first[x]; t < hTaps.first[x + 1]; ++t) {
        const uint8_t* p = in + static_cast<size_t>(hTaps.index[t]) * 3;
        for (int ch = 0; ch < 3; ++ch) acc[ch] += hTaps.weight[t] * p[ch];
      }
      for (int ch = 0; ch < 3; ++ch) out[x * 3 + ch] = ToByte(acc[ch]);
    }
  }

  // The polar caps beyond the source: its edge band (the mean of the last
  // half degree of rows) averaged along the parallel over a window that widens
  // towards the pole, where it is the whole circle. Extending each column's
  // edge pixel instead would draw every ice or coast pixel of the edge row as
  // a vertical stripe up to the pole. Prefix sums over two turns make each
  // window one subtraction.
  const int band = std::max(1, static_cast<int>(std::lround(0.5 * pxPerDeg)));
  std::vector<double> capSums[2];
  for (int edge = 0; edge < 2; ++edge) {
    std::vector<double> mean(static_cast<size_t>(width) * 3, 0.0);
    for (int k = 0; k < band; ++k) {
      const int r = edge ? src.height - 1 - k : k;
      const uint8_t* row = &rows[static_cast<size_t>(r) * width * 3];
      for (int i = 0; i < width * 3; ++i) mean[static_cast<size_t>(i)] += row[i];
    }
    std::vector<double>& sum = capSums[edge];
    sum.assign(static_cast<size_t>(2 * width + 1) * 3, 0.0);
    for (int x = 0; x < 2 * width; ++x)
      for (int ch = 0; ch < 3; ++ch)
        sum[static_cast<size_t>(x + 1) * 3 + ch] =
            sum[static_cast<size_t>(x) * 3 + ch] + mean[static_cast<size_t>(x % width) * 3 + ch] / band;
  }
  const double capHeight = 90 - latHalf;
  // The cap's colour at column x, a fraction f (0..1) of the way to the pole.
  auto capColour = [&](bool south, int x, double f, double rgb[3]) {
    const std::vector<double>& sum = capSums[south ? 1 : 0];
    const int half = std::min(width / 2, static_cast<int>(std::lround(width / 2.0 * std::sqrt(f))));
    const int n = 2 * half + 1 <= width ? 2 * half + 1 : width;
    const int start = ((x - half) % width + width) % width;
    for (int ch = 0; ch < 3; ++ch)
      rgb[ch] = (sum[static_cast<size_t>(start + n) * 3 + ch] - sum[static_cast<size_t>(start) * 3 + ch]) / n;
  };

  // Vertical pass into the picture: output row y is latitude 90 - (y + 0.5) * 180 / height.
  auto rowLatitude = [&](int y) { return 90 - (y + 0.5) * 180.0 / height; };
  const Taps vTaps = MakeTaps(
      height, pxPerDeg * 180.0 / height,
      [&](int y) { return (latHalf - rowLatitude(y)) * pxPerDeg - 0.5; },
      [&](int k) { return std::clamp(k, 0, src.height - 1); });
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot make a " + std::to_string(width) + "x" +
                             std::to_string(height) + " picture");
  cairo_surface_flush(surface);
  uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    const double lat = rowLatitude(y);
    const double beyond = std::fabs(lat) - latHalf;
    auto* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      double acc[3] = {0, 0, 0};
      if (beyond > 0) {
        capColour(lat < 0, x, std::min(1.0, beyond / capHeight), acc);
      } else {
        for (int t = vTaps.first[y]; t < vTaps.first[y + 1]; ++t) {
          const uint8_t* p = &rows[(static_cast<size_t>(vTaps.index[t]) * width + x) * 3];
          for (int ch = 0; ch < 3; ++ch) acc[ch] += vTaps.weight[t] * p[ch];
        }
      }
      uint32_t pixel = 0;
      for (int ch = 0; ch < 3; ++ch) pixel = (pixel << 8) | ToByte(acc[ch]);
      out[x] = pixel;
    }
  }
  cairo_surface_mark_dirty(surface);
  std::string png;
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface, AppendPng, &png);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error("PNG encoding failed");
  return png;
}

struct MapFile {
  const char* name;
  int width;
  int height;
  const char* note;
};

constexpr MapFile kMaps[] = {
    {"WMAPSM.PNG", 1600, 1000, "full world map"},
    {"WMAPMED.PNG", 3200, 2000, "detail world map"},
    {"WMAPBIG.PNG", 9600, 6000, "large detail world map"},
};

// Points well inside sea or land at every map's scale, for --check.
struct KnownPoint {
  double lat, lon;
  bool water;
  const char* what;
};
constexpr KnownPoint kKnownPoints[] = {
    {0, -160, true, "central Pacific"},        {23, 10, false, "Sahara"},
    {-25, -45, true, "South Atlantic"},        {-25, 135, false, "central Australia"},
    {7.5, 80.7, false, "Sri Lanka"},           {4.5, 80.7, true, "south of Sri Lanka"},
    {-33.2, 20.0, false, "Western Cape"},      {-35.8, 20.0, true, "off Cape Agulhas"},
};

}  // namespace

int CheckWorldMaps(const Context& ctx) {
  bool allGood = true;
  for (const MapFile& map : kMaps) {
    const std::string path = OutputPath(ctx, "IMG", map.name);
    FILE* probe = std::fopen(path.c_str(), "rb");
    if (!probe) {
      std::printf("IMG/%s: not built, not checked\n", map.name);
      continue;
    }
    std::fclose(probe);
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    std::string problems;
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      problems = " unreadable";
    } else if (w != map.width || h != map.height) {
      problems = " size " + std::to_string(w) + "x" + std::to_string(h);
    } else {
      cairo_surface_flush(s);
      const uint8_t* data = cairo_image_surface_get_data(s);
      const int stride = cairo_image_surface_get_stride(s);
      for (const KnownPoint& p : kKnownPoints) {
        const int x = std::clamp(static_cast<int>((p.lon + 180) / 360 * w), 0, w - 1);
        const int y = std::clamp(static_cast<int>((90 - p.lat) / 180 * h), 0, h - 1);
        const uint32_t px = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x];
        const int r = (px >> 16) & 255, g = (px >> 8) & 255, b = px & 255;
        const bool water = b > g && b > 1.5 * r + 5;  // sea: blue leads
        if (water != p.water) problems += std::string(" ") + p.what + (water ? " is sea" : " is land");
      }
    }
    cairo_surface_destroy(s);
    std::printf("IMG/%s: %s\n", map.name, problems.empty() ? "sizes and known places agree"
                                                            : ("FAILED:" + problems).c_str());
    allGood = allGood && problems.empty();
  }
  return allGood ? 0 : 1;
}

void BuildWorldMaps(const Context& ctx) {
  RequireSource(kSource, "kstars-data");
  const Rgb8Image source = ReadJpeg(kSource);
  if (source.width < 360 || source.height < 2 || source.height > source.width)
    throw std::runtime_error(std::string(kSource) + ": unexpected picture size " +
                             std::to_string(source.width) + "x" + std::to_string(source.height));
  // The three maps are made side by side (the big one takes most of the
  // time) and written in order; each is the same bytes however it is timed.
  std::string png[std::size(kMaps)];
  std::string error[std::size(kMaps)];
  std::vector<std::thread> workers;
  for (size_t k = 0; k < std::size(kMaps); ++k)
    workers.emplace_back([&, k] {
      try {
        png[k] = MakeMap(source, kMaps[k].width, kMaps[k].height);
      } catch (const std::exception& e) {
        error[k] = e.what();
      }
    });
  for (std::thread& t : workers) t.join();
  for (size_t k = 0; k < std::size(kMaps); ++k) {
    if (!error[k].empty()) throw std::runtime_error(kMaps[k].name + std::string(": ") + error[k]);
    WriteOutputFile(ctx, "IMG", kMaps[k].name, png[k],
                    std::string(kMaps[k].note) + " " + std::to_string(kMaps[k].width) + "x" +
                        std::to_string(kMaps[k].height));
  }
}

}  // namespace mkdata
