// Ground paths on the world map.
#include "path_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/math_helpers.h"
#include "core/time_origins.h"
#include "platform/system.h"
#include "timescale/calendar.h"

namespace travo::paths {
namespace {

// Draws eclipse and similar ground tracks onto a canvas: a map picture or a plain blue ground, the
// graticule, then for each track its lines, time ticks and legend entry. DrawPaths drives it, and
// one running track number picks both the colour and the legend cell. Geographic points reach the
// canvas through MapX and MapY, so the same MapLayout must serve the whole picture. The canvas
// height should come from PictureHeight with that layout and track count, because the legend is
// placed below mapHeight.
constexpr double kRad = kPiD / 180;
constexpr double kEarthKm = 6371.0;

using platform::Rgb;

// Initial bearing (degrees) from a to b on the sphere.
double Bearing(double lon1, double lat1, double lon2, double lat2) {
  // Only the sine and cosine of the longitude difference are used, so a pair astride the date line
  // needs no unwrapping. The result runs from -180 to 180, clockwise from north: (0, 0) to (10, 0)
  // gives 90.
  const double p1 = lat1 * kRad, p2 = lat2 * kRad, dl = (lon2 - lon1) * kRad;
  return std::atan2(std::sin(dl) * std::cos(p2),
                    std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl)) /
         kRad;
}

// A polyline of geographic points, broken where it crosses the date line.
void DrawGeoLine(platform::Canvas& c, const MapLayout& m, const std::vector<std::pair<double, double>>& pts) {
  for (size_t n = 1; n < pts.size(); ++n) {
    const auto& a = pts[n - 1];
    const auto& b = pts[n];
    // From 179 to -179 the difference is 358, and a line would run across the whole map; the
    // segment is left out, which leaves a small gap at both edges.
    if (std::fabs(b.first - a.first) > 180) continue;
    c.DrawLine(MapX(m, a.first), MapY(m, a.second), MapX(m, b.first), MapY(m, b.second));
  }
}

// The track's bearing at sample n from its neighbours.
double TrackBearing(const std::vector<PathSample>& s, size_t n) {
  const size_t a = n > 0 ? n - 1 : n, b = n + 1 < s.size() ? n + 1 : n;
  // A single sample has no direction; 90 (eastward) puts its two edge points due north and south.
  if (a == b) return 90;
  return Bearing(s[a].longitude, s[a].latitude, s[b].longitude, s[b].latitude);
}

// Tick spacing (minutes) giving at most about a dozen ticks over the track.
int TickMinutes(double minutes) {
  // A 100-minute track gets 10: 100 / 5 is 20 ticks, too many, while 100 / 10 is 10.
  static const int kSteps[] = {1, 2, 5, 10, 15, 20, 30, 60, 120, 240, 720, 1440};
  for (int s : kSteps)
    if (minutes / s <= 12) return s;
  // Reached only beyond 12 days, where the tick count is no longer held to a dozen; DrawTrack has
  // its own cap.
  return 1440;
}

// Runs of blanks (the summary's fixed-width fields) shown as one.
std::string Squeezed(const std::string& s) {
  std::string out;
  // Leading blanks vanish because out is still empty; a trailing run leaves one blank.
  for (char ch : s)
    if (ch != ' ' || (!out.empty() && out.back() != ' ')) out += ch;
  return out;
}

// "2024/4/8  18:17" of a UT (JD2000), rounded to the minute with its carry.
std::string DateAndMinute(double ut) {
  const timescale::CalendarParts p =
      timescale::CalendarFromEpoch(ut + kCalendarShift, 0, timescale::TimeUnit::kMinute);
  char b[32];
  std::snprintf(b, sizeof b, "%d/%02d/%02d", p.year, p.month, p.day);
  return b + ("  " + p.timeText);
}

std::string MinuteText(double ut) {
  return timescale::CalendarFromEpoch(ut + kCalendarShift, 0, timescale::TimeUnit::kMinute).timeText;
}

void DrawTrack(platform::Canvas& c, const MapLayout& m, const PathTrack& t, int32_t colour) {
  const std::vector<PathSample>& s = t.samples;
  std::vector<std::pair<double, double>> centre, left, right;
  for (size_t n = 0; n < s.size(); ++n) {
    centre.push_back({s[n].longitude, s[n].latitude});
    const double b = TrackBearing(s, n);
    const double w = AcrossTrackHalfWidth(s[n], b);
    double lon, lat;
    Destination(s[n].longitude, s[n].latitude, b - 90, w, &lon, &lat);
    left.push_back({lon, lat});
    Destination(s[n].longitude, s[n].latitude, b + 90, w, &lon, &lat);
    right.push_back({lon, lat});
  }
  // The dashed edges go first so that the solid central line lies on top of them.
  c.SetPenStyle(platform::Canvas::kDashed);
  c.Pen(1, colour);
  DrawGeoLine(c, m, left);
  DrawGeoLine(c, m, right);
  c.SetPenStyle(platform::Canvas::kSolid);
  c.Pen(2, colour);
  DrawGeoLine(c, m, centre);

  // UT ticks across the central line at whole multiples of the tick spacing,
  // interpolated between the samples; labels where they do not crowd.
  if (s.size() < 2) return;
  const double span = (s.back().ut - s.front().ut) * 1440;
  const int tick = TickMinutes(span);
  const double step = tick / 1440.0;
  // Far outside the picture, so the first tick is always labelled.
  double lastX = -1e9, lastY = -1e9;
  c.Font("Liberation Sans", 11);
  c.FontColor(Rgb(255, 255, 255));
  c.Pen(1, Rgb(255, 255, 255));
  size_t k = 0;
  int ticks = 0;  // a hand-edited date far off must not make thousands of ticks
  // The 1e-9 (days) keeps a tick that falls exactly on the first or last sample from being lost to
  // rounding. With a 10-minute step, a track starting 3 minutes after a multiple has its first
  // tick 7 minutes later.
  for (double tt = std::ceil(s.front().ut / step - 1e-9) * step; tt <= s.back().ut + 1e-9 && ticks < 48;
       tt += step, ++ticks) {
    while (k + 1 < s.size() && s[k + 1].ut < tt) ++k;
    if (k + 1 >= s.size()) break;
    const PathSample& a = s[k];
    const PathSample& b = s[k + 1];
    const double f = (tt - a.ut) / (b.ut - a.ut);
    double dl = b.longitude - a.longitude;
    // Interpolate the short way round: 179 to -179 gives dl = 2 rather than -358, and at f = 0.75
    // the longitude 180.5 is brought back to -179.5.
    if (dl > 180) dl -= 360;
    if (dl < -180) dl += 360;
    double lon = a.longitude + f * dl;
    if (lon > 180) lon -= 360;
    if (lon < -180) lon += 360;
    const double lat = a.latitude + f * (b.latitude - a.latitude);
    const double bearing = Bearing(a.longitude, a.latitude, b.longitude, b.latitude);
    double l1, p1, l2, p2;
    Destination(lon, lat, bearing - 90, 150, &l1, &p1);
    Destination(lon, lat, bearing + 90, 150, &l2, &p2);
    // A tick whose ends lie on either side of the date line is dropped, but its label may still
    // appear.
    if (std::fabs(l1 - l2) < 180) c.DrawLine(MapX(m, l1), MapY(m, p1), MapX(m, l2), MapY(m, p2));
    const double x = MapX(m, lon), y = MapY(m, lat);
    // Distance in pixels from the last label drawn, not from the last tick.
    if (std::hypot(x - lastX, y - lastY) > 44) {
      c.DrawTextRow(x + 4, y + 2, MinuteText(tt));
      lastX = x, lastY = y;
    }
  }
}

void DrawGraticule(platform::Canvas& c, const MapLayout& m) {
  c.SetPenStyle(platform::Canvas::kSolid);
  c.Pen(1, Rgb(110, 110, 130));
  for (int lon = -180; lon <= 180; lon += 30) c.DrawLine(MapX(m, lon), 0, MapX(m, lon), m.mapHeight);
  for (int lat = -90; lat <= 90; lat += 30) c.DrawLine(0, MapY(m, lat), m.width, MapY(m, lat));
  c.Font("Liberation Sans", 10);
  c.FontColor(Rgb(200, 200, 210));
  for (int lon = -150; lon <= 150; lon += 30) c.DrawTextRow(MapX(m, lon) + 2, 2, std::to_string(lon));
  for (int lat = -60; lat <= 60; lat += 30) c.DrawTextRow(2, MapY(m, lat) + 1, std::to_string(lat));
}

}  // namespace

