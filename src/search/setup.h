// Setting up an event search from the ephemeris screen: the close-approach
// and conjunction dialog (key Y), the extremes dialog (key I), the body
// prompt, the custom direction and the check before report files are
// overwritten. Each dialog runs on the console over pure parsers, so the
// parsing, limits and defaults can be tested on their own.
//
// No input is rejected with a message: numbers are clamped to the ranges
// shown, text that is not a number counts as 0 (which cancels a limit
// prompt), and unknown names leave every body selected.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "catalog/stars.h"
#include "platform/console.h"
#include "search/search_types.h"
#include "timescale/delta_t.h"

namespace travo::search {

// The numeric value at the start of typed text: blanks skipped, an optional
// sign, digits with an optional point and exponent (E or D); 0 when the text
// does not start with a number.
double LeadingValue(std::string_view text);

// What the dialogs need to know about the session.
struct SetupContext {
  int bodyCount = 0;                    // N
  int moonIndex = 10;                   // the Moon's body number
  const std::vector<std::string>* names = nullptr;  // 9-character body names, 0..N
  catalog::StarCatalogue* stars = nullptr;          // catalogue numbers; slot 0 = custom direction
  bool ecliptic = false;                // ecliptic toggle: the custom direction's frame
  bool topocentric = false;             // asks for the geographic window
  // An angular or star search needs UT: SetUpSearch switches Delta-T from
  // off to automatic and marks it as switched on automatically.
  timescale::DeltaTSettings* deltaT = nullptr;
  bool* deltaTAutomatic = nullptr;
};

enum class BodyPromptForm { Spatial, Angular };

// The body prompt's answer (trimmed and upper-cased here): number, name,
// "a/b", "a-b", "-n", "/C", star "/number". Fills selectedBody, secondBody,
// rangeLow, rangeHigh, rangeActive, longitudeMode, originBody, oneStar and
// starIndex.
// Returns "" or why the entry is refused ("No body named EROS": a name, or
// either side of "/", that no body has; "No body number 99999" in an angular
// search, where a number beyond N would have meant every body).
std::string ParseBodyEntry(std::string_view entry, BodyPromptForm form, const SetupContext& context,
                    SearchSettings& settings);

// The body of the extremes prompt: -1 (all), a number 0..N, or a name.
// Returns "" or why it is refused ("No body named Zzz", "No body number 99999").
std::string ParseExtremesBody(std::string_view entry, const SetupContext& context, int32_t& body);

// The first body 1..N whose upper-cased name contains the text; -1 when none
// (or when the text is empty).
int FindBodyByName(std::string_view text, const SetupContext& context);

// Upper bound of the distance limit (thousands of km) for the body choice.
int32_t DistanceBound(const SearchSettings& settings, int bodyCount);
// Whether "/A = Farthest dist." is offered.
bool FarthestOffered(const SearchSettings& settings, int bodyCount);
// The distance prompt's answer: |value| rounded, at most the bound; "/A"
// (when offered) gives the farthest-distance search. A value beyond the
// bound is noted in settings.limitNote.
void ParseDistanceEntry(std::string_view entry, int bodyCount, SearchSettings& settings);

// Upper bound of the angle limit in degrees.
double AngleBound(const SearchSettings& settings, int bodyCount);
// The angle prompt's answer for the dialog key (A, M, E, *, X or C).
// Returns "" or why the entry is refused (/O, /Q or /E where they do not
// apply: every body, or the stars). A value beyond the bound is taken as the
// bound and noted in settings.limitNote.
std::string ParseAngleEntry(std::string_view entry, char key, int bodyCount, SearchSettings& settings);

// The geographic window: empty gives 15, other values clamped to 5..45.
double ParseGeoWindow(std::string_view entry);

// The custom direction from longitude (or right ascension) and latitude (or
// declination) in degrees: (cos l cos b, sin l cos b, sin b). Stored in slot 0
// of the star direction arrays.
void StoreCustomDirection(double longitudeDeg, double latitudeDeg, catalog::StarCatalogue& stars);

// ---------------------------------------------------------------- screens

// Key Y: the close-approach and conjunction dialog in the right-hand panel.
// Esc, or a limit of 0, leaves every limit at 0.
void CloseApproachDialog(platform::Console& console, const SetupContext& context,
                         SearchSettings& settings);

// Key I: the extremes, zeros and stationary points dialog.
void ExtremesDialog(platform::Console& console, const SetupContext& context,
                    SearchSettings& settings);

// Asks for the custom direction at the given row and stores it in slot 0.
void CustomDirectionInput(platform::Console& console, int row, const SetupContext& context);

// The names (and patterns) of the files in the working directory the search
// of the settings will empty, replace or delete.
std::vector<std::string> FilesToOverwrite(const SearchSettings& settings, const SetupContext& context);
// True (abort) when any of the named files (patterns allowed) exists in
// workDir and the user answers N; false (go on) when there are none or on Y.
bool OverwriteCheck(platform::Console& console, const std::string& workDir,
                    const std::vector<std::string>& names);

// The calling order of the ephemeris screen for key Y or I: clear the limits,
// run the dialog, and when a search is left configured run the overwrite
// check; on abort every limit is cleared again. True when a search is armed
// for the next run (an angular or star search then has Delta-T on).
bool SetUpSearch(platform::Console& console, char key, const SetupContext& context,
                 SearchSettings& settings, const std::string& workDir = "");

}  // namespace travo::search
