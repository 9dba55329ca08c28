// Path-file reading with strict checks: every field of every line.
#include "path_file.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/text.h"
#include "search/eclipse.h"
#include "timescale/calendar.h"

namespace travo::paths {
namespace {

using travo::Trim;

// A number of a fixed-mask field; "%" marks a value too wide for its mask.
bool Number(std::istringstream& in, double& v) {
  std::string token;
  if (!(in >> token)) return false;
  // Only one leading mark is dropped, so "%1234.5" reads as 1234.5. A lone "%" leaves an empty
  // token, which the last line of this function turns away.
  if (!token.empty() && token[0] == '%') token.erase(0, 1);
  char* end = nullptr;
  v = std::strtod(token.c_str(), &end);
  // The whole token must be used up, so "12x" fails. The test for an empty token is needed because
  // strtod then stops at the terminator at once and would look successful; isfinite rejects "nan"
  // and "inf", which strtod accepts.
  return end && *end == '\0' && !token.empty() && std::isfinite(v);
}

bool ParseSample(const std::string& line, PathSample& s, std::string& why) {
  std::istringstream in(line);
  std::string date, time;
  if (!(in >> date >> time)) return (why = "no date and time", false);
  char sep1 = 0, sep2 = 0, sep3 = 0, sep4 = 0, extra = 0;
  // The sixth conversion is there to catch trailing text: "2024/03/20" converts exactly five
  // items, while "2024/03/20x" converts six and is refused.
  if (std::sscanf(date.c_str(), "%d%c%d%c%d%c", &s.year, &sep1, &s.month, &sep2, &s.day, &extra) != 5 ||
      sep1 != '/' || sep2 != '/')
    return (why = "bad date \"" + date + "\"", false);
  // The length test keeps the fixed eight-character form, so "1:02:03" with its seven characters
  // is refused although all five items convert.
  if (std::sscanf(time.c_str(), "%d%c%d%c%d%c", &s.hour, &sep3, &s.minute, &sep4, &s.second, &extra) != 5 ||
      sep3 != ':' || sep4 != ':' || time.size() != 8)
    return (why = "bad time \"" + time + "\"", false);
  if (s.month < 1 || s.month > 12 || s.day < 1 || s.day > 31 || s.hour > 23 || s.hour < 0 || s.minute < 0 ||
      s.minute > 59 || s.second < 0 || s.second > 59)
    return (why = "date or time out of range", false);
  // This order is the column order of the file, and kNames must follow it, since the loop uses one
  // index for both.
  double* fields[] = {&s.longitude, &s.latitude, &s.azimuth, &s.altitude, &s.wMin, &s.hwMin, &s.hwMax, &s.hwErr};
  static const char* kNames[] = {"longitude", "latitude", "azimuth", "altitude", "Wmin", "HWmin", "HWmax", "HWerr"};
  for (int k = 0; k < 8; ++k)
    if (!Number(in, *fields[k])) return (why = std::string("missing or bad ") + kNames[k], false);
  std::string rest;
  if (in >> rest) return (why = "unexpected text \"" + rest + "\"", false);
  if (std::fabs(s.longitude) > 180 || std::fabs(s.latitude) > 90) return (why = "position out of range", false);
  if (s.azimuth < 0 || s.azimuth > 360 || std::fabs(s.altitude) > 90) return (why = "direction out of range", false);
  if (s.hwMin < 0 || s.hwMax < 0 || s.hwErr < 0) return (why = "negative half-width", false);
  // The time goes in as a fraction of the day: 06:30:00 is 6.5 hours, so day 20 becomes 20.2708.
  s.ut = timescale::JulianFromCalendar(s.year, s.month, s.day + (s.hour + (s.minute + s.second / 60.0) / 60.0) / 24.0);
  return true;
}

}  // namespace

bool ParsePathText(const std::string& text, PathFile& file, std::string& error) {
  file.tracks.clear();
  const std::string header = search::kPathColumnHeader;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  // The line number is captured by reference, so each message carries the line reached at that
  // moment. Dropping the tracks means a caller gets no half-read file after a failure.
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(number) + ": " + why;
    file.tracks.clear();
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    // ReadPathFile opens in binary mode, so lines ending in CR LF still carry their CR here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (Trim(line).empty()) continue;
    if (line.compare(0, header.size(), header) == 0) {
      // A new header closes the track before it, which must have at least one sample by now; the
      // last track gets the same test after the loop.
      if (!file.tracks.empty() && file.tracks.back().samples.empty()) return fail("a track without samples");
      PathTrack t;
      const std::string rest = line.substr(header.size());
      // " " + summary (55) + Delta-T (" ######.#").
      if (rest.size() < 1 + 55 + 2) return fail("short header line");
      // Position 0 of the rest is the separating blank, 1 to 55 are the summary, and Delta-T
      // starts at 56; the length test above guarantees two characters there.
      t.summary = Trim(rest.substr(1, 55));
      std::istringstream dt(rest.substr(56));
      if (!Number(dt, t.deltaTSeconds)) return fail("bad Delta-T in the header");
      file.tracks.push_back(t);
      continue;
    }
    if (file.tracks.empty()) return fail("a sample line before the first header");
    PathSample s;
    std::string why;
    if (!ParseSample(line, s, why)) return fail(why);
    std::vector<PathSample>& samples = file.tracks.back().samples;
    // Times must strictly increase, as DrawTrack divides by the difference of neighbouring times.
    // Two samples with equal times are refused.
    if (!samples.empty() && !(s.ut > samples.back().ut)) return fail("samples out of time order");
    samples.push_back(s);
  }
  if (file.tracks.empty()) {
    error = "no path in the file";
    return false;
  }
  if (file.tracks.back().samples.empty()) {
    ++number;
    return fail("a track without samples (the file ends after its header)");
  }
  return true;
}

bool ReadPathFile(const std::string& path, PathFile& file, std::string& error) {
  file.name = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (!ParsePathText(text.str(), file, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace travo::paths
