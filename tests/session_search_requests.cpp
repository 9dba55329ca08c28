// The searches as a screen's command leaves them: key J switches every
// search off before its jump; the set-up keys and the other commands leave
// the configured search alone.
#include <gtest/gtest.h>

#include "reduce/ephemeris_screen.h"
#include "session/search_hooks.h"
#include "session/session.h"

namespace {

using travo::kOff;
using travo::kOn;
using travo::reduce::EphemerisCommand;
using travo::reduce::EphemerisResult;
using travo::session::Session;

// A session with every kind of search configured and its jump still to come.
void ConfigureSearches(Session& session) {
  auto& s = session.search.settings;
  s.distanceLimit = 500;
  s.angleLimit = 1000;
  s.starAngleLimit = 4000;
  s.extremaOn = true;
  session.search.justConfigured = true;
}

bool AnySearch(const Session& session) {
  return travo::search::AnySearchOn(session.search.settings) || travo::session::SearchJustConfigured(session);
}

TEST(SearchRequests, JumpSwitchesTheSearchesOff) {
  Session session;
  ConfigureSearches(session);
  // The text screen's J, through the jump request it builds.
  EphemerisResult r;
  travo::reduce::RequestJump(r, session.run.ephemeris);
  ASSERT_TRUE(r.clearSearches);
  travo::session::ApplySearchRequests(session, r);
  EXPECT_FALSE(AnySearch(session));
  EXPECT_EQ(session.search.settings.distanceLimit, 0);
  EXPECT_EQ(session.search.settings.angleLimit, 0);
  EXPECT_EQ(session.search.settings.starAngleLimit, 0);
  EXPECT_FALSE(session.search.settings.extremaOn);

  // The graphic view's J hands back a jump command without the flag.
  ConfigureSearches(session);
  EphemerisResult g;
  g.command = EphemerisCommand::Jump;
  g.jumpRequest = true;
  travo::session::ApplySearchRequests(session, g);
  EXPECT_FALSE(AnySearch(session));
}

TEST(SearchRequests, OtherCommandsKeepTheConfiguredSearch) {
  // Y and I come back as their own commands (the set-up and its jump follow),
  // the others do not touch the searches.
  for (EphemerisCommand c : {EphemerisCommand::CloseApproaches, EphemerisCommand::MinMaxZero,
                             EphemerisCommand::Advance, EphemerisCommand::Redisplay}) {
    Session session;
    ConfigureSearches(session);
    EphemerisResult r;
    r.command = c;
    travo::session::ApplySearchRequests(session, r);
    EXPECT_EQ(session.search.settings.distanceLimit, 500) << static_cast<int>(c);
    EXPECT_EQ(session.search.settings.starAngleLimit, 4000) << static_cast<int>(c);
    EXPECT_TRUE(session.search.settings.extremaOn) << static_cast<int>(c);
    EXPECT_TRUE(travo::session::SearchJustConfigured(session)) << static_cast<int>(c);
  }
}

}  // namespace