int PictureHeight(const MapLayout& m, int tracks) {
  // Rounded up: 5 tracks in 2 columns take 3 rows. At least one row is kept for the "No path to
  // show" text, and one beyond legendRowsMax for the "more paths" line.
  const int rows = std::min((std::max(tracks, 1) + m.legendColumns - 1) / m.legendColumns, m.legendRowsMax + 1);
  return m.mapHeight + 8 + rows * m.legendRowHeight + 4;
}

double MapX(const MapLayout& m, double longitude) { return (longitude + 180) / 360 * m.width; }
double MapY(const MapLayout& m, double latitude) { return (90 - latitude) / 180 * m.mapHeight; }

void Destination(double longitude, double latitude, double bearing, double km, double* lon, double* lat) {
  const double d = km / kEarthKm, p1 = latitude * kRad, b = bearing * kRad;
  // Rounding can push the sum just past 1 near a pole, where asin would return NaN.
  const double p2 = std::asin(std::clamp(std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(b), -1.0, 1.0));
  const double l2 = longitude * kRad + std::atan2(std::sin(b) * std::sin(d) * std::cos(p1),
                                                   std::cos(d) - std::sin(p1) * std::sin(p2));
  *lat = p2 / kRad;
  // Brings the longitude into -180 up to but not including 180: 190 + 540 = 730, remainder 10,
  // result -170. fmod keeps the sign of its argument, hence the correction below.
  double l = std::fmod(l2 / kRad + 540, 360.0);
  if (l < 0) l += 360;
  *lon = l - 180;
}

