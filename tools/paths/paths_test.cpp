// The path viewer: reading what the searches write, rejecting damaged files,
// the limits' geometry, the drawing, and the program as a user runs it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "path_file.h"
#include "path_map.h"
#include "scratch_files.h"
#include "search/eclipse.h"

namespace travo::paths {
namespace {

// A track as the search writes it: header, then samples every 2 minutes
// moving east along latitude 40 from longitude 10.
std::string WrittenTrack(int samples, double ut0 = 9720.5 + 17.5 / 24) {
  // Both lines come from the search's own writer functions, so the tests feed the reader the real
  // format and a change there shows up here. The default ut0 is a day count that reads back as
  // 17:30 on 13 August 2026.
  std::string text = search::PathHeaderLine("      10 Moon / 0 Sun", 69.2) + "\n";
  for (int n = 0; n < samples; ++n) {
    search::Spot s;
    s.hit = true;
    s.longitude = 10 + n * 0.5;
    s.latitude = 40 + n * 0.1;
    s.azimuth = 250;
    s.altitude = 30;
    s.wMin = 210.4;
    s.hwMin = 105.2;
    s.hwMax = 210.4;
    s.hwErr = 0.5;
    // Times are in days, so two minutes are 2/1440. Sample 4 lies 8 minutes after the start, at
    // 17:38.
    text += search::PathSampleLine(ut0 + n * 2 / 1440.0, s) + "\n";
  }
  return text;
}

TEST(PathFileReading, ReadsBackWhatTheSearchWrites) {
  PathFile f;
  std::string error;
  // Two tracks in one text: the second header has to close the first track and open another.
  ASSERT_TRUE(ParsePathText(WrittenTrack(5) + WrittenTrack(3, 9800.25), f, error)) << error;
  ASSERT_EQ(f.tracks.size(), 2u);
  EXPECT_EQ(f.tracks[0].summary, "10 Moon / 0 Sun");
  EXPECT_DOUBLE_EQ(f.tracks[0].deltaTSeconds, 69.2);
  ASSERT_EQ(f.tracks[0].samples.size(), 5u);
  // Sample 4 checks the generator's steps: longitude 10 + 4 * 0.5 = 12 and latitude 40 + 4 * 0.1 =
  // 40.4.
  const PathSample& s = f.tracks[0].samples[4];
  EXPECT_EQ(s.year, 2026);
  EXPECT_EQ(s.month, 8);
  EXPECT_EQ(s.day, 13);
  EXPECT_EQ(s.hour, 17);
  EXPECT_EQ(s.minute, 38);
  // The tolerance of 1e-6 day is about 0.09 s, well under the one-second step of the written time.
  EXPECT_NEAR(s.ut, 9720.5 + 17.5 / 24 + 8 / 1440.0, 1e-6);
  EXPECT_DOUBLE_EQ(s.longitude, 12);
  EXPECT_DOUBLE_EQ(s.latitude, 40.4);
  EXPECT_DOUBLE_EQ(s.hwMax, 210.4);
  EXPECT_EQ(f.tracks[1].samples.size(), 3u);
}

TEST(PathFileReading, DamagedFilesAreRejectedWithTheLine) {
  const std::string good = WrittenTrack(4);
  std::vector<std::string> lines;
  for (size_t a = 0, b; (b = good.find('\n', a)) != std::string::npos; a = b + 1) lines.push_back(good.substr(a, b - a));
  auto join = [](const std::vector<std::string>& ls) {
    std::string t;
    for (const std::string& l : ls) t += l + "\n";
    return t;
  };
  struct Case {
    std::string text;
    const char* why;  // part of the message
  };
  std::vector<Case> cases;
  // Cut in the middle of the last sample line.
  cases.push_back({good.substr(0, good.size() - 30), "line 5"});
  // Header only (cut after it).
  cases.push_back({lines[0] + "\n", "without samples"});
  // Hand edits.
  auto edit = [&](size_t line, const std::string& from, const std::string& to) {
    // Works on a copy, so one case's damage doesn't reach the next. Only the first match in the
    // line is replaced.
    std::vector<std::string> ls = lines;
    const size_t at = ls[line].find(from);
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a lambda that returns
    // a value.
    EXPECT_NE(at, std::string::npos) << from;
    ls[line].replace(at, from.size(), to);
    return join(ls);
  };
  // Letters O in place of zeros: a number that starts well but has trailing letters must not be
  // read as 40.1.
  cases.push_back({edit(2, "40.1000", "40.1OOO"), "latitude"});
  cases.push_back({edit(2, " 40.1000", " 95.1000"), "out of range"});
  cases.push_back({edit(3, "17:34:00", "17:3400"), "bad time"});
  cases.push_back({edit(3, "/08/", "/13/"), "out of range"});
  cases.push_back({edit(1, "0.5", "0.5 7"), "unexpected"});
  // Sample 3 is set back from 17:36 to 17:30, before sample 2 at 17:34.
  cases.push_back({edit(4, "17:36:00", "17:30:00"), "time order"});
  cases.push_back({join({lines[1], lines[2]}), "before the first header"});
  cases.push_back({"", "no path"});
  // The length is given because the bytes contain NULs, where the plain constructor would stop.
  cases.push_back({std::string("\x89PNG\r\n\x1a\n\0\0", 10), "line 1"});
  cases.push_back({lines[0].substr(0, 100) + "\n" + lines[1] + "\n", "short header"});
  for (const Case& c : cases) {
    PathFile f;
    std::string error;
    EXPECT_FALSE(ParsePathText(c.text, f, error)) << c.why;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    // A rejected file must leave no tracks behind, even when good samples came before the bad
    // line.
    EXPECT_TRUE(f.tracks.empty());
  }
  // Windows line ends and blank lines are fine.
  std::string crlf;
  for (const std::string& l : lines) crlf += l + "\r\n\r\n";
  PathFile f;
  std::string error;
  EXPECT_TRUE(ParsePathText(crlf, f, error)) << error;
}

TEST(PathFileReading, RandomDamageNeverCrashesTheReaderOrTheDrawing) {
  const std::string good = WrittenTrack(12) + WrittenTrack(6, 9800.25);
  // A fixed seed makes a failure repeatable. The unsigned arithmetic wraps modulo 2^32 by
  // definition.
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  MapLayout small;
  // One pixel per degree, which keeps the drawing of many accepted texts cheap.
  small.width = 360, small.mapHeight = 180;
  int accepted = 0;
  for (int n = 0; n < 3000; ++n) {
    std::string text = good;
    const int edits = 1 + next() % 4;
    for (int e = 0; e < edits; ++e) {
      const size_t at = next() % text.size();
      switch (next() % 4) {
        case 0: text[at] = static_cast<char>(next() % 256); break;       // a byte changed
        case 1: text.erase(at, 1 + next() % 20); break;                 // bytes lost
        // The literal has 18 characters, so index 18 picks its terminating NUL and a zero byte is
        // inserted at times too.
        case 2: text.insert(at, 1, "0123456789.-%e \n/:"[next() % 19]); break;
        default: text.resize(at); break;                                // truncated
      }
      // The next edit takes a remainder by text.size(), which would divide by zero on an empty
      // text.
      if (text.empty()) text = "x";
    }
    PathFile f;
    std::string error;
    f.name = "fuzz.OCC";
    if (ParsePathText(text, f, error)) {
      ++accepted;
      platform::Canvas canvas(small.width, PictureHeight(small, 2));
      DrawPaths(canvas, small, {f}, "");
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
  // Some edits leave a valid file (a digit for a digit, a cut between lines).
  EXPECT_GT(accepted, 0);
  // With the check above, this proves that both branches ran: some texts were drawn and some
  // refused.
  EXPECT_LT(accepted, 3000);
}

TEST(PathMap, LimitsFollowTheShadowEllipse) {
  PathSample s;
  s.hwMin = 100, s.hwMax = 300;
  struct Case {
    double azimuth, bearing, expected;
  };
  // Far body along the track: the track crosses the ellipse's minor axis.
  const Case cases[] = {{90, 90, 100}, {270, 90, 100}, {0, 90, 300}, {180, 270, 300},
                        {45, 90, std::sqrt(0.5 * 100 * 100 + 0.5 * 300 * 300)}};
  // Only the angle between azimuth and bearing counts, and opposite directions are equal: 270
  // against 90 gives 100 as 90 against 90 does. At 45 degrees the squares mix half and half:
  // sqrt(5000 + 45000), about 223.6.
  for (const Case& c : cases) {
    s.azimuth = c.azimuth;
    EXPECT_NEAR(AcrossTrackHalfWidth(s, c.bearing), c.expected, 1e-9);
  }
  double lon, lat;
  // 6371 * pi / 180 km, about 111.2 km, is one degree of arc on the sphere, so going north from
  // the equator ends at latitude 1.
  Destination(10, 0, 0, 6371 * M_PI / 180, &lon, &lat);
  EXPECT_NEAR(lat, 1, 1e-9);
  EXPECT_NEAR(lon, 10, 1e-9);
  // 179.5 + 1 passes the date line and must come back as -179.5, not 180.5.
  Destination(179.5, 0, 90, 6371 * M_PI / 180, &lon, &lat);
  EXPECT_NEAR(lon, -179.5, 1e-9);
}

// Looks at the 3 by 3 pixels around the position, since truncation here and rounding in the
// drawing can differ by a pixel. The colour must match exactly.
bool NearColour(const platform::Canvas& c, double x, double y, int32_t colour) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (c.GetPixel(static_cast<int>(x) + dx, static_cast<int>(y) + dy) == colour) return true;
  return false;
}

TEST(PathMap, DrawsTheCentralLineWhereTheSamplesAre) {
  PathFile f;
  std::string error;
  ASSERT_TRUE(ParsePathText(WrittenTrack(40), f, error)) << error;
  f.name = "/tmp/x/SunMo000.OCC";
  MapLayout m;
  platform::Canvas canvas(m.width, PictureHeight(m, 1));
  EXPECT_EQ(DrawPaths(canvas, m, {f}, ""), 1);
  // Sample 21 is at longitude 20.5, latitude 42.1, which is about x 891, y 213 on the 1600 by 800
  // map.
  const PathSample& s = f.tracks[0].samples[21];  // between two ticks
  EXPECT_TRUE(NearColour(canvas, MapX(m, s.longitude), MapY(m, s.latitude), TrackColour(0)));
  // Far from every track: the background.
  EXPECT_FALSE(NearColour(canvas, MapX(m, -100), MapY(m, -45), TrackColour(0)));
  // The legend row is coloured too.
  EXPECT_TRUE(NearColour(canvas, 20, m.mapHeight + 16, TrackColour(0)));
}

TEST(PathMap, ALegendOfThousandsOfTracksStaysAPictureOfSensibleSize) {
  PathFile f;
  std::string error;
  std::string text;
  for (int n = 0; n < 3000; ++n) text += WrittenTrack(2, 9000 + n);
  ASSERT_TRUE(ParsePathText(text, f, error)) << error;
  MapLayout m;
  const int h = PictureHeight(m, 3000);
  // Two columns of 40 rows hold 80 tracks. 81 is the first number that needs the extra counting
  // row, so from there on the height must stay the same.
  EXPECT_EQ(h, PictureHeight(m, 81));
  EXPECT_LT(h, 2000);
  platform::Canvas canvas(m.width, h);
  // The cap applies to the legend only; the tracks themselves are all drawn.
  EXPECT_EQ(DrawPaths(canvas, m, {f}, ""), 3000);
}

TEST(PathViewerProgram, SkipsABadFileNamingItAndDrawsTheRest) {
  scratch::TempDir dir("paths");
  scratch::WriteWholeFile(dir.path / "SunMo000.OCC", WrittenTrack(30));
  scratch::WriteWholeFile(dir.path / "SunMo001.OCC", WrittenTrack(30).substr(0, 500));
  scratch::WriteWholeFile(dir.path / "MINDIST.DAT", "not a path\n");
  // Running inside the scratch directory lets the program find the files by itself and puts
  // out.png there. 2>&1 brings its error messages into the same pipe.
  const std::string command = "cd '" + dir.path.string() + "' && " + TRAVO_PATHS_BIN + " --png out.png 2>&1";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string output;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) output += buf;
  const int status = pclose(p);
  // A skipped file is no failure of the run as long as another can be drawn.
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("skipped SunMo001.OCC: line 6"), std::string::npos) << output;
  EXPECT_NE(output.find("1 path(s) from 1 file(s)"), std::string::npos) << output;
  int w = 0, h = 0;
  ASSERT_TRUE(platform::Canvas::BitmapSize((dir.path / "out.png").string(), w, h));
  EXPECT_EQ(w, 1600);
  EXPECT_EQ(h, PictureHeight(MapLayout{}, 1));
}

TEST(PathViewerProgram, TheSearchStartsItOnThePathFilesWithoutAShell) {
  // No display: the viewer reads its files and says it needs --png.
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  scratch::TempDir dir("paths");
  scratch::WriteWholeFile(dir.path / "SunMo000.OCC", WrittenTrack(30));
  scratch::WriteWholeFile(dir.path / "x;touch hacked.OCC", "damaged\n");
  const std::vector<std::string> argv = search::PathViewerCommand(dir.path.string());
  ASSERT_EQ(argv.size(), 3u);
  EXPECT_EQ(argv[0], std::string(TRAVO_PATHS_BIN));  // the one beside this program
  // The display variables must be unset before this call, as the child process inherits the
  // environment. Without a display the viewer can't open a window, hence the result 1.
  EXPECT_EQ(search::RunPathViewer(dir.path.string()), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.path / "hacked"));
  EXPECT_FALSE(std::filesystem::exists("hacked"));
}

