// The line parsers of the session's dialogs: the date, the output step, the
// scale factor, the reference year, typed numbers in general, the command
// tail, the star magnitude prompt and the asteroid prompt. Each line of the
// input is one answer given to every parser.
#include <cstdint>
#include <string>
#include <string_view>

#include "catalog/asteroids.h"
#include "catalog/stars.h"
#include "fuzz_input.h"
#include "session/command_line.h"
#include "session/dialogs.h"
#include "session/text_value.h"

using namespace travo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  while (true) {
    const size_t end = all.find('\n');
    const std::string line(all.substr(0, end));
    fuzz::Guard([&] {
      const session::DateEntry d = session::ParseDateEntry(line, "2024.0315", 0.25);
      session::EntryJD2000(d);
    });
    fuzz::Guard([&] { session::ParseTabStep(line); });
    fuzz::Guard([&] { session::ParseScaleFactor(line); });
    fuzz::Guard([&] { session::ParseReferenceYear(line); });
    fuzz::Guard([&] { session::ToDouble(session::TextValue(line), __LINE__); });
    fuzz::Guard([&] {
      const std::string tail = session::UpperCase(session::TrimBlanks(line));
      session::StepHalvingsFromTail(tail);
      session::BodyCapacityFromTail(tail);
    });
    fuzz::Guard([&] { catalog::ParseMagnitudeEntry(line, 360); });
    fuzz::Guard([&] {
      const catalog::AsteroidEntry e = catalog::ParseAsteroidEntry(line);
      catalog::CloneFactor(e.cloneMode);
    });
    if (end == std::string_view::npos) break;
    all.remove_prefix(end + 1);
  }
  return 0;
}
