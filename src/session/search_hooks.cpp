#include "session/search_hooks.h"

#include "session/session.h"

namespace travo::session {

std::string SetUpSearchRequest(Session&, reduce::EphemerisResult&, bool extremes) {
  return extremes ? "Not available yet: I  Extremes and zeros"
                  : "Not available yet: Y  Close approaches";
}

void DrawSearchBanner(Session&) {}

void AddSearchHooks(Session&, engine::RunHooks&) {}

void FinishSearchJump(Session&) {}

}  // namespace travo::session
