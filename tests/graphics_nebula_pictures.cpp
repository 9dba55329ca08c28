// Pictures of deep-sky objects: finding the file of an object by designation
// or catalogue number, and the pictures of the data build with their credits.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "catalog/stars.h"
#include "graphics/nebula_pictures.h"
#include "platform/canvas.h"
#include "scratch_files.h"

using travo::graphics::NebulaPictureFile;
namespace platform = travo::platform;

namespace {

const std::string kBuild = TRAVO_BUILD_DIR;

int Brightness(int32_t c) { return (c & 255) + ((c >> 8) & 255) + ((c >> 16) & 255); }

}  // namespace

TEST(NebulaPictures, FileByDesignationOrNumber) {
  scratch::TempDir dir("travo-neb");
  for (const char* f : {"M42.PNG", "NGC5128.PNG", "IC418.PNG", "M45.PNG"})
    scratch::WriteWholeFile(dir.path / f, "png");
  const struct {
    const char* designation;
    int number;
    const char* file;  // "" none
  } cases[] = {
      {"M42             ", -1976, "M42.PNG"},     // the designation first, blanks dropped
      {"M 42", 0, "M42.PNG"},
      {"ngc 5128", 0, "NGC5128.PNG"},           // compared upper-cased
      {"Centaurus A", -5128, "NGC5128.PNG"},    // no such file: by the NGC number
      {"", -10418, "IC418.PNG"},                // 10000 + IC number
      {"", 20045, "M45.PNG"},                   // 20000 + Messier number (M 40, M 45)
      {"NGC 224", -224, ""},                    // no picture
      {"../M42", 0, ""},                        // only letters, digits and blanks name a file
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    const std::string expected = *c.file ? dir.str() + c.file : "";
    EXPECT_EQ(NebulaPictureFile(dir.str(), c.designation, c.number), expected)
        << c.designation << " " << c.number;
  }
}

TEST(NebulaPictures, BuiltPicturesWithTheirCredits) {
  const std::string img = kBuild + "/IMG/";
  std::ifstream in(img + "NEBULAE.TXT");
  ASSERT_TRUE(in) << "no IMG/NEBULAE.TXT in the build";
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  int pictures = 0;
  std::set<std::string> files;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string file, credit, licence;
    ASSERT_TRUE(std::getline(fields, file, '\t') && std::getline(fields, credit, '\t') &&
                std::getline(fields, licence))
        << line;
    EXPECT_TRUE(files.insert(file).second) << "twice: " << file;
    // Only the credits whose terms allow redistribution with credit.
    const bool known = credit == "Grasslands Observatory" || credit.rfind("ESO", 0) == 0 ||
                       credit.find("Hubble") != std::string::npos || credit.rfind("NASA", 0) == 0;
    EXPECT_TRUE(known) << line;
    int w = 0, h = 0;
    ASSERT_TRUE(platform::Canvas::BitmapSize(img + file, w, h)) << file;
    EXPECT_LE(std::max(w, h), 256) << file;
    EXPECT_GE(std::min(w, h), 16) << file;
    ++pictures;
  }
  EXPECT_GT(pictures, 50);
  // Centaurus A (ESO): a bright galaxy in the middle of a dark sky.
  const std::string cenA = NebulaPictureFile(img, "NGC 5128", -5128);
  ASSERT_EQ(cenA, img + "NGC5128.PNG");
  int w = 0, h = 0;
  ASSERT_TRUE(platform::Canvas::BitmapSize(cenA, w, h));
  platform::Canvas canvas(w, h);
  ASSERT_TRUE(canvas.DisplayBitmap(cenA, 0, 0));
  // Mean brightness of the middle half against the outer tenth all round.
  double middle = 0, border = 0;
  int nMiddle = 0, nBorder = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int b = Brightness(canvas.GetPixel(x, y));
      if (x >= w / 4 && x < 3 * w / 4 && y >= h / 4 && y < 3 * h / 4) {
        middle += b;
        ++nMiddle;
      } else if (x < w / 10 || x >= w - w / 10 || y < h / 10 || y >= h - h / 10) {
        border += b;
        ++nBorder;
      }
    }
  EXPECT_GT(middle / nMiddle, 2 * border / nBorder) << middle / nMiddle << " " << border / nBorder;
  // Messier 11 from the Grasslands Observatory, found by its designation.
  EXPECT_EQ(NebulaPictureFile(img, "M11", -6705), img + "M11.PNG");
}

// Every Messier picture of the build belongs to an object of the star
// catalogue's deep-sky list and is found from its designation and number.
TEST(NebulaPictures, CatalogueObjectsFindTheirPictures) {
  namespace catalog = travo::catalog;
  const std::string bin = kBuild + "/BIN/", img = kBuild + "/IMG/";
  catalog::StarCatalogue cat;
  catalog::SizeStarCatalogue(bin, cat);
  catalog::StarLoadInput input;
  input.binDir = bin;
  input.request.limitCode = catalog::ReadCatalogueLimit(bin);
  input.request.deepSkyOnly = true;
  catalog::LoadStars(input, cat);
  std::set<std::string> found;
  int deepSky = 0;
  for (int j = 1; j <= cat.count; ++j) {
    if (cat.catalogueNumber[j] >= 0) continue;
    ++deepSky;
    const std::string& designation =
        cat.designations[static_cast<size_t>(catalog::DesignationIndexOf(cat.starCode[j]))];
    const std::string file = NebulaPictureFile(img, designation, cat.catalogueNumber[j]);
    if (!file.empty()) found.insert(file.substr(img.size()));
  }
  EXPECT_GT(deepSky, 600);
  std::ifstream in(img + "NEBULAE.TXT");
  std::string line;
  int messier = 0;
  while (std::getline(in, line)) {
    if (line.size() < 2 || line[0] != 'M' || !std::isdigit(static_cast<unsigned char>(line[1])))
      continue;
    const std::string file = line.substr(0, line.find('\t'));
    EXPECT_TRUE(found.count(file)) << file << " belongs to no catalogue object";
    ++messier;
  }
  EXPECT_GT(messier, 20);
  std::printf("%zu of %d deep-sky objects have a picture\n", found.size(), deepSky);
}
