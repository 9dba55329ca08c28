// The planetary data sets by kind: the number the main menu offers (1 to 5),
// that names the kind's files, and that saved states and the session's
// settings store. 0 is "none loaded yet".
#pragma once

namespace travo {

constexpr int kDataSetDe421 = 1;            // Sun, planets, Moon, massive minor planets
constexpr int kDataSetDe421PlanetsOnly = 2;  // the Moon inside the Earth-Moon barycentre
constexpr int kDataSetDe406 = 3;
constexpr int kDataSetDe406PlanetsOnly = 4;
constexpr int kDataSetDe406Short = 5;  // no minor planets, the Moon last
constexpr int kDataSetSatellite = 6;   // few bodies, Earth at 2, Moon last: geocentric orbits

// Kinds 1 and 2 come from DE421, with its AU and lunar tidal acceleration.
constexpr bool IsDe421Kind(int kind) {
  return kind == kDataSetDe421 || kind == kDataSetDe421PlanetsOnly;
}
// Kinds 2 and 4 have no Moon apart from the Earth.
constexpr bool IsPlanetsOnlyKind(int kind) {
  return kind == kDataSetDe421PlanetsOnly || kind == kDataSetDe406PlanetsOnly;
}

}  // namespace travo