// Half extent, perpendicular to the track, of an ellipse with semi-axis hwMax along the azimuth
// and hwMin across it. A track running along the azimuth gets hwMin, one at right angles to it
// hwMax.
double AcrossTrackHalfWidth(const PathSample& s, double bearing) {
  const double phi = (bearing + 90 - s.azimuth) * kRad;
  const double a = s.hwMax * std::cos(phi), b = s.hwMin * std::sin(phi);
  return std::sqrt(a * a + b * b);
}

int32_t TrackColour(int n) {
  static const int32_t kColours[] = {
      Rgb(255, 80, 80),  Rgb(255, 220, 0),  Rgb(80, 255, 120), Rgb(0, 230, 255),  Rgb(255, 120, 255), Rgb(255, 160, 40),
      Rgb(170, 255, 0),  Rgb(120, 160, 255), Rgb(255, 255, 255), Rgb(255, 0, 140), Rgb(0, 255, 200),  Rgb(200, 140, 255)};
  // The second modulo keeps negative numbers in range: -1 gives entry 11, and 12 starts again at
  // 0.
  return kColours[((n % 12) + 12) % 12];
}

// Returns the number of tracks drawn, including those without a legend entry. Each track needs at
// least one sample, since the legend reads the first, middle and last.
int DrawPaths(platform::Canvas& c, const MapLayout& m, const std::vector<PathFile>& files,
              const std::string& mapPicture) {
  c.Clear(Rgb(12, 12, 24));
  // A picture that fails to load is treated like an empty name, and the plain ground is drawn
  // instead.
  bool map = !mapPicture.empty() && c.StretchBitmap(mapPicture, 0, 0, m.width, m.mapHeight);
  if (!map) {
    c.BrushColor(Rgb(20, 40, 90));
    for (int y = 0; y < m.mapHeight; ++y) {
      c.Pen(1, Rgb(20, 40, 90));
      c.DrawLine(0, y + 0.5, m.width, y + 0.5);
    }
  }
  DrawGraticule(c, m);

  int n = 0;
  c.Font("Liberation Sans", 13);
  for (const PathFile& f : files) {
    // Without a slash, npos + 1 wraps to 0 and the whole name is kept.
    const std::string base = f.name.substr(f.name.find_last_of('/') + 1);
    for (const PathTrack& t : f.tracks) {
      const int32_t colour = TrackColour(n);
      DrawTrack(c, m, t, colour);
      // Legend: swatch, file, date, UT span, kind (from the middle sample), event.
      const int column = n % m.legendColumns, row = n / m.legendColumns;
      // Past the last legend row the track is already drawn; it must still be counted for the next
      // colour and the "more paths" total.
      if (row >= m.legendRowsMax) {
        ++n;
        continue;
      }
      const double x = 8 + column * (m.width / m.legendColumns), y = m.mapHeight + 8 + row * m.legendRowHeight;
      c.SetPenStyle(platform::Canvas::kSolid);
      c.Pen(3, colour);
      c.DrawLine(x, y + 8, x + 24, y + 8);
      const PathSample& a = t.samples.front();
      const PathSample& b = t.samples.back();
      const PathSample& mid = t.samples[t.samples.size() / 2];
      const char* kind = mid.wMin > 0 ? "umbra" : (mid.wMin < 0 ? "antumbra" : "");
      std::string text = base + "  " + DateAndMinute(a.ut) + "-" + MinuteText(b.ut) + " UT  " + kind + "  " + Squeezed(t.summary);
      c.Font("Liberation Sans", 13);
      c.FontColor(Rgb(230, 230, 230));
      c.DrawTextRow(x + 30, y + 1, text);
      ++n;
    }
  }
  const int listed = m.legendRowsMax * m.legendColumns;
  if (n > listed) {
    c.Font("Liberation Sans", 13);
    c.FontColor(Rgb(230, 230, 230));
    c.DrawTextRow(38, m.mapHeight + 8 + m.legendRowsMax * m.legendRowHeight + 1,
                  "... and " + std::to_string(n - listed) + " more paths");
  }
  if (n == 0) {
    c.Font("Liberation Sans", 16);
    c.FontColor(Rgb(255, 255, 255));
    c.DrawTextRow(12, m.mapHeight + 8, "No path to show");
  }
  return n;
}

std::string FindWorldMap(const std::string& programPath) {
  std::vector<std::string> dirs;
  if (const char* env = std::getenv("TRAVO11DIR")) dirs.push_back(std::string(env) + "/");
  if (!programPath.empty()) {
    // A program path without a slash gives an empty prefix, so these entries are then relative to
    // the current directory.
    const std::string d = programPath.substr(0, programPath.find_last_of('/') + 1);
    dirs.push_back(d);
    dirs.push_back(d + "../");
    dirs.push_back(d + "../share/travo/");  // installed: PREFIX/bin beside PREFIX/share/travo
  }
  dirs.push_back("./");
  dirs.push_back("../");
  for (const std::string& d : dirs) {
    const std::string file = d + "IMG/WMAPSM.PNG";
    int w = 0, h = 0;
    // A file whose size cannot be read does not end the search; the next directory is tried.
    if (platform::FileExists(file) && platform::Canvas::BitmapSize(file, w, h)) return file;
  }
  return "";
}

}  // namespace travo::paths
