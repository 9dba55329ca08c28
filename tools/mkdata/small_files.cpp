// The small fixed files: the banner lettering, the 32 body colours, the
// custom Delta-T coefficients and the default observing site.
#include <cstdio>
#include <string>

#include "output.h"

namespace mkdata {

namespace {

// Our own lettering, four lines drawn from column 14 of the 81-column screens.
// Columns 48..50 and 69 of the lower lines stay blank: the title screen prints
// "ext" and the final "9" of the version there.
const char* const kBanner[4] = {
    "###### #####   ####  ##  ##  ####      ##  ##     ####",
    "  ##   ##  ## ##  ## ##  ## ##  ##    ### ###    ##  ##",
    "  ##   #####  ######  ####  ##  ##     ##  ##    ##  ##",
    "  ##   ##  ## ##  ##   ##    ####      ##  ## ##  ####",
};

// Bodies 0..31 in index order: the Sun, Mercury..Pluto, the Moon, Ceres, Pallas,
// Vesta, then distinct colours for the first added bodies.
const int kColours[32][3] = {
    {255, 255, 0},   {180, 180, 180}, {255, 240, 200}, {80, 140, 255},  {255, 90, 50},
    {230, 190, 140}, {240, 220, 150}, {150, 230, 230}, {90, 120, 255},  {200, 160, 130},
    {220, 220, 220}, {170, 150, 130}, {150, 170, 140}, {200, 200, 170}, {255, 128, 0},
    {0, 255, 128},   {128, 0, 255},   {255, 0, 128},   {128, 255, 0},   {0, 128, 255},
    {255, 64, 64},   {64, 255, 64},   {64, 64, 255},   {255, 255, 128}, {128, 255, 255},
    {255, 128, 255}, {192, 96, 0},    {0, 192, 96},    {96, 0, 192},    {192, 0, 96},
    {96, 192, 0},    {0, 96, 192},
};

}  // namespace

void BuildSmallFiles(const Context& ctx) {
  std::string banner;
  for (const char* line : kBanner) banner += std::string(line) + "\n";
  WriteOutputFile(ctx, "ASC", "TITLE.110", banner, "banner lettering, 4 lines");

  std::string colours;
  for (const auto& c : kColours)
    colours += std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + "\n";
  WriteOutputFile(ctx, "ASC", "COLORS.DAT", colours, "32 body colours");

  // Custom Delta-T = A + B T + C T^2 (seconds, T in years from J2000): the
  // built-in model's 2014-2049 polynomial, a sensible start for the user to edit.
  WriteOutputFile(ctx, "CFG", "DELTAT.COF", "62.92\n0.32217\n0.005589\n",
                  "custom Delta-T coefficients");

  // Greenwich, the Airy transit circle: latitude and longitude in degrees
  // ("###.###### " each), height in metres ("######.#"), then the name.
  char site[96];
  std::snprintf(site, sizeof site, "%10.6f %10.6f %8.1f\nGreenwich\n", 51.477811, -0.001475, 46.0);
  WriteOutputFile(ctx, "CFG", "GEOLOC.CRD", site, "default site Greenwich");
}

}  // namespace mkdata
