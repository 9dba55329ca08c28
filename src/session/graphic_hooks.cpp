#include "session/graphic_hooks.h"

#include "session/session.h"

namespace travo::session {

std::string OpenGraphicView(Session&, reduce::EphemerisResult&) {
  return "Not available yet: W  Graphic view";
}

reduce::EphemerisResult ShowGraphicView(Session& session, const std::string&) {
  // Never active until the view exists: back to the text screen.
  session.state.graphicsMode = kOff;
  return {};
}

}  // namespace travo::session
