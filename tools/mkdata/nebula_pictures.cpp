// Pictures of deep-sky objects for the sky view: IMG/<designation>.PNG
// ("M6.PNG", "NGC5128.PNG", "IC418.PNG"; the catalogue's designation without
// its blank) and the credits IMG/NEBULAE.TXT.
//
// Source: stellarium-data's nebula textures (/usr/share/stellarium/nebulae/
// default, listed with their credits in textures.json). Only pictures whose
// terms allow redistribution and modification with credit are taken:
//   - Grasslands Observatory (Tim Hunter and James McGaha): "use the image
//     freely ... as long as it is credited" (the package's copyright file);
//   - ESO: Creative Commons Attribution 4.0 (ESO's image licence);
//   - NASA, and NASA/ESA Hubble: NASA's are in the public domain, ESA/Hubble's
//     under Creative Commons Attribution 4.0.
// Others (amateur and survey pictures whose terms the package does not state)
// are left out; the sky view draws those objects as discs. Each picture is
// reduced to at most 256 pixels on its longer side, on black.
#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "output.h"

namespace mkdata {

namespace {

const std::string kDir = "/usr/share/stellarium/nebulae/default/";
constexpr int kMaxSide = 256;

struct Texture {
  std::string credit;
  std::string file;
};

// The credit ("short" text of "imageCredits") and file name of every picture
// in textures.json. The file is not strict JSON (numbers like "-.97"), so
// it is scanned for the two keys in order rather than parsed.
std::vector<Texture> ReadTextureList(const std::string& text) {
  std::vector<Texture> list;
  static const std::regex url(R"re(^"imageUrl"\s*:\s*"([^"]*)")re");
  static const std::regex credit(R"re("[sS]hort"\s*:\s*"([^"]*)")re");
  size_t pos = 0;
  for (;;) {
    const size_t at = text.find("\"imageUrl\"", pos);
    if (at == std::string::npos) break;
    std::smatch m;
    const std::string head = text.substr(at, 300);
    if (std::regex_search(head, m, url)) {
      Texture t;
      t.file = m[1];
      const size_t c = text.rfind("\"imageCredits\"", at);
      if (c != std::string::npos && c >= pos) {
        const std::string block = text.substr(c, at - c);
        if (std::regex_search(block, m, credit)) t.credit = m[1];
      }
      while (!t.credit.empty() && std::isspace(static_cast<unsigned char>(t.credit.back())))
        t.credit.pop_back();
      while (!t.credit.empty() && std::isspace(static_cast<unsigned char>(t.credit.front())))
        t.credit.erase(0, 1);
      list.push_back(t);
    }
    pos = at + 10;
  }
  return list;
}

// The licence under which a credited picture may be taken; "" when none is known.
std::string Licence(const std::string& credit) {
  if (credit == "Grasslands Observatory")
    return "free use with credit (Tim Hunter and James McGaha, Grasslands Observatory)";
  if (credit.rfind("ESO", 0) == 0) return "CC BY 4.0 (ESO)";
  if (credit.find("Hubble") != std::string::npos) return "NASA public domain / ESA-Hubble CC BY 4.0";
  if (credit.rfind("NASA", 0) == 0) return "NASA public domain";
  return "";
}

// "m6.png" -> "M6", "n5128.png" -> "NGC5128", "ic418h.png" -> "IC418"; ""
// for pictures of other catalogues or of several objects ("n4038-9.png").
std::string Designation(const std::string& file) {
  static const std::regex re(R"(^(m|n|ic)([0-9]+)([a-z-]*)\.png$)");
  std::smatch m;
  if (!std::regex_match(file, m, re)) return "";
  const std::string n = std::to_string(std::stoi(m[2]));
  if (m[1] == "m") return "M" + n;
  if (m[1] == "n") return "NGC" + n;
  return "IC" + n;
}

cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The picture at most kMaxSide pixels on its longer side, on black, as PNG.
std::string ReducedPicture(const std::string& path) {
  cairo_surface_t* in = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(in) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(in);
    throw std::runtime_error("cannot read the picture " + path);
  }
  const int w = cairo_image_surface_get_width(in), h = cairo_image_surface_get_height(in);
  const double scale = std::min(1.0, static_cast<double>(kMaxSide) / std::max(w, h));
  const int ow = std::max(1, static_cast<int>(w * scale + 0.5));
  const int oh = std::max(1, static_cast<int>(h * scale + 0.5));
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, ow, oh);
  cairo_t* cr = cairo_create(out);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_scale(cr, static_cast<double>(ow) / w, static_cast<double>(oh) / h);
  cairo_set_source_surface(cr, in, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(in);
  std::string png;
  const cairo_status_t status = cairo_surface_write_to_png_stream(out, AppendPng, &png);
  cairo_surface_destroy(out);
  if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error("PNG encoding failed: " + path);
  return png;
}

std::string ReadText(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error("cannot read " + path);
  std::string text;
  char buf[65536];
  while (size_t n = std::fread(buf, 1, sizeof buf, f)) text.append(buf, n);
  std::fclose(f);
  return text;
}

}  // namespace

void BuildNebulaPictures(const Context& ctx) {
  RequireSource(kDir + "textures.json", "stellarium-data");
  const std::vector<Texture> list = ReadTextureList(ReadText(kDir + "textures.json"));
  std::map<std::string, bool> written;
  std::string credits =
      "Pictures of deep-sky objects (IMG/<designation>.PNG), reduced from stellarium-data's\n"
      "nebula textures. File, credit, licence:\n";
  for (const Texture& t : list) {
    const std::string designation = Designation(t.file);
    const std::string licence = Licence(t.credit);
    if (designation.empty() || licence.empty() || written.count(designation)) continue;
    written[designation] = true;
    const std::string name = designation + ".PNG";
    WriteOutputFile(ctx, "IMG", name, ReducedPicture(kDir + t.file), "picture of " + designation);
    credits += name + "\t" + t.credit + "\t" + licence + "\n";
  }
  if (written.empty()) throw std::runtime_error(kDir + "textures.json lists no usable picture");
  WriteOutputFile(ctx, "IMG", "NEBULAE.TXT", credits,
                  std::to_string(written.size()) + " nebula pictures and their credits");
}

}  // namespace mkdata
