// The ephemeris-screen switches at program start and at each main-menu pass.
#include <gtest/gtest.h>

#include "reduce/ephemeris_options.h"

namespace {

using travo::kOff;
using travo::kOn;
using travo::reduce::EphemerisOptions;

// The two flags set before the reset must come back off, which shows that the reset writes them
// and doesn't lean on the default member values.
TEST(EphemerisOptions, ProgramStartValues) {
  EphemerisOptions o;
  o.topocentric = kOn;
  o.ecliptic = kOn;
  travo::reduce::ResetEphemerisOptions(o, 20);
  struct Case {
    const char* name;
    travo::Flag value, expected;
  };
  // The table copies the flags as it is built, so it has to come after the reset call.
  const Case cases[] = {
      {"orthogonal", o.orthogonal, kOff},   {"showVelocity", o.showVelocity, kOff},
      {"geocentric", o.geocentric, kOn},    {"topocentric", o.topocentric, kOff},
      {"planetocentric", o.planetocentric, kOff}, {"ecliptic", o.ecliptic, kOff},
      {"horizontal", o.horizontal, kOff},   {"riseSetRefraction", o.riseSetRefraction, kOn},
      {"riseSetLimb", o.riseSetLimb, kOn},  {"precession", o.precession, kOn},
      {"nutation", o.nutation, kOn},        {"aberration", o.aberration, kOn},
      {"lightTime", o.lightTime, kOn},      {"decimalUnits", o.decimalUnits, kOff},
      {"distanceInGm", o.distanceInGm, kOff}, {"hidePlanets", o.hidePlanets, kOff},
      {"fileOutput", o.fileOutput, kOff},   {"backStep", o.backStep, kOff}};
  for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
  EXPECT_EQ(o.refEquinoxYear, 0);
  // A capacity of 20 gives slots 0 to 20, which is 21, plus one more, hence 22.
  ASSERT_EQ(o.bodyShown.size(), 22u);  // slots 0..capacity and the pseudo-body
  for (travo::Flag s : o.bodyShown) EXPECT_EQ(s, kOn);
}

// Apart from the three flags meant to survive, each field checked below starts at the opposite of
// its menu value, so a field the menu reset skipped would fail.
TEST(EphemerisOptions, MenuPassKeepsTopocentricVelocityAndBackStep) {
  EphemerisOptions o;
  travo::reduce::ResetEphemerisOptions(o, 5);
  o.topocentric = o.showVelocity = o.backStep = kOn;
  o.horizontal = o.ecliptic = o.orthogonal = o.decimalUnits = kOn;
  o.geocentric = o.precession = o.nutation = o.aberration = o.lightTime = kOff;
  o.refEquinoxYear = 1950;
  // Fifty Julian years before 2000: 50 * 365.25 = 18262.5 days, negative because 1950 is earlier.
  o.refEquinoxJD = -18262.5;
  o.bodyShown[2] = kOff;
  o.hidePlanets = kOn;
  travo::reduce::ResetEphemerisOptionsForMenu(o);
  EXPECT_EQ(o.topocentric, kOn);
  EXPECT_EQ(o.showVelocity, kOn);
  EXPECT_EQ(o.backStep, kOn);
  EXPECT_EQ(o.horizontal, kOff);
  EXPECT_EQ(o.ecliptic, kOff);
  EXPECT_EQ(o.orthogonal, kOff);
  EXPECT_EQ(o.decimalUnits, kOff);
  EXPECT_EQ(o.geocentric, kOn);
  // The four flags share one check, so a failure here doesn't tell which of them stayed off.
  EXPECT_EQ(o.precession & o.nutation & o.aberration & o.lightTime, kOn);
  EXPECT_EQ(o.refEquinoxYear, 0);
  EXPECT_EQ(o.refEquinoxJD, 0);
  EXPECT_TRUE(o.Shown(2));
  EXPECT_EQ(o.hidePlanets, kOff);
}

// A missing entry counts as shown, so callers may ask about a body before the list exists or past
// its end.
TEST(EphemerisOptions, BodiesBeyondTheListAreShown) {
  EphemerisOptions o;
  EXPECT_TRUE(o.Shown(7));  // no list yet
  travo::reduce::ResetEphemerisOptions(o, 3);
  o.bodyShown[1] = kOff;
  EXPECT_FALSE(o.Shown(1));
  EXPECT_TRUE(o.Shown(50));
}

}  // namespace