// The window on a virtual X display (skipped where Xvfb or xdotool is not
// installed): it opens with the paths and a key closes it.
TEST(PathViewerProgram, OpensAWindowThatAKeyCloses) {
  if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "Xvfb or xdotool not installed";
  scratch::TempDir dir("paths");
  scratch::WriteWholeFile(dir.path / "SunMo000.OCC", WrittenTrack(30));
  // Display numbers from 100 to 899 taken from the process id, so that parallel runs seldom meet:
  // process 12345 gets :445.
  const std::string display = ":" + std::to_string(100 + ::getpid() % 800);
  // The script polls for the window up to 100 times, 0.1 s apart, then sends Escape and reports
  // the viewer's exit code. If no window appears no key is sent, and timeout ends the viewer after
  // 20 s, so the wait can't hang. The X server is killed last, because the viewer needs it until
  // it exits.
  const std::string script =
      "cd '" + dir.path.string() + "' || exit 9\n"
      "Xvfb " + display + " -screen 0 1700x1200x24 >/dev/null 2>&1 & XPID=$!\n"
      "sleep 1\n"
      "DISPLAY=" + display + " timeout 20 " + TRAVO_PATHS_BIN + " >viewer.txt 2>&1 & VPID=$!\n"
      "W=; for i in $(seq 1 100); do W=$(DISPLAY=" + display +
      " xdotool search --name 'Travo paths' 2>/dev/null | head -1); [ -n \"$W\" ] && break; sleep 0.1; done\n"
      "echo window=$W\n"
      "[ -n \"$W\" ] && DISPLAY=" + display + " xdotool key --window $W Escape\n"
      "wait $VPID; echo viewer=$?\n"
      "kill $XPID\n";
  scratch::WriteWholeFile(dir.path / "run.sh", script);
  FILE* p = popen(("sh '" + (dir.path / "run.sh").string() + "' 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string output;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) output += buf;
  // The status isn't used: it would be that of the script's last command, kill. The echoed window=
  // and viewer= lines carry the result.
  pclose(p);
  // An empty value after window= means that the polling found no window.
  EXPECT_EQ(output.find("window=\n"), std::string::npos) << output;
  EXPECT_NE(output.find("viewer=0"), std::string::npos) << output << scratch::ReadWholeFile(dir.path / "viewer.txt");
}

}  // namespace
}  // namespace travo::paths
