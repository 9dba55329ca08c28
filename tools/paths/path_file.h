// Reading the ground-path files ("*.OCC") that the conjunction searches
// write: one or more tracks, each a header line (the column header, the
// event summary in 55 characters, Delta-T in seconds) followed by one line
// per sample: date, UT, longitude and latitude (degrees, east and north
// positive), azimuth and altitude of the far body (degrees), and the widths
// Wmin, HWmin, HWmax, HWerr (km).
#pragma once
#include <string>
#include <vector>

namespace travo::paths {

struct PathSample {
  double ut = 0;  // JD2000, UT
  int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  double longitude = 0, latitude = 0, azimuth = 0, altitude = 0;
  double wMin = 0, hwMin = 0, hwMax = 0, hwErr = 0;
};

struct PathTrack {
  std::string summary;   // the event summary, trimmed
  double deltaTSeconds = 0;
  std::vector<PathSample> samples;
};

struct PathFile {
  std::string name;  // as given on the command line
  std::vector<PathTrack> tracks;
};

// Parses the text of a path file. False, with the reason and the line number
// in error, when any line is not a header or a complete sample line with
// values in their ranges, when a sample comes before the first header, or
// when a track has no sample (a truncated or hand-edited file is rejected as
// a whole: a partial track would be drawn wrong).
bool ParsePathText(const std::string& text, PathFile& file, std::string& error);

// Reads and parses a file. False with a message naming the file.
bool ReadPathFile(const std::string& path, PathFile& file, std::string& error);

}  // namespace travo::paths
