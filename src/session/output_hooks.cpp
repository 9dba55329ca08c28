#include "session/output_hooks.h"

#include "session/session.h"

namespace travo::session {

std::string OpenElementsScreen(Session&, reduce::EphemerisResult&) {
  return "Not available yet: X  Osculating elements";
}

reduce::EphemerisResult ShowElementsScreen(Session& session, const std::string&) {
  session.state.elementsMode = kOff;
  return {};
}

std::string SetUpFileOutput(Session&, reduce::EphemerisResult&) {
  return "Not available yet: F  File output";
}

bool FileOutputPending(const Session&) { return false; }

void RunFileOutput(Session&) {}

}  // namespace travo::session
