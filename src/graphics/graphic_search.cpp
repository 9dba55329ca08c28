/*
 * Resolves a typed text to one object and lets the user act on it from the menu column.
 * SearchObject drives the dialog: it asks for the text, gets a FoundObject from FindObject or from
 * a typed direction, then hands it to ShowFound, TurnViewTo or MoveSiteUnder. FindObject works on
 * the directions and the star order already stored in the model, so both must be current when it
 * runs. A new site is only returned in the result, while changes to the view and the options are
 * made directly in the context.
 */
#include "graphics/graphic_search.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "core/text.h"
#include "core/utf8.h"
#include "frame/sidereal_time.h"
#include "graphics/graphic_common.h"
#include "graphics/graphic_dialogs.h"
#include "graphics/graphic_window.h"
#include "reduce/option_toggles.h"

namespace travo::graphics {

using platform::Console;

// The steps run in order and the first match wins, so a text that is part of a body's name hides a
// star of that name. f is changed only on a match, and what does not apply keeps its default.
bool FindObject(const GraphicContext& c, const std::string& text, FoundObject& f) {
  const std::string t = Upper(Trim(text));
  if (t.empty()) return false;
  const GraphicModel& m = c.model;
  // 1. A body whose name contains the text.
  for (int j = 0; j <= c.bodies.bodyCount && j < static_cast<int>(c.bodies.name.size()); ++j) {
    // Part of a name is enough: "AR" fits both EARTH and MARS, and the lower index is taken.
    if (Upper(Trim(c.bodies.name[j])).find(t) != std::string::npos) {
      f.body = j;
      if (j <= m.bodies.last)
        f.direction = {m.bodies.ux[j], m.bodies.uy[j], m.bodies.uz[j]};
      return true;
    }
  }
  // 2. A constellation label.
  if (t.size() == 3) {
    // Slot 0 is left out because constellation 0 means that none was found.
    for (int k = 1; k < static_cast<int>(c.stars.constellations.size()); ++k) {
      if (Upper(Trim(c.stars.constellations[k])) == t) {
        f.constellation = k;
        return true;
      }
    }
  }
  // Searches the drawn stars only, positions first to count. The list is sorted by falling level,
  // so going backwards meets the brightest match first.
  const int first = std::max(m.firstStar, 1);
  auto drawn = [&](auto match) {
    for (int pos = m.levels.count; pos >= first; --pos) {
      const int i = m.levels.sorted[pos];
      if (match(i)) return i;
    }
    // 0 can stand for no match because star indices start at 1 and slot 0 is kept for the typed
    // direction.
    return 0;
  };
  auto found = [&](int i) {
    f.star = i;
    f.direction = {m.starX[i], m.starY[i], m.starZ[i]};
    return true;
  };
  const bool numeric = std::all_of(t.begin(), t.end(), [](char ch) {
    return std::isdigit(static_cast<unsigned char>(ch));
  });
  // 3. A catalogue number.
  if (numeric) {
    // Entries with negative numbers are the nebulae of step 5. A number that matches nothing here
    // goes on to the name and designation steps.
    const long n = std::atol(t.c_str());
    if (n > 0) {
      const int i = drawn([&](int k) { return c.stars.catalogueNumber[k] == n; });
      if (i) return found(i);
    }
  }
  auto nameOf = [&](int k) {
    const int ni = catalog::NameIndexOf(c.stars.starCode[k]);
    // A code without a usable name gives an empty string, which cannot equal t because t is not
    // empty.
    return ni > 0 && ni < static_cast<int>(c.stars.names.size()) ? Upper(Trim(c.stars.names[ni]))
                                                                  : std::string();
  };
  auto desOf = [&](int k) {
    const int di = catalog::DesignationIndexOf(c.stars.starCode[k]);
    return di > 0 && di < static_cast<int>(c.stars.designations.size())
               ? c.stars.designations[di] : std::string();
  };
  // 4. Star names: equal, then containing.
  if (int i = drawn([&](int k) { return c.stars.catalogueNumber[k] >= 0 && nameOf(k) == t; }))
    return found(i);
  // A second pass over the list, so that an exact name wins over a brighter star that merely
  // contains the text.
  if (int i = drawn([&](int k) {
        const std::string n = nameOf(k);
        return c.stars.catalogueNumber[k] >= 0 && !n.empty() && n.find(t) != std::string::npos;
      }))
    return found(i);
  // 5. Nebulae: a designation equal to the text.
  if (m.view.nebulaeOn && !numeric) {
    if (int i = drawn([&](int k) {
          return c.stars.catalogueNumber[k] < 0 && (Upper(Trim(desOf(k))) == t || nameOf(k) == t);
        }))
      return found(i);
  }
  // 6. A designation of the same constellation with the same number or
  // whose characters 7..11 hold the rest of the text.
  if (t.size() > 3) {
    // For "61 CYG" con is "CYG", rest is "61" and number is 61; for "ALP CMA" rest is "ALP" and
    // startsNumber is false.
    const std::string con = t.substr(t.size() - 3);
    const std::string rest = Upper(Trim(t.substr(0, t.size() - 3)));
    const bool startsNumber = std::isdigit(static_cast<unsigned char>(t[0]));
    const int number = std::atoi(t.c_str());
    if (int i = drawn([&](int k) {
          const std::string d = desOf(k);
          if (d.size() < 3) return false;
          const std::string dt = Upper(Trim(d));
          if (dt.size() < 3 || dt.substr(dt.size() - 3) != con) return false;
          if (startsNumber) return std::atoi(dt.c_str()) == number;
          // The columns are counted in the untrimmed d, because leading blanks removed from dt
          // would shift them.
          const std::string mid = d.size() >= 11 ? Upper(Trim(d.substr(6, 5))) : Upper(Trim(d));
          return !rest.empty() && mid.find(rest) != std::string::npos;
        }))
      return found(i);
  }
  return false;
}

namespace {

// "X" in the search: a typed direction, kept as the custom direction of the
// star list (slot 0).
bool AskSearchDirection(GraphicContext& c, FoundObject& f) {
  std::array<double, 3> u;
  const bool ok = AskCentreDirection(c, 10, u);
  if (ok) {
    f.direction = u;
    c.model.customDirection = u;
    if (!c.stars.x.empty()) {
      c.stars.x[0] = u[0], c.stars.y[0] = u[1], c.stars.z[0] = u[2];
    }
  }
  return ok;
}

void ShowNotFound(GraphicContext& c, const std::string& text) {
  Console& console = c.console;
  const int col = GraphicMenuColumn(c.model.view);
  console.PrintUtf8At(12, col, FitCharacters(text, 20), 0, 14);  // as typed
  console.PrintAt(13, col, " was not found", 0, 14);
  console.PrintAt(14, col, " Press a key to cont", 0, 14);
  console.WaitKey();
}

// The graphics pointer on the object when it lies inside the window, and the
// choices under the search text.
void ShowFound(GraphicContext& c, const std::string& text, const FoundObject& f, bool sky) {
  Console& console = c.console;
  GraphicModel& m = c.model;
  const GraphicView& v = m.view;
  const int col = GraphicMenuColumn(v);
  const ProjectionFrame pf = MakeProjectionFrame(v);
  double px = 0, py = 0;
  // In the orbit view a body's place depends on its distance, so its stored picture coordinates
  // are used. In the sky a direction is enough and is projected afresh.
  if (f.body >= 0 && !sky) {
    PictureToPixel(pf, m.bodies.X[f.body], m.bodies.Y[f.body], px, py);
  } else {
    double X, Y;
    ProjectDirection(pf, f.direction[0], f.direction[1], f.direction[2], X, Y);
    PictureToPixel(pf, X, Y, px, py);
  }
  const bool inside = px >= 0 && py >= 0 && px < v.width && py < v.height;
  if (inside) console.SetPointer(static_cast<int>(px) + 1, static_cast<int>(py) + 1);
  // Nine characters of the text and ten of the verdict make 19, which fits the 20 columns.
  console.PrintUtf8At(12, col, FitCharacters(FirstCharacters(text, 9) + (inside ? " at cursor" : " out wind."), 20),
                      0, 14);
  console.PrintAt(13, col, " Press D to redirect", 0, 14);
  if (!Topocentric(c)) console.PrintAt(14, col, " Z for Zenithal Site", 0, 14);
  console.PrintAt(15, col, " Enter to continue  ", 0, 14);
}

// D: the view turned to the object; a body in the orbit view becomes the
// centre body instead.
void TurnViewTo(GraphicContext& c, const FoundObject& f, bool sky) {
  GraphicView& v = c.model.view;
  if (f.body >= 0 && !sky) {
    SetCentreBody(c, f.body);
  } else {
    v.viewRotated = true;
    v.followBody = false;
    v.viewCentre = f.direction;
    // MakeProjectionFrame centres a rotated horizontal view on savedHorizontalView, not on
    // viewCentre, so both must be set together.
    if (v.horizontalView)
      v.savedHorizontalView = ToHorizontalFrame(v.zenithDirection, f.direction);
  }
  ClearWindow(c);
}

// Z: the observing site moved to where the object stands at the zenith, and
// the view made topocentric.
void MoveSiteUnder(GraphicContext& c, const FoundObject& f, const std::string& text,
                   GraphicResult& r) {
  const SessionState& s = c.state;
  reduce::EphemerisOptions& o = c.options;
  // Must come before DeltaTDays, which reads the same Delta-T settings.
  reduce::TurnDeltaTAutomatic(c.deltaT, o);
  const double deltaT = reduce::DeltaTDays(s.epoch, c.deltaT);
  const double ut = s.epoch - deltaT;
  double gst = static_cast<double>(frame::SiderealTime(ut, 0, deltaT));
  if (o.nutation) gst += static_cast<double>(c.frame.eqEquinoxes);
  // At the zenith the right ascension equals the local sidereal time, so the east longitude is
  // right ascension minus Greenwich sidereal time. With 30 and 100 degrees this gives -70, which
  // becomes 290 and then -70 again below.
  double lon = std::atan2(f.direction[1], f.direction[0]) - gst;
  lon = std::fmod(lon, 2 * kPiD);
  if (lon < 0) lon += 2 * kPiD;
  if (lon > kPiD) lon -= 2 * kPiD;  // the site keeps east longitudes in (-pi, pi]
  ObservingSite site = s;
  // The latitude is the object's declination. The clamp keeps a component rounded past 1 from
  // making asin return NaN.
  site.siteLatitude = std::asin(std::clamp(f.direction[2], -1.0, 1.0));
  site.siteLongitude = lon;
  site.siteName = "Zenith of " + FirstCharacters(text, 9);
  r.moveSite = site;
  TopocentricOn(c);
  o.horizontal = false;
}

}  // namespace

bool SearchObject(GraphicContext& c, GraphicResult& r) {
  Console& console = c.console;
  GraphicView& v = c.model.view;
  reduce::EphemerisOptions& o = c.options;
  const bool sky = SkyView(c);
  const int col = GraphicMenuColumn(v);
  console.PrintAt(12, col, " Enter Name, Des., #", 0, 14);
  console.PrintAt(13, col, " or X for position  ", 0, 14);
  const std::string text = Upper(Trim(AskLine(c, 14, 20)));
  if (text.empty()) return false;
  FoundObject f;
  const bool ok = text == "X" ? AskSearchDirection(c, f) : FindObject(c, text, f);
  // A constellation carries no direction, so it is highlighted and the dialog ends without the
  // choices.
  if (ok && f.constellation != 0) {
    v.highlightedConstellation = f.constellation;
    return false;
  }
  // A hidden body that was searched for is shown again.
  if (ok && f.body >= 0 && f.body < static_cast<int>(o.bodyShown.size()))
    o.bodyShown[static_cast<size_t>(f.body)] = kOn;
  ClearRows(c, 12, 5);
  if (!ok) {
    ShowNotFound(c, text);
    return false;
  }
  ShowFound(c, text, f, sky);
  for (;;) {
    const std::string k = console.WaitKey();
    // Keys reported as more than one character become 0 and so cannot be taken for D or Z.
    const char ch = k.size() == 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(k[0]))) : 0;
    if (ch == 'D') {
      TurnViewTo(c, f, sky);
      return false;
    }
    // Z has no effect in the orbit view or when the view is already topocentric; the loop then
    // waits for another key.
    if (ch == 'Z' && !Topocentric(c) && sky) {
      MoveSiteUnder(c, f, text, r);
      return true;
    }
    if (k == "\r" || k == "\x1b") return false;
  }
}

}  // namespace travo::graphics
