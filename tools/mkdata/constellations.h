// The constellation figures, labels and boundaries of the sky view
// (ASC/CONSTEL.DAT), from kstars-data's clines.dat, cnames.dat and
// cbounds.dat (their Western sky culture).
#pragma once
#include <map>
#include <string>

namespace mkdata {

// A star a figure line runs to: J2000 place (degrees), proper motions (mas/yr,
// the one in right ascension times cos(dec)) and its designation.
struct FigureStar {
  double raDeg = 0, decDeg = 0, pmRa = 0, pmDec = 0;
  std::string designation;
};

// The file's text from the three sources; figure vertices name their stars
// by Henry Draper number (looked up in byHd). `missing` counts the vertices
// whose star is not there (their line is broken at them), `vertices`,
// `labels` and `boundaryPoints` what was written.
std::string ConstellationFile(const std::string& kstarsDir, const std::map<int, FigureStar>& byHd,
                              int& vertices, int& missing, int& labels, int& boundaryPoints);

}  // namespace mkdata
