// The ephemeris screen on a headless console: the effect of every key on the
// options, clicks on the menu rows against their keys, the status texts and
// colours, the centre-body box and the hide/show list.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/body_set.h"
#include "core/session_state.h"
#include "platform/console.h"
#include "reduce/body_dialogs.h"
#include "reduce/ephemeris_options.h"
#include "reduce/ephemeris_screen.h"
#include "timescale/delta_t.h"

using travo::timescale::DeltaTMode;

using namespace travo;
using namespace travo::reduce;
using platform::Console;

namespace {

// Rows and columns are 1-based, so a row's text is cut at kMenuColumn - 1. The menu takes columns
// 75 to 99, 25 characters, which is why each full menu row compared below has 25.
constexpr int kWidth = 99;
constexpr int kRows = 35;
constexpr int kMenuColumn = kWidth - 24;  // 75

// There are 17 names, for indices 0 to 16, which is the default body set. The constructor names
// later bodies "Minor" plus their index, so a set of 40 bodies needs no longer table.
const char* kNames[] = {"Sun",   "Mercury", "Venus",  "Earth",   "Mars",    "Jupiter",
                        "Saturn", "Uranus", "Neptune", "Pluto",  "Moon",    "Ceres",
                        "Pallas", "Vesta",  "Lutetia", "Hektor", "Eros"};

// A small session: 13 major bodies (DE421 numbering) and minor bodies after them.
struct Screen {
  // Keys replaces this console, while the session, bodies and options stay. Text left on the
  // screen is therefore lost at the next Keys or Run, but switches carry over from one run to the
  // next.
  std::unique_ptr<Console> console;
  SessionState state;
  BodySet bodies;
  EphemerisOptions options;
  timescale::DeltaTSettings deltaT;
  std::vector<catalog::GeoPlace> places;

  explicit Screen(int bodyCount = 16) {
    state.dataSetKind = 1;
    state.bodyCapacity = 40;
    bodies.Allocate(40);
    bodies.bodyCount = bodyCount;
    // The loop includes bodyCount, so that value is the highest index and not the number of
    // entries: 16 gives 17 bodies counting the Sun at 0. Numbers are -k up to index 13 and 20 + k
    // after it, so body 14 has number 34, the value the name-click test looks for.
    for (int k = 0; k <= bodyCount; ++k) {
      bodies.name[k] = k < 17 ? kNames[k] : "Minor" + std::to_string(k);
      bodies.bodyNumber[k] = k <= 13 ? -k : 20 + k;
    }
    ResetEphemerisOptions(options, state.bodyCapacity);
    // An empty script still creates a console, so a test can take a context and draw the menu
    // without first running the screen.
    Keys("");
  }

  // A headless console is built for each script and resized to the test layout. A test that wants
  // another size must call Resize after Keys, because the next Keys goes back to 99 by 35.
  void Keys(const std::string& keys) {
    platform::ConsoleOptions o;
    o.headless = true;
    o.keysText = keys;
    console = platform::MakeConsole(o);
    console->Resize(kWidth, kRows);
  }

  EphemerisScreenContext Context() {
    return EphemerisScreenContext{*console, state, bodies, options, deltaT, places};
  }

  // The context is taken after Keys, since it has to refer to the new console and not to the one
  // just destroyed.
  EphemerisResult Run(const std::string& keys) {
    Keys(keys);
    EphemerisScreenContext c = Context();
    return EphemerisScreen(c);
  }

