// The line parsers of the search dialogs: the body prompt (both forms), the
// distance and angle limits for every dialog key, and the geographic window.
// Each line of the input is one answer given to every parser.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/stars.h"
#include "fuzz_input.h"
#include "search/setup.h"

using namespace travo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Static, like the stars below, so that the tables are built once and the pointers in the
  // context stay valid. Index 0 is the Sun, so bodyCount becomes 13 for 14 names.
  static const std::vector<std::string> names = {
      "SUN      ", "MERCURY  ", "VENUS    ", "EARTH    ", "MARS     ", "JUPITER  ", "SATURN   ",
      "URANUS   ", "NEPTUNE  ", "PLUTO    ", "MOON     ", "CERES    ", "PALLAS   ", "VESTA    "};
  static catalog::StarCatalogue stars = [] {
    catalog::StarCatalogue c;
    c.count = 3;
    c.slots = 4;
    for (auto* v : {&c.xi, &c.yi, &c.zi, &c.ordinal, &c.catalogueNumber, &c.motion1, &c.motion2,
                    &c.motion3, &c.magnitudeCode, &c.errorCode, &c.starCode})
      v->assign(5, 0);
    for (auto* v : {&c.x, &c.y, &c.z}) v->assign(5, 0.0);
    // Stars start at index 1; the third has a negative number, so that sign is covered too.
    c.catalogueNumber = {0, 48915, 124897, -31, 0};
    return c;
  }();
  search::SetupContext context;
  context.bodyCount = static_cast<int>(names.size()) - 1;
  context.names = &names;
  context.stars = &stars;

  std::string_view all(reinterpret_cast<const char*>(data), size);
  while (true) {
    const size_t end = all.find('\n');
    // Without a line feed the rest of the input is taken, so the last line is parsed before the
    // loop ends, and an empty input still gives one empty answer.
    const std::string_view line = all.substr(0, end);
    for (auto form : {search::BodyPromptForm::Spatial, search::BodyPromptForm::Angular}) {
      // One guard spans the chain: if the body entry raises a RunError, the distance and angle
      // parsers are skipped for this form.
      fuzz::Guard([&] {
        search::SearchSettings settings;
        search::ParseBodyEntry(line, form, context, settings);
        search::ParseDistanceEntry(line, context.bodyCount, settings);
        for (char key : {'A', 'M', 'E', '*', 'X', 'C'}) {
          // Each key starts from the settings left by the body and distance entries, not from
          // those of the previous key.
          search::SearchSettings angular = settings;
          search::ParseAngleEntry(line, key, context.bodyCount, angular);
        }
      });
    }
    fuzz::Guard([&] { search::ParseGeoWindow(line); });
    fuzz::Guard([&] { search::FindBodyByName(line, context); });
    if (end == std::string_view::npos) break;
    all.remove_prefix(end + 1);
  }
  return 0;
}