  std::string Row(int row) const { return console->RowText(row); }
  // Menu row whose text starts with the given key label, 0 when absent.
  int MenuRow(const std::string& label) const {
    // The search starts at row 4, the menu's header row, and returns the first match. Rows count
    // from 1, so 0 can stand for "not found", and callers check for it before they read the row.
    for (int r = 4; r <= kRows; ++r)
      if (Row(r).substr(kMenuColumn - 1, label.size()) == label) return r;
    return 0;
  }
  std::string MenuText(int row) const { return Row(row).substr(kMenuColumn - 1); }
};

// Everything a command can change, for comparing two runs.
struct Snapshot {
  // Everything is held as double so that two runs can be compared as one vector and a mismatch is
  // printed with its values.
  std::vector<double> values;
  bool operator==(const Snapshot&) const = default;
};
// The click test sees only what is listed here. A new option or result field needs an entry, or a
// click that treats it differently from its key would go unnoticed. The order of entries matters
// only in that both runs use the same one.
Snapshot Take(const Screen& s, const EphemerisResult& r) {
  const EphemerisOptions& o = s.options;
  Snapshot x;
  x.values = {double(o.orthogonal), double(o.showVelocity), double(o.geocentric),
              double(o.topocentric), double(o.planetocentric), double(o.ecliptic),
              double(o.horizontal), double(o.riseSetRefraction), double(o.riseSetLimb),
              o.refEquinoxYear, o.refEquinoxJD, double(o.precession), double(o.nutation),
              double(o.aberration), double(o.lightTime), double(o.deltaTAutomatic),
              double(o.backStep), double(o.decimalUnits), double(o.distanceInGm),
              double(o.hidePlanets), double(o.fileOutput), double(static_cast<int>(s.deltaT.mode)),
              double(s.state.centreIndex), double(s.state.timeUnit), s.state.stepScale,
              s.state.nominalStep, double(s.state.adaptiveStep), double(s.state.advanceFlag),
              double(s.state.returnToMenu), double(s.state.elementsMode),
              double(s.state.graphicsMode), double(static_cast<int>(r.command)),
              double(r.advance), double(r.jumpRequest), double(r.reverseDirection),
              double(r.clearSearches), double(r.clearScreen), double(r.graphicRedraw),
              double(r.graphicStarsOff), double(r.graphicStarRefresh),
              double(r.graphicGridTurned), double(static_cast<int>(r.graphicPreset))};
  return x;
}

// ---------------------------------------------------------------- keys

struct KeyCase {
  // A case runs in the order setup, keys, check. The setup puts a fresh Screen into the state the
  // command depends on, and the keys may go on past the command to answer a dialog it opens.
  const char* name;
  std::string keys;
  std::function<void(Screen&)> setup;
  std::function<void(const Screen&, const EphemerisResult&)> check;
};

// Cases without preparation still need something callable, since calling an empty std::function
// throws std::bad_function_call.
void NoSetup(Screen&) {}

const std::vector<KeyCase>& KeyCases() {
  using C = EphemerisCommand;
  // The table is built once, on the first call. Its cases do not depend on one another or on their
  // order, because each one gets its own Screen.
  static const std::vector<KeyCase> cases = {
      {"space advances", " ", NoSetup,
       [](const Screen& s, const EphemerisResult& r) {
         // An advance is reported in three places: the command, the advance field of the result
         // and the session's advanceFlag. Commands that only redisplay must leave the session flag
         // false, which several cases below check.
         EXPECT_EQ(r.command, C::Advance);
         EXPECT_TRUE(r.advance);
         EXPECT_TRUE(s.state.advanceFlag);
       }},
      {"enter advances", "{Enter}", NoSetup,
       [](const Screen& s, const EphemerisResult& r) {
         EXPECT_EQ(r.command, C::Advance);
         EXPECT_TRUE(s.state.advanceFlag);
       }},
      {"O on: rectangular, horizontal off, view preset", "O",
       [](Screen& s) { s.options.horizontal = true; s.options.showVelocity = true; },
       [](const Screen& s, const EphemerisResult& r) {
         // Orthogonal and horizontal exclude each other, so switching one on drops the other. The
         // velocity display is also cleared here, so it starts off each time the orthogonal mode
         // is entered and has to be asked for with ^.
         EXPECT_TRUE(s.options.orthogonal);
         EXPECT_FALSE(s.options.showVelocity);
         EXPECT_FALSE(s.options.horizontal);
         EXPECT_TRUE(r.graphicRedraw);
         EXPECT_TRUE(r.graphicStarsOff);
         EXPECT_EQ(r.graphicPreset, GraphicPreset::Orthogonal);
         EXPECT_EQ(r.command, C::Redisplay);
         EXPECT_FALSE(s.state.advanceFlag);
       }},
      {"lower-case o is O", "o", NoSetup,
       [](const Screen& s, const EphemerisResult&) { EXPECT_TRUE(s.options.orthogonal); }},
      {"O off: angular preset", "O", [](Screen& s) { s.options.orthogonal = true; },
       [](const Screen& s, const EphemerisResult& r) {
         EXPECT_FALSE(s.options.orthogonal);
         EXPECT_EQ(r.graphicPreset, GraphicPreset::Angular);
         EXPECT_FALSE(r.graphicStarsOff);
       }},
      {"^ with orthogonal", "^", [](Screen& s) { s.options.orthogonal = true; },
       [](const Screen& s, const EphemerisResult&) { EXPECT_TRUE(s.options.showVelocity); }},
      {"^ without orthogonal does nothing", "^", NoSetup,
       [](const Screen& s, const EphemerisResult&) { EXPECT_FALSE(s.options.showVelocity); }},
      {"H to heliocentric", "H",
       [](Screen& s) { s.options.topocentric = true; s.options.horizontal = true; },
       [](const Screen& s, const EphemerisResult&) {
         // Topocentric and horizontal both need the Earth as centre, so leaving the geocentric
         // view drops them together with it and moves the centre to index 0, the Sun.
         EXPECT_FALSE(s.options.geocentric);
         EXPECT_FALSE(s.options.topocentric);
         EXPECT_FALSE(s.options.horizontal);
         EXPECT_EQ(s.state.centreIndex, 0);
       }},
      {"H back to geocentric", "H",
       [](Screen& s) { s.options.geocentric = false; s.options.planetocentric = true;
                       s.state.centreIndex = 5; },
       [](const Screen& s, const EphemerisResult&) {
         // The setup starts from Jupiter, index 5. Returning to geocentric must set the centre
         // index back to 3 and clear the planetocentric switch, otherwise the switches and the
         // index would name different centres.
         EXPECT_TRUE(s.options.geocentric);
         EXPECT_FALSE(s.options.planetocentric);
         EXPECT_EQ(s.state.centreIndex, 3);
       }},
      {"T on: Earth centre, Delta-T automatic", "T",
       [](Screen& s) { s.options.geocentric = false; s.state.centreIndex = 0; },
       [](const Screen& s, const EphemerisResult&) {
         EXPECT_TRUE(s.options.topocentric);
         EXPECT_TRUE(s.options.geocentric);
         EXPECT_EQ(s.state.centreIndex, 3);
         EXPECT_EQ(s.deltaT.mode, DeltaTMode::kAuto);
         // deltaTAutomatic records that T itself switched Delta-T on. It lets a later T undo just
         // that, while a mode the user picked is left alone: in the next case the mode stays
         // kFixed and this mark stays false.
         EXPECT_TRUE(s.options.deltaTAutomatic);
       }},
      {"T on keeps a chosen Delta-T", "T", [](Screen& s) { s.deltaT.mode = DeltaTMode::kFixed; },
       [](const Screen& s, const EphemerisResult&) {
         EXPECT_EQ(s.deltaT.mode, DeltaTMode::kFixed);
         EXPECT_FALSE(s.options.deltaTAutomatic);
       }},
      {"T off: automatic Delta-T off again, horizontal off", "T",
       [](Screen& s) { s.options.topocentric = true; s.options.horizontal = true;
                       s.deltaT.mode = DeltaTMode::kAuto; s.options.deltaTAutomatic = true; },
       [](const Screen& s, const EphemerisResult& r) {
         EXPECT_FALSE(s.options.topocentric);
         EXPECT_FALSE(s.options.horizontal);
         // Here the mark is set, so Delta-T goes off together with the topocentric mode that had
         // switched it on. The horizontal mode goes too, as it depends on topocentric.
         EXPECT_EQ(s.deltaT.mode, DeltaTMode::kOff);
         EXPECT_FALSE(s.options.deltaTAutomatic);
         EXPECT_TRUE(r.graphicRedraw);
       }},
      {"C ignored in horizontal mode", "C", [](Screen& s) { s.options.horizontal = true; },
       [](const Screen& s, const EphemerisResult&) {
         // In horizontal mode C must be ignored before its dialog opens. The script has no further
         // input, so a dialog waiting for an answer would end the run with an exception.
         EXPECT_FALSE(s.options.planetocentric);
         EXPECT_EQ(s.state.centreIndex, 3);
       }},
      {"C off: heliocentric", "C",
       [](Screen& s) { s.options.planetocentric = true; s.state.centreIndex = 5; },
       [](const Screen& s, const EphemerisResult&) {
         // With a planet already chosen, C asks nothing and falls back to the Sun. Geocentric has
         // to be false afterwards as well, since the centre index is 0 and not 3.
         EXPECT_FALSE(s.options.planetocentric);
         EXPECT_FALSE(s.options.geocentric);
         EXPECT_EQ(s.state.centreIndex, 0);
       }},
      {"E on: horizontal off, grid turned", "E", [](Screen& s) { s.options.horizontal = true; },
       [](const Screen& s, const EphemerisResult& r) {
         EXPECT_TRUE(s.options.ecliptic);
         EXPECT_FALSE(s.options.horizontal);
         EXPECT_TRUE(r.graphicStarRefresh);
         EXPECT_TRUE(r.graphicGridTurned);
       }},
      {"Z from heliocentric: Earth, topocentric, precessed, equatorial", "Z",
       [](Screen& s) { s.options.geocentric = false; s.state.centreIndex = 0;
                       s.options.ecliptic = true; s.options.precession = false;
                       s.options.orthogonal = true; s.options.showVelocity = true; },
       [](const Screen& s, const EphemerisResult& r) {
         // The setup puts each condition of the horizontal mode on its wrong side, so every one
         // must be corrected by Z: centre Earth, topocentric and precession on, ecliptic,
         // orthogonal and velocity off. Delta-T becomes automatic just as it does after T, with
         // the same mark.
         EXPECT_TRUE(s.options.horizontal);
         EXPECT_TRUE(s.options.geocentric);
         EXPECT_FALSE(s.options.planetocentric);
         EXPECT_EQ(s.state.centreIndex, 3);
         EXPECT_TRUE(s.options.topocentric);
         EXPECT_TRUE(s.options.precession);
         EXPECT_FALSE(s.options.ecliptic);
         EXPECT_FALSE(s.options.orthogonal);
         EXPECT_FALSE(s.options.showVelocity);
         EXPECT_EQ(s.deltaT.mode, DeltaTMode::kAuto);
         EXPECT_TRUE(s.options.deltaTAutomatic);
         EXPECT_TRUE(r.graphicRedraw);
       }},
      {"@ in horizontal mode", "@", [](Screen& s) { s.options.horizontal = true; },
       [](const Screen& s, const EphemerisResult&) {
         EXPECT_FALSE(s.options.riseSetRefraction);
       }},
      {"@ outside horizontal mode does nothing", "@", NoSetup,
       [](const Screen& s, const EphemerisResult&) {
         EXPECT_TRUE(s.options.riseSetRefraction);
       }},
      {") in horizontal mode", ")", [](Screen& s) { s.options.horizontal = true; },
       [](const Screen& s, const EphemerisResult&) { EXPECT_FALSE(s.options.riseSetLimb); }},
      {"R with a fixed year: equinox of date", "R",
       [](Screen& s) { s.options.refEquinoxYear = 1950; s.options.refEquinoxJD = -18262.5; },
       [](const Screen& s, const EphemerisResult& r) {
         // R works in two ways. With a year set it goes straight back to the equinox of date by
         // zeroing both the year and its date. With year 0 it only returns AskReferenceYear, so
         // the input is left to the caller.
         EXPECT_EQ(s.options.refEquinoxYear, 0);
         EXPECT_EQ(s.options.refEquinoxJD, 0);
         EXPECT_EQ(r.command, C::Redisplay);
       }},
      {"R of date: asks the year", "R", NoSetup,
       [](const Screen&, const EphemerisResult& r) { EXPECT_EQ(r.command, C::AskReferenceYear); }},
      {"P off takes nutation with it", "P", NoSetup,
       [](const Screen& s, const EphemerisResult&) {
         // Nutation never stays on without precession here: P off drops it and N on brings
         // precession along. The rule is one-way, since P on again does not bring nutation back,
         // as the next case shows.
         EXPECT_FALSE(s.options.precession);
         EXPECT_FALSE(s.options.nutation);
       }},
      {"P on leaves nutation off", "P",
       [](Screen& s) { s.options.precession = false; s.options.nutation = false; },
       [](const Screen& s, const EphemerisResult&) {
         EXPECT_TRUE(s.options.precession);
         EXPECT_FALSE(s.options.nutation);
       }},
      {"N on with a fixed year: precession, equinox of date", "N",
       [](Screen& s) { s.options.nutation = false; s.options.precession = false;
                       s.options.refEquinoxYear = 1950; s.options.refEquinoxJD = -18262.5; },
       [](const Screen& s, const EphemerisResult&) {
         EXPECT_TRUE(s.options.nutation);
         EXPECT_TRUE(s.options.precession);
         // Nutation goes with the equinox of date, so N on also removes a fixed year. Both fields
         // are cleared, because a date left behind would contradict the year 0.
         EXPECT_EQ(s.options.refEquinoxYear, 0);
         EXPECT_EQ(s.options.refEquinoxJD, 0);
       }},
      {"A on takes light-time with it", "A",
       [](Screen& s) { s.options.aberration = false; s.options.lightTime = false; },
       [](const Screen& s, const EphemerisResult&) {
         // Aberration needs light-time, in the same one-way manner as nutation needs precession: A
         // on brings light-time along, and L off takes aberration away.
         EXPECT_TRUE(s.options.aberration);
         EXPECT_TRUE(s.options.lightTime);
       }},
      {"L off takes aberration with it", "L", NoSetup,
       [](const Screen& s, const EphemerisResult&) {
         EXPECT_FALSE(s.options.lightTime);
         EXPECT_FALSE(s.options.aberration);
       }},
      {"D when on: off", "D",
       [](Screen& s) { s.deltaT.mode = DeltaTMode::kCustom; s.options.topocentric = true;
                       s.options.deltaTAutomatic = true; },
       [](const Screen& s, const EphemerisResult&) {
         // When any mode is active, D switches off at once without a dialog, even with topocentric
         // on. The mark is cleared as well, so a later T has nothing of its own to undo.
         EXPECT_EQ(s.deltaT.mode, DeltaTMode::kOff);
         EXPECT_FALSE(s.options.deltaTAutomatic);
       }},
      {"D when off: the mode dialog", "DA", NoSetup,
       [](const Screen& s, const EphemerisResult&) {
         EXPECT_EQ(s.deltaT.mode, DeltaTMode::kAuto);
         // The A here answers the dialog. The mode is the same as after T, but the mark stays
         // false because the user chose it.
         EXPECT_FALSE(s.options.deltaTAutomatic);
       }},
      {"D dialog, fixed value", "DF42.5{Enter}", NoSetup,
       [](const Screen& s, const EphemerisResult&) {
         EXPECT_EQ(s.deltaT.mode, DeltaTMode::kFixed);
         EXPECT_DOUBLE_EQ(s.deltaT.a, 42.5);
       }},
      {"B: back-step, advance and reversal", "B", NoSetup,
       [](const Screen& s, const EphemerisResult& r) {
         // B does three things in one pass: it flips the back-step switch, asks the caller to
         // reverse direction and advances at once, so no extra Space is needed to take the first
         // step.
         EXPECT_TRUE(s.options.backStep);
         EXPECT_EQ(r.command, C::Advance);
         EXPECT_TRUE(r.reverseDirection);
         EXPECT_TRUE(s.state.advanceFlag);
       }},
      {"M toggles decimal units", "M", NoSetup,
       [](const Screen& s, const EphemerisResult&) { EXPECT_TRUE(s.options.decimalUnits); }},
      {"M ignored in horizontal mode", "M", [](Screen& s) { s.options.horizontal = true; },
       [](const Screen& s, const EphemerisResult&) { EXPECT_FALSE(s.options.decimalUnits); }},
      {"X asks for the elements screen", "X", NoSetup,
       [](const Screen& s, const EphemerisResult& r) {
         EXPECT_EQ(r.command, C::ElementsScreen);
         EXPECT_FALSE(s.state.elementsMode);
         EXPECT_FALSE(s.state.advanceFlag);
       }},
      {"V on, full file at 2.875 d: 3 d", "V",
       [](Screen& s) { s.state.fullFileStep = 2.875; s.state.fullStateFile = kOn;
                       s.state.nominalStep = 2.875; },
       [](const Screen& s, const EphemerisResult&) {
         // The step is rounded to whole days: 2.875 becomes 3 for a full file. The old value is
         // saved in nominalStepBeforeAdaptive so that V off can restore exactly 2.875. A
         // planets-only set gets 6 from the same 2.875, and satellite mode keeps the step
         // unchanged.
         EXPECT_TRUE(s.state.adaptiveStep);
         EXPECT_EQ(s.state.nominalStep, 3);
         EXPECT_EQ(s.state.nominalStepBeforeAdaptive, 2.875);
       }},
      {"V on, planets-only set at 2.875 d: 6 d", "V",
       [](Screen& s) { s.state.fullFileStep = 2.875; s.state.dataSetKind = 2;
                       s.state.nominalStep = 2.875; },
       [](const Screen& s, const EphemerisResult&) { EXPECT_EQ(s.state.nominalStep, 6); }},
      {"V on, satellite mode keeps the step", "V",
       [](Screen& s) { s.state.fullFileStep = 2.875; s.state.fullStateFile = kOn;
                       s.state.satelliteMode = kOn; s.state.nominalStep = 2.875; },
       [](const Screen& s, const EphemerisResult&) { EXPECT_EQ(s.state.nominalStep, 2.875); }},
      {"V off restores the step", "V",
       [](Screen& s) { s.state.adaptiveStep = true; s.state.nominalStep = 3;
                       s.state.nominalStepBeforeAdaptive = 2.875; },
       [](const Screen& s, const EphemerisResult&) {
         // The saved step is put back as it was, not computed again, so 3 returns to 2.875.
         EXPECT_FALSE(s.state.adaptiveStep);
         EXPECT_EQ(s.state.nominalStep, 2.875);
       }},
      {"U next unit", "U", NoSetup,
       [](const Screen& s, const EphemerisResult&) { EXPECT_EQ(s.state.timeUnit, 1); }},
      {"U after years: days", "U", [](Screen& s) { s.state.timeUnit = 4; },
       [](const Screen& s, const EphemerisResult&) { EXPECT_EQ(s.state.timeUnit, 0); }},
      {"U recomputes the output step", "U",
       [](Screen& s) { s.state.tabStep = 3; s.state.stepScale = 2; },
       [](const Screen& s, const EphemerisResult&) {
         // U moves from days to hours, 24 to the day. The step is 3 x 2 = 6 hours, so outputStep
         // becomes 6 / 24 = 0.25 days. Without the recomputation it would still hold the value for
         // the former unit.
         EXPECT_DOUBLE_EQ(s.state.outputStep, 6.0 / 24);
       }},
      {"S asks the scale factor", "S", NoSetup,
       [](const Screen&, const EphemerisResult& r) { EXPECT_EQ(r.command, C::AskScaleFactor); }},
      {"! asks for Extra Options", "!", NoSetup,
       [](const Screen&, const EphemerisResult& r) { EXPECT_EQ(r.command, C::ExtraOptions); }},
      {"F asks for file output", "F", NoSetup,
       [](const Screen& s, const EphemerisResult& r) {
         EXPECT_EQ(r.command, C::FileOutput);
         EXPECT_FALSE(s.options.fileOutput);
       }},
      {"W asks for the graphic view", "W", NoSetup,
       [](const Screen&, const EphemerisResult& r) { EXPECT_EQ(r.command, C::GraphicWindow); }},
      {"W refused with a full set", "W", [](Screen& s) { s.state.bodyCapacity = 10; },
       [](const Screen&, const EphemerisResult& r) { EXPECT_EQ(r.command, C::Redisplay); }},
      {"Y asks for close approaches", "y", NoSetup,
       [](const Screen&, const EphemerisResult& r) { EXPECT_EQ(r.command, C::CloseApproaches); }},
      {"I asks for extremes", "I", NoSetup,
       [](const Screen&, const EphemerisResult& r) { EXPECT_EQ(r.command, C::MinMaxZero); }},
      {"+ asks for asteroids", "+", NoSetup,
       [](const Screen&, const EphemerisResult& r) { EXPECT_EQ(r.command, C::AddAsteroids); }},
      {"* asks for a comet", "*", NoSetup,
       [](const Screen&, const EphemerisResult& r) { EXPECT_EQ(r.command, C::AddComet); }},
      {"G: the site dialog, current site accepted", "GY",
       [](Screen& s) { s.state.siteLatitude = 0.5; },
       [](const Screen& s, const EphemerisResult& r) {
         EXPECT_EQ(r.command, C::Redisplay);
         EXPECT_EQ(s.state.siteLatitude, 0.5);
       }},
      {"J: jump, searches off", "J", NoSetup,
       [](const Screen& s, const EphemerisResult& r) {
         EXPECT_EQ(r.command, C::Jump);
         EXPECT_TRUE(r.jumpRequest);
         EXPECT_TRUE(r.clearSearches);
         EXPECT_TRUE(r.graphicStarsOff);
         // A jump always goes forward. Without back-step there is nothing to reverse, while in the
         // next case back-step is cleared and reverseDirection is set, so the caller turns the
         // step round again.
         EXPECT_FALSE(r.reverseDirection);
         EXPECT_TRUE(s.state.advanceFlag);
       }},
      {"J with back-step: forward again", "J", [](Screen& s) { s.options.backStep = true; },
       [](const Screen& s, const EphemerisResult& r) {
         EXPECT_FALSE(s.options.backStep);
         EXPECT_TRUE(r.reverseDirection);
       }},
      {"Esc: main menu", "{Esc}",
       [](Screen& s) { s.options.orthogonal = true; s.options.showVelocity = true; },
       [](const Screen& s, const EphemerisResult& r) {
         EXPECT_EQ(r.command, C::ReturnToMenu);
         EXPECT_TRUE(s.state.returnToMenu);
         // Orthogonal and velocity are cleared on the way out. The MainMenu preset and the
         // returnToMenu flag tell the caller where to go, and advanceFlag stays false so that no
         // step is taken on leaving.
         EXPECT_FALSE(s.options.orthogonal);
         EXPECT_FALSE(s.options.showVelocity);
         EXPECT_EQ(r.graphicPreset, GraphicPreset::MainMenu);
         EXPECT_FALSE(s.state.advanceFlag);
       }},
      {"/ then Esc: hide/show list, screen cleared", "/{Esc}", NoSetup,
       [](const Screen& s, const EphemerisResult& r) {
         // The list is opened and closed without a toggle, so hidePlanets must stay false. The
         // result still asks for a clear, since the list was drawn over the table.
         EXPECT_TRUE(r.clearScreen);
         EXPECT_FALSE(s.options.hidePlanets);
       }},
      {"$ shows the barycentre and waits", "$Q", NoSetup,
       [](const Screen& s, const EphemerisResult& r) {
         EXPECT_TRUE(r.clearScreen);
         EXPECT_EQ(r.command, C::Redisplay);
         // The Q is taken by the wait and not as a command. An unread Q would mean that the text
         // had vanished without waiting for a key.
         EXPECT_TRUE(s.console->ScriptFinished());
       }},
      {"an unknown key only redraws", "Q", NoSetup,
       [](const Screen& s, const EphemerisResult& r) {
         EXPECT_EQ(r.command, C::Redisplay);
         EXPECT_FALSE(s.state.advanceFlag);
         EXPECT_FALSE(s.options.orthogonal);
         EXPECT_TRUE(s.options.geocentric);
       }},
      {"entry: automatic Delta-T without topocentric goes off", "Q",
       [](Screen& s) { s.deltaT.mode = DeltaTMode::kAuto; s.options.deltaTAutomatic = true; },
       [](const Screen& s, const EphemerisResult&) {
         // This correction happens on entry, before a key is read. Q does nothing of its own, so
         // any change seen here comes from entering the screen.
         EXPECT_EQ(s.deltaT.mode, DeltaTMode::kOff);
         EXPECT_FALSE(s.options.deltaTAutomatic);
       }},
      {"entry: no minor bodies clears the perturber switches", "Q",
       [](Screen& s) { s.bodies.bodyCount = 13; s.bodies.perturberExcluded[5] = -1; },
       [](const Screen& s, const EphemerisResult&) {
         // Index 13 is the last major body, so a set that ends there has no minor bodies and its
         // perturber switches are reset to 0. With bodies beyond 13 the switch keeps its -1, as
         // the next case checks.
         EXPECT_EQ(s.bodies.perturberExcluded[5], 0);
       }},
      {"entry: minor bodies keep the perturber switches", "Q",
       [](Screen& s) { s.bodies.perturberExcluded[5] = -1; },
       [](const Screen& s, const EphemerisResult&) {
         EXPECT_EQ(s.bodies.perturberExcluded[5], -1);
       }},
  };
  return cases;
}

TEST(EphemerisScreenKeys, EachKeyAppliesItsCommand) {
  for (const KeyCase& k : KeyCases()) {
    SCOPED_TRACE(k.name);
    Screen s;
    k.setup(s);
    const EphemerisResult r = s.Run(k.keys);
    k.check(s, r);
    // A finished script proves that the command and its dialogs consumed all their keys. The mouse
    // must be off again after every command, so that the caller does not inherit the screen's
    // mouse mode.
    EXPECT_TRUE(s.console->ScriptFinished());
    EXPECT_FALSE(s.console->MouseEnabled());
  }
}

TEST(EphemerisScreenKeys, SiteTypedInTheDialogIsKeptAndWritten) {
  char pattern[] = "/tmp/travo-screen-XXXXXX";
  // mkdtemp replaces the X characters in the writable array with a unique name. The slash is added
  // because the file name is appended directly to dir.
  const std::string dir = std::string(::mkdtemp(pattern)) + "/";
  Screen s;
  s.state.cfgDir = dir;
  s.Run("GNM45{Enter}-10{Enter}100{Enter}");
  // Typed angles are in degrees and stored in radians, and the height 100 is stored as 100e-9. The
  // tolerances allow for rounding in these conversions.
  EXPECT_NEAR(s.state.siteLatitude, 45 * M_PI / 180, 1e-12);
  EXPECT_NEAR(s.state.siteLongitude, -10 * M_PI / 180, 1e-12);
  EXPECT_NEAR(s.state.siteHeight, 100e-9, 1e-18);
  EXPECT_TRUE(std::filesystem::exists(dir + "GEOLOC.CRD"));
  std::filesystem::remove_all(dir);
}

// ---------------------------------------------------------------- clicks

// A left click on each menu row does what its key does.
TEST(EphemerisScreenClicks, MenuRowsActAsTheirKeys) {
  // The keys whose dialogs read further input are left to the key table.
  const std::string skip = "CDG/";
  // The two modes bring up different rows: @ and ) with horizontal, ^ with orthogonal. Running
  // both covers the rows that a single menu would leave out.
  for (const bool horizontal : {false, true}) {
    Screen probe;
    probe.options.horizontal = horizontal;
    probe.options.orthogonal = !horizontal;
    std::string rowKeys;
    EphemerisScreenContext pc = probe.Context();
    // The drawn menu fills rowKeys, one character per console row at index row - 1, with '\0'
    // where no key belongs. The test follows this map, so new menu rows are covered without a
    // change here.
    DrawEphemerisMenu(pc, rowKeys);
    int tried = 0;
    for (int row = 1; row <= kRows; ++row) {
      const char key = rowKeys[row - 1];
      if (key == '\0' || skip.find(key) != std::string::npos) continue;
      SCOPED_TRACE(std::string("row ") + std::to_string(row) + " key " + key);
      // The map holds Esc as a control character, but the key script spells it {Esc}.
      const std::string keyText = key == '\x1b' ? "{Esc}" : std::string(1, key);
      Screen byKey, byClick;
      for (Screen* s : {&byKey, &byClick}) {
        s->options.horizontal = probe.options.horizontal;
        s->options.orthogonal = probe.options.orthogonal;
      }
      const EphemerisResult rk = byKey.Run(keyText);
      // Both ends of the clickable span.
      const int col = row % 2 ? kMenuColumn : kMenuColumn + 22;
      const EphemerisResult rc =
          byClick.Run("{Click " + std::to_string(row) + "," + std::to_string(col) + "}");
      EXPECT_EQ(Take(byKey, rk).values, Take(byClick, rc).values);
      ++tried;
    }
    // The bound keeps an empty key map from passing with nothing compared. With orthogonal on,
    // menu rows 5 to 34 hold 30 keys; without the four skipped ones 26 are tried.
    EXPECT_GE(tried, 24);
  }
}

TEST(EphemerisScreenClicks, MenuRowOutsideItsSpanIsNotAKey) {
  Screen s;
  const int row = 6;  // " O   Orthogonal"
  // Column 74 lies one to the left of the menu. The Q gives the screen a key to end on, since the
  // click yields none.
  s.Run("{Click 6," + std::to_string(kMenuColumn - 1) + "}Q");
  EXPECT_FALSE(s.options.orthogonal);
  EXPECT_EQ(s.MenuText(row).substr(0, 5), " O   ");
}

TEST(EphemerisScreenClicks, PromptRowGivesSpace) {
  struct Case {
    int col;
    bool advances;
  };
  // The clickable prompt runs from column 33 to 71. Its two ends and the columns just outside, 32
  // and 72, fix the limits exactly.
  for (const Case c : {Case{33, true}, Case{50, true}, Case{kMenuColumn - 4, true},
                       Case{32, false}, Case{kMenuColumn - 3, false}}) {
    SCOPED_TRACE(c.col);
    Screen s;
    const EphemerisResult r = s.Run("{Click 35," + std::to_string(c.col) + "}Q");
    EXPECT_EQ(r.advance, c.advances);
    // An accepted click ends the screen before Q is read, so the script is unfinished exactly when
    // the step advances.
    EXPECT_EQ(s.console->ScriptFinished(), !c.advances);  // Q is left unread
  }
}

TEST(EphemerisScreenClicks, DistanceHeaderTogglesGigametres) {
  // Columns 43 and 53 are the two ends of the header's clickable span in row 5, and 54 below is
  // the first column past it.
  for (const int col : {43, 53}) {
    Screen s;
    const EphemerisResult r = s.Run("{Click 5," + std::to_string(col) + "}");
    EXPECT_TRUE(s.options.distanceInGm);
    EXPECT_EQ(r.command, EphemerisCommand::Redisplay);
  }
  Screen outside;
  outside.Run("{Click 5,54}Q");
  EXPECT_FALSE(outside.options.distanceInGm);
}

TEST(EphemerisScreenClicks, RightClickOnMajorBodyTogglesPerturber) {
  // Geocentric: row 6 Sun, 7 Mercury, 8 Venus, 9 Mars (Earth left out).
  Screen s;
  // The Sun's switch is set by hand to show that toggling another body forces it back to 0.
  s.bodies.perturberExcluded[0] = -1;
  s.Run("{RightClick 9,3}");
  EXPECT_EQ(s.bodies.perturberExcluded[4], -1);
  EXPECT_EQ(s.bodies.perturberExcluded[0], 0);
  // The switches survive between runs, so this second click undoes the first. Columns 3 and 9 also
  // show that the click works across the width of the name.
  s.Run("{RightClick 9,9}");
  EXPECT_EQ(s.bodies.perturberExcluded[4], 0);

  // The Sun's switch is never set, and a minor body has none.
  Screen sun;
  // From row 9 on, the body is the row minus 5, because the Earth is left out: row 19 is body 14,
  // a minor body. Neither click ends the screen, so Q is needed to return.
  sun.Run("{RightClick 6,1}{RightClick 19,1}Q");
  EXPECT_EQ(sun.bodies.perturberExcluded[0], 0);
  for (int k = 0; k < kPerturberSlots; ++k) EXPECT_EQ(sun.bodies.perturberExcluded[k], 0);

  // Without minor bodies the click does nothing.
  Screen majors(13);
  majors.Run("{RightClick 9,3}Q");
  EXPECT_EQ(majors.bodies.perturberExcluded[4], 0);
}

TEST(EphemerisScreenClicks, MinorBodyNameShowsItsNumberThenReadsOn) {
  // Rows 6.. list 0,1,2,4,...: body 14 (Lutetia, number 34) is on row 19.
  Screen s;
  // A left click on a name only overwrites it with the number, 20 + 14 = 34, in the nine-character
  // name field. The screen then waits for another key, so the E after it acts as the command.
  const EphemerisResult r = s.Run("{Click 19,2}E");
  EXPECT_EQ(s.Row(19).substr(0, 9), "    34   ");
  EXPECT_EQ(s.console->At(19, 1).fg, 11);
  EXPECT_EQ(s.console->At(19, 1).bg, 0);
  EXPECT_TRUE(s.options.ecliptic);  // the key after the click is the command
  EXPECT_EQ(r.command, EphemerisCommand::Redisplay);

  // A minor body without a number shows its designation.
  Screen d;
  // Number 0 means that the body has none, and its name is then written in the same field.
  d.bodies.bodyNumber[14] = 0;
  d.bodies.name[14] = "2004 MN4 ";
  d.Run("{Click 19,9}Q");
  EXPECT_EQ(d.Row(19).substr(0, 9), "2004 MN4 ");
}

TEST(EphemerisScreenRows, TableRowsSkipTheCentreAndStopAtTheConsole) {
  Screen s;
  EphemerisScreenContext c = s.Context();
  std::vector<int> rows = TableRowBodies(c);
  // The result is indexed by row - 1, so rows[5] is console row 6, the first table row. After the
  // skipped Earth, index i holds body i - 4: rows[8] is 4 and rows[20] is 16. Rows without a body
  // hold -1.
  EXPECT_EQ(rows[5], 0);
  EXPECT_EQ(rows[8], 4);   // Earth (3) is the centre
  EXPECT_EQ(rows[20], 16);
  EXPECT_EQ(rows[21], -1);

  // The context refers to the options, so this change is seen without taking a new one. The switch
  // alone moves the gap from the Earth to the Sun; the centre index is not touched here.
  s.options.geocentric = false;  // heliocentric: the Sun is left out
  rows = TableRowBodies(c);
  EXPECT_EQ(rows[5], 1);

  // 40 bodies on a 45-row console: bodies 0..36 listed.
  Screen big(40);
  // Bodies 0 to 36 without the Earth make 36 lines, on rows 6 to 41. The list ends there although
  // bodies 37 to 40 exist, which leaves the last four rows of the 45 free.
  big.console->Resize(kWidth, 45);
  EphemerisScreenContext bc = big.Context();
  rows = TableRowBodies(bc);
  EXPECT_EQ(rows[5 + 35], 36);
  EXPECT_EQ(rows[5 + 36], -1);
}

TEST(EphemerisScreenRows, ConsoleRowsRule) {
  // Up to a count of 24 the answer is 35 rows. From 25 on it is the count plus 8, so it first
  // falls to 33 and reaches 48 at 40. The second argument is a ceiling: 100 would need 108 but
  // gets 60, and 10 gets 26 instead of 35.
  EXPECT_EQ(EphemerisConsoleRows(16, 60), 35);
  EXPECT_EQ(EphemerisConsoleRows(24, 60), 35);
  EXPECT_EQ(EphemerisConsoleRows(25, 60), 33);
  EXPECT_EQ(EphemerisConsoleRows(40, 60), 48);
  EXPECT_EQ(EphemerisConsoleRows(100, 60), 60);
  EXPECT_EQ(EphemerisConsoleRows(10, 26), 26);
}

// ---------------------------------------------------------------- menu texts

TEST(EphemerisMenu, LayoutTextsAndColours) {
  Screen s;
  std::string rowKeys;
  EphemerisScreenContext c = s.Context();
  DrawEphemerisMenu(c, rowKeys);
  const std::vector<std::string> expected = {
      "Key    Action     Status",
      " W   Graph.Window   Off ",
      " O   Orthogonal     Off ",
      " H   Heliocentric   Off ",
      " T   Topocentric    Off ",
      " C   Plan.Centric   Off ",
      " E   Ecliptic       Off ",
      " Z   Horizontal     Off ",
      " R   Ref.Equinox   Date ",
      " P   Precession     On  ",
      " N   Nutation       On  ",
      " A   Aberration     On  ",
      " L   Light-time     On  ",
      " D   Delta-T        Off ",
      " B   Back-step      Off ",
      " M   Decim. Units   Off ",
      " X   Osc.Elements   Off ",
      " V   Adap.Stepsize  Off ",
      " /   Hide Planets   Off ",
      " !   Extra Options      ",
      " U   Time Unit      day ",
      " S   Step Scaling  1.00 ",
      " F   File Output        ",
      " G   Geogr. Coord.      ",
      " J   Jump to Date       ",
      " Y   Cl.Approaches      ",
      " I   MinMaxZer Dec      ",
      " +   Add Asteroids      ",
      " *   Add Comet          ",
  };
  for (size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(expected[k]);
    // The header is on row 4, so entry k belongs to row 4 + k and the last one, Add Comet, to row
    // 32. The added space is the blank that fills the menu to the right edge.
    EXPECT_EQ(s.MenuText(4 + static_cast<int>(k)), expected[k] + " ");
  }
  EXPECT_EQ(s.MenuText(33).substr(0, 15), "Esc  Main Menu ");
  const int esc = 33;
  EXPECT_EQ(rowKeys[esc - 1], '\x1b');
  EXPECT_EQ(rowKeys[5 - 1], 'W');
  EXPECT_EQ(rowKeys[3 - 1], '\0');
  // The three blocks at the right edge of the Esc row.
  const int blockColours[3] = {10, 15, 12};
  for (int k = 0; k < 3; ++k) {
    // Code 219 is the solid block of the IBM PC character set. The blocks stand in columns 96 to
    // 98, so the last column stays free.
    EXPECT_EQ(s.console->At(esc, kWidth - 3 + k).code, 219);
    EXPECT_EQ(s.console->At(esc, kWidth - 3 + k).fg, blockColours[k]);
  }
  // Row colours: the header white on black, each switch in its status colour.
  struct Colour {
    int row, fg;
  };
  // Colour 12 marks a switch that is off and 10 one that is on, including the equinox of date in
  // row 12. Rows that show a value or start an action use 11, Extra Options has 13, and the header
  // and Esc rows have 15.
  for (const Colour x : {Colour{4, 15}, Colour{6, 12}, Colour{13, 10}, Colour{12, 10},
                         Colour{23, 13}, Colour{24, 11}, Colour{32, 11}, Colour{33, 15}}) {
    SCOPED_TRACE(x.row);
    EXPECT_EQ(s.console->At(x.row, kMenuColumn).fg, x.fg);
    EXPECT_EQ(s.console->At(x.row, kMenuColumn).bg, 0);
    EXPECT_EQ(s.console->At(x.row, kWidth).bg, 0);  // blanked to the edge
  }
  // The prompt on the last row, light red on black.
  EXPECT_EQ(s.Row(kRows).substr(0, 53), " Press a Key to select Option, Spacebar for Next Step");
  EXPECT_EQ(s.console->At(kRows, 2).fg, 12);
  EXPECT_EQ(s.console->At(kRows, 2).bg, 0);
}

TEST(EphemerisMenu, StatusTextsAndColoursAfterToggles) {
  struct Case {
    const char* name;
    std::function<void(Screen&)> setup;
    std::string row;  // the start of the menu row, key label and status
    int colour;
  };
  // The Ref.Equinox row depends on two options: a fixed year is shown as it is, and year 0 reads
  // Date with precession but J2000, in the off colour, without it. The scale must fit four
  // characters: 0.25 loses its leading zero, 9.94 keeps two decimals and 9.96 is rounded to 10.
  const std::vector<Case> cases = {
      {"O on", [](Screen& s) { s.Run("O"); }, " O   Orthogonal     On  ", 10},
      {"H on: Heliocentric shown on", [](Screen& s) { s.Run("H"); },
       " H   Heliocentric   On  ", 10},
      {"Delta-T Aut after T", [](Screen& s) { s.Run("T"); }, " D   Delta-T        Aut ", 10},
      {"Delta-T On", [](Screen& s) { s.deltaT.mode = DeltaTMode::kOn; }, " D   Delta-T        On  ", 10},
      {"Delta-T Fix", [](Screen& s) { s.deltaT.mode = DeltaTMode::kFixed; }, " D   Delta-T        Fix ", 15},
      {"Delta-T Cus", [](Screen& s) { s.deltaT.mode = DeltaTMode::kCustom; }, " D   Delta-T        Cus ", 14},
      {"P off", [](Screen& s) { s.Run("P"); }, " P   Precession     Off ", 12},
      {"N off after P", [](Screen& s) { s.Run("P"); }, " N   Nutation       Off ", 12},
      {"equinox J2000 without precession", [](Screen& s) { s.Run("P"); },
       " R   Ref.Equinox  J2000 ", 12},
      {"fixed equinox year", [](Screen& s) { s.options.refEquinoxYear = 1950; },
       " R   Ref.Equinox   1950 ", 10},
      {"back-step", [](Screen& s) { s.Run("B"); }, " B   Back-step      On  ", 10},
      {"adaptive", [](Screen& s) { s.Run("V"); }, " V   Adap.Stepsize  On  ", 10},
      {"hide planets", [](Screen& s) { s.options.hidePlanets = true; },
       " /   Hide Planets   On  ", 10},
      {"unit hours", [](Screen& s) { s.Run("U"); }, " U   Time Unit      hr  ", 11},
      {"unit years", [](Screen& s) { s.state.timeUnit = 4; }, " U   Time Unit      yrJ ", 11},
      {"scale below 1", [](Screen& s) { s.state.stepScale = 0.25; }, " S   Step Scaling  .250 ", 11},
      {"scale above 9.949", [](Screen& s) { s.state.stepScale = 9.96; },
       " S   Step Scaling    10 ", 11},
      {"scale 9.94", [](Screen& s) { s.state.stepScale = 9.94; }, " S   Step Scaling  9.94 ", 11},
      {"scale 9999", [](Screen& s) { s.state.stepScale = 9999; }, " S   Step Scaling  9999 ", 11},
      {"ecliptic extremes", [](Screen& s) { s.Run("E"); }, " I   MinMaxZer Lat", 11},
      {"velocity row with orthogonal", [](Screen& s) { s.Run("O"); s.Run("^"); },
       " ^   Disp.Velocity  On  ", 10},
      {"rise/set rows in horizontal mode", [](Screen& s) { s.Run("Z"); },
       " @   Refrac Ri/Set  On  ", 10},
      {"limb row in horizontal mode", [](Screen& s) { s.Run("Z"); s.Run(")"); },
       " )   Limb  Ri/Set   Off ", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s;
    c.setup(s);
    // A new console is made after the setup, so the text checked below comes from the direct draw
    // and not from what a Run left behind.
    s.Keys("");
    std::string rowKeys;
    EphemerisScreenContext ctx = s.Context();
    DrawEphemerisMenu(ctx, rowKeys);
    // Rows move as the mode adds or drops entries, so the row is found by its five-character key
    // label and not by a fixed number.
    const int row = s.MenuRow(c.row.substr(0, 5));
    ASSERT_GT(row, 0);
    EXPECT_EQ(s.MenuText(row).substr(0, c.row.size()), c.row);
    EXPECT_EQ(s.console->At(row, kMenuColumn).fg, c.colour);
    // Checking columns 75 and 95 shows that the colour covers the whole row, from the key label to
    // the status.
    EXPECT_EQ(s.console->At(row, kMenuColumn + 20).fg, c.colour);
  }
}

TEST(EphemerisMenu, RowsHiddenByTheMode) {
  Screen s;
  s.options.horizontal = true;
  std::string rowKeys;
  EphemerisScreenContext c = s.Context();
  DrawEphemerisMenu(c, rowKeys);
  EXPECT_EQ(rowKeys.find('C'), std::string::npos);
  EXPECT_EQ(rowKeys.find('M'), std::string::npos);
  EXPECT_EQ(rowKeys.find('^'), std::string::npos);
  EXPECT_NE(rowKeys.find('@'), std::string::npos);
  EXPECT_NE(rowKeys.find(')'), std::string::npos);

  Screen full;
  full.state.bodyCapacity = 15;  // bodyCount 16 above it: no graphic view
  EphemerisScreenContext fc = full.Context();
  DrawEphemerisMenu(fc, rowKeys);
  EXPECT_EQ(rowKeys.find('W'), std::string::npos);
  // When the W row is dropped, the rows below close up: Orthogonal moves from row 6 to row 5, and
  // its key in the map must move with it.
  EXPECT_EQ(full.MenuText(5).substr(0, 16), " O   Orthogonal ");
}

TEST(EphemerisMenu, ShorterMenuBlanksTheRowsBelowIt) {
  Screen s;
  s.options.orthogonal = true;  // the longest menu: Esc on row 34
  std::string rowKeys;
  EphemerisScreenContext c = s.Context();
  DrawEphemerisMenu(c, rowKeys);
  EXPECT_EQ(s.MenuText(34).substr(0, 4), "Esc ");
  s.options.orthogonal = false;
  s.options.horizontal = true;  // Esc on row 33
  // Drawing over the longer menu must clear what it leaves on row 34, both the text and its entry
  // in rowKeys. Otherwise a click on the blank row would still act as Esc. The cleared row goes
  // back to background 1, the screen's blue.
  DrawEphemerisMenu(c, rowKeys);
  EXPECT_EQ(s.MenuText(33).substr(0, 4), "Esc ");
  EXPECT_EQ(s.MenuText(34), std::string(25, ' '));
  EXPECT_EQ(rowKeys[34 - 1], '\0');
  EXPECT_EQ(s.console->At(34, kMenuColumn).bg, 1);
}

TEST(EphemerisMenu, StatusWords) {
  // 0 and -1 are the plain off and on values, and 1 to 3 are the further Delta-T states. Each text
  // is padded to four characters, so a shorter word fully covers a longer one drawn before it.
  const struct {
    int value;
    const char* text;
    int colour;
  } cases[] = {{0, "Off ", 12}, {-1, "On  ", 10}, {1, "Aut ", 10}, {2, "Fix ", 15},
               {3, "Cus ", 14}};
  for (const auto& c : cases) {
    EXPECT_EQ(StatusText(c.value), c.text);
    EXPECT_EQ(StatusColour(c.value), c.colour);
  }
}

// ---------------------------------------------------------------- helpers

TEST(EphemerisScreenHelpers, ReferenceYearAndOutputStep) {
  EphemerisOptions o;
  ApplyReferenceYear(o, 1950, -18262.5);
  EXPECT_EQ(o.refEquinoxYear, 1950);
  EXPECT_EQ(o.refEquinoxJD, -18262.5);
  // A fixed equinox year and nutation exclude each other from both sides: here nutation is off
  // once a year is set, and the N key removes the year.
  EXPECT_FALSE(o.nutation);
  ApplyReferenceYear(o, 0, 0);
  EXPECT_EQ(o.refEquinoxYear, 0);
  EXPECT_EQ(o.refEquinoxJD, 0);

  SessionState s;
  s.tabStep = 1;
  s.stepScale = 1;
  s.timeUnit = 4;
  // Each entry is the number of units in one day. The step in days is tabStep x stepScale /
  // perDay[timeUnit]: one Julian year gives 1 / (1 / 365.25) = 365.25, and 30 seconds give 30 /
  // 86400.
  const std::array<double, 5> perDay = {1, 24, 1440, 86400, 1 / 365.25};
  EXPECT_DOUBLE_EQ(OutputStep(s, perDay), 365.25);
  s.timeUnit = 3;
  s.stepScale = 30;
  EXPECT_DOUBLE_EQ(OutputStep(s, perDay), 30.0 / 86400);
}

TEST(EphemerisScreenHelpers, EntryValueReadsTheLeadingNumber) {
  // Reading stops at the first character that cannot continue a number, and text without a leading
  // number gives 0. D is accepted as an exponent letter, so 3D2 is 300, while the unfinished
  // exponent in 7e is dropped. Overflow, inf and nan give 0 rather than a non-finite value, and
  // 0x10 stops after its first 0.
  const struct {
    const char* text;
    double value;
  } cases[] = {{"5", 5}, {"  -1", -1}, {"2.5e1", 25}, {"12abc", 12}, {"abc", 0}, {"", 0},
               {"-", 0}, {".5", 0.5}, {"1e999", 0}, {"inf", 0}, {"nan", 0}, {"0x10", 0},
               {"3D2", 300}, {"7e", 7}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(EntryValue(c.text), c.value) << c.text;
}

// ---------------------------------------------------------------- centre body

TEST(ChooseCentre, ThroughKeyC) {
  struct Case {
    const char* name;
    std::string keys;
    int centre;
    bool planetocentric, geocentric, precession, nutation;
  };
  // Answers are rounded, so 4.6 gives 5, and 99 and -2 are refused until 6 is typed. -1 asks for
  // three coordinates and uses index 17, one past the last body. Centres other than the Sun and
  // the Earth switch precession and nutation off.
  const std::vector<Case> cases = {
      {"Mars: precession and nutation off", "C4{Enter}", 4, true, true, false, false},
      {"the Sun: heliocentric", "C0{Enter}", 0, false, false, true, true},
      {"the Earth: geocentric", "C3{Enter}", 3, false, true, true, true},
      {"rounded answer", "C4.6{Enter}", 5, true, true, false, false},
      {"out of range asked again", "C99{Enter}-2{Enter}6{Enter}", 6, true, true, false, false},
      {"non-numeric reads as 0", "Cabc{Enter}", 0, false, false, true, true},
      {"fixed point", "C-1{Enter}1{Enter}2{Enter}0{Enter}", 17, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s;
    // Topocentric is set beforehand so that the check below proves that each choice of centre
    // clears it, even when the Earth is chosen.
    s.options.topocentric = true;
    s.Run(c.keys);
    EXPECT_TRUE(s.console->ScriptFinished());
    EXPECT_EQ(s.state.centreIndex, c.centre);
    EXPECT_EQ(s.options.planetocentric, c.planetocentric);
    EXPECT_EQ(s.options.geocentric, c.geocentric);
    EXPECT_FALSE(s.options.topocentric);
    EXPECT_EQ(s.options.precession, c.precession);
    EXPECT_EQ(s.options.nutation, c.nutation);
  }
}

TEST(ChooseCentre, BoxTextsAndFixedPoint) {
  Screen s;
  s.Keys("-1{Enter}1{Enter}-2{Enter}0.5{Enter}");
  const int centre = ChooseCentreBody(*s.console, s.state, s.bodies);
  EXPECT_EQ(centre, 17);
  EXPECT_EQ(s.state.centreIndex, 17);
  // Coordinates are typed in astronomical units and stored multiplied by state.AU. The point goes
  // into the slot after the last body, with zero velocity, so the body arrays need room for one
  // entry beyond bodyCount.
  EXPECT_EQ(s.bodies.x[17], 1 * s.state.AU);
  EXPECT_EQ(s.bodies.y[17], -2 * s.state.AU);
  EXPECT_EQ(s.bodies.z[17], 0.5L * s.state.AU);
  EXPECT_EQ(s.bodies.vx[17], 0);
  EXPECT_EQ(s.bodies.name[17], "Fixed");
  // Cleared to yellow on blue afterwards.
  EXPECT_EQ(s.console->At(21, kWidth - 10).code, ' ');
  EXPECT_EQ(s.console->At(21, kWidth - 10).fg, 14);
  EXPECT_EQ(s.console->At(21, kWidth - 10).bg, 1);

  Screen origin;
  // The slot is filled with an earlier fixed point, so the test shows that both name and position
  // are replaced. The empty second answer counts as 0, and with all three coordinates zero the
  // point is named Baryc instead of Fixed.
  origin.bodies.name[17] = "Fixed";
  origin.bodies.x[17] = 5;
  origin.Keys("-1{Enter}0{Enter}{Enter}0{Enter}");
  ChooseCentreBody(*origin.console, origin.state, origin.bodies);
  EXPECT_EQ(origin.bodies.name[17], "Baryc");
  EXPECT_EQ(origin.bodies.x[17], 0);

  // The prompt texts, read while the box waits (the script ends there).
  Screen texts;
  texts.Keys("");
  // Running out of keys throws while the box is waiting, before it is cleared, and so its text can
  // still be read from the console.
  EXPECT_THROW(ChooseCentreBody(*texts.console, texts.state, texts.bodies),
               platform::ScriptExhausted);
  const int col = kWidth - 20;
  EXPECT_EQ(texts.Row(21).substr(col - 1, 20), " Enter Center Body  ");
  // The range in the prompt is built from the current set: the last index and its name, here 16
  // and Eros. The text is fitted to the 20 columns of the box, 79 to 98.
  EXPECT_EQ(texts.Row(22).substr(col - 1, 20), " 0=Sun,...,16=Eros  ");
  EXPECT_EQ(texts.Row(23).substr(col - 1, 20), " -1 = Fixed Point   ");
  EXPECT_EQ(texts.console->At(22, col).fg, 0);
  EXPECT_EQ(texts.console->At(22, col).bg, 14);
  EXPECT_EQ(texts.console->At(20, col + 19).bg, 14);
  EXPECT_EQ(texts.console->At(25, col).bg, 14);
}

// ---------------------------------------------------------------- hide/show

struct HideShow {
  Screen s;
  explicit HideShow(int bodies = 16) : s(bodies) {}
  void Run(const std::string& keys) {
    s.Keys(keys);
    // The list starts at row 4 in the menu's column, and the 3 is the number of rows kept free
    // below the bodies.
    HideShowBodies(*s.console, s.bodies, s.options, 4, kMenuColumn, 3);
  }
};

TEST(HideShowList, KeysOfTheBodies) {
  // From body 10 on, the key is the character with code 55 + index: 10 gives 65, A, and 34 gives
  // 89, Y. Index 35 would give Z, which is taken by All Bodies, so it gets ! instead. Index 200
  // reaches 255, the last code, and beyond it a body has no key.
  EXPECT_EQ(HideShowKey(0), "0");
  EXPECT_EQ(HideShowKey(9), "9");
  EXPECT_EQ(HideShowKey(10), "A");
  EXPECT_EQ(HideShowKey(34), "Y");
  EXPECT_EQ(HideShowKey(35), "!");
  EXPECT_EQ(HideShowKey(36), "[");
  EXPECT_EQ(HideShowKey(200), std::string(1, static_cast<char>(255)));
  EXPECT_EQ(HideShowKey(201), "");
}

TEST(HideShowList, KeysToggleAndEscRecordsHiding) {
  HideShow h;
  h.Run("4a4B{Esc}");  // Mars twice, the Moon (A = body 10, lower case too), Ceres (B)
  EXPECT_TRUE(h.s.options.Shown(4));
  EXPECT_FALSE(h.s.options.Shown(10));
  EXPECT_FALSE(h.s.options.Shown(11));
  EXPECT_TRUE(h.s.options.Shown(12));
  EXPECT_TRUE(h.s.options.hidePlanets);
  // The area is blanked.
  for (int r = 4; r <= kRows; ++r) EXPECT_EQ(h.s.Row(r).substr(kMenuColumn - 1, 24), std::string(24, ' '));

  HideShow none;
  // The switch starts out wrong on purpose. Body 3 is toggled twice, so nothing is hidden on
  // leaving, and Esc must work out hidePlanets afresh from the list.
  none.s.options.hidePlanets = true;
  none.Run("33{Esc}");
  EXPECT_FALSE(none.s.options.hidePlanets);
}

TEST(HideShowList, AllHiddenThenZTwiceShowsAll) {
  HideShow h;
  for (int k = 0; k <= 16; ++k) h.s.options.bodyShown[k] = kOff;
  // Z has a state of its own that starts at Show: the first press hides all and the second shows
  // all. If it flipped each body, or took its start from the hidden list, two presses would leave
  // everything hidden.
  h.Run("ZZ{Esc}");
  for (int k = 0; k <= 16; ++k) EXPECT_TRUE(h.s.options.Shown(k)) << k;
  EXPECT_FALSE(h.s.options.hidePlanets);

  HideShow once;
  once.Run("Z{Esc}");
  for (int k = 0; k <= 16; ++k) EXPECT_FALSE(once.s.options.Shown(k)) << k;
  EXPECT_TRUE(once.s.options.hidePlanets);
}

TEST(HideShowList, LayoutAndClicks) {
  HideShow h;
  h.s.options.bodyShown[2] = kOff;
  h.s.Keys("");
  // The exception leaves the list on the console, since it is blanked only on a normal exit
  // through Esc.
  EXPECT_THROW(HideShowBodies(*h.s.console, h.s.bodies, h.s.options, 4, kMenuColumn, 3),
               platform::ScriptExhausted);
  const auto text = [&](int row) { return h.s.Row(row).substr(kMenuColumn - 1, 24); };
  EXPECT_EQ(text(4), "Key   Planet   Status   ");
  EXPECT_EQ(text(5), " 0    Sun       Show    ");
  EXPECT_EQ(text(7), " 2    Venus     Hide    ");
  EXPECT_EQ(text(15), " A    Moon      Show    ");
  EXPECT_EQ(text(21), " G    Eros      Show    ");
  // Bodies 0 to 16 fill rows 5 to 21, so the Z row follows on 22 and Esc on 24.
  EXPECT_EQ(text(22), " Z  All Bodies  Show    ");
  EXPECT_EQ(text(24), "Esc   Done              ");
  EXPECT_EQ(h.s.console->At(5, kMenuColumn).fg, 10);
  EXPECT_EQ(h.s.console->At(7, kMenuColumn).fg, 12);
  EXPECT_EQ(h.s.console->At(4, kMenuColumn).fg, 15);

  // Clicks: Venus row, the Z row, then the Esc row.
  HideShow c;
  // The click at column 74 lies just outside the list and must be ignored. If it counted, it would
  // toggle Mercury a second time and body 1 would be shown again.
  c.Run("{Click 7,80}{Click 6,75}{Click 6,74}{Click 24,76}");
  EXPECT_FALSE(c.s.options.Shown(2));
  EXPECT_FALSE(c.s.options.Shown(1));
  EXPECT_TRUE(c.s.options.hidePlanets);
  EXPECT_TRUE(c.s.console->ScriptFinished());

  HideShow z;
  z.Run("{Click 22,80}{Esc}");
  EXPECT_TRUE(z.s.options.hidePlanets);
  EXPECT_FALSE(z.s.options.Shown(16));
}

TEST(HideShowList, StopsThreeRowsAboveTheBottomAndBody35IsBang) {
  HideShow h(40);
  h.s.Keys("");
  // The size is changed after Keys because Keys creates a console of 35 rows. This is also why the
  // list is called directly here: HideShow::Run would put the standard size back.
  h.s.console->Resize(kWidth, 45);
  EXPECT_THROW(HideShowBodies(*h.s.console, h.s.bodies, h.s.options, 4, kMenuColumn, 3),
               platform::ScriptExhausted);
  // Bodies from row 5 to row 42 (45 - 3): bodies 0..37.
  EXPECT_EQ(h.s.Row(40).substr(kMenuColumn - 1, 13), " !    Minor35");
  EXPECT_EQ(h.s.Row(42).substr(kMenuColumn - 1, 13), " \\    Minor37");
  EXPECT_EQ(h.s.Row(43).substr(kMenuColumn - 1, 16), " Z  All Bodies  ");
  EXPECT_EQ(h.s.Row(45).substr(kMenuColumn - 1, 9), "Esc   Don");

  // "!" toggles body 35 and Z still means all bodies.
  HideShow bang(40);
  bang.s.Keys("!{Esc}");
  bang.s.console->Resize(kWidth, 45);
  HideShowBodies(*bang.s.console, bang.s.bodies, bang.s.options, 4, kMenuColumn, 3);
  // Were ! treated as All Bodies, body 34 would be hidden too, so the pair of checks separates the
  // two keys.
  EXPECT_FALSE(bang.s.options.Shown(35));
  EXPECT_TRUE(bang.s.options.Shown(34));
  EXPECT_TRUE(bang.s.options.hidePlanets);
}

TEST(HideShowList, GrowsAnEmptyShownList) {
  HideShow h;
  h.s.options.bodyShown.clear();
  h.Run("5{Esc}");
  // The list must grow before slot 5 is written. It gets at least 18 entries, for bodies 0 to 16
  // and the fixed point at 17, and the added slots start as shown, so body 6 stays visible.
  ASSERT_GE(h.s.options.bodyShown.size(), 18u);
  EXPECT_FALSE(h.s.options.Shown(5));
  EXPECT_TRUE(h.s.options.Shown(6));
}

}  // namespace
