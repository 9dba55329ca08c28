// The ephemeris-screen switches at program start and at each main-menu pass.
#include <gtest/gtest.h>

#include "reduce/ephemeris_options.h"

namespace {

using travo::kOff;
using travo::kOn;
using travo::reduce::EphemerisOptions;

// Two options that start as false are set to true first, so the false values expected for them in
// the table can come only from the reset and not from how the struct was constructed.
TEST(EphemerisOptions, ProgramStartValues) {
  EphemerisOptions o;
  o.topocentric = true;
  o.ecliptic = true;
  travo::reduce::ResetEphemerisOptions(o, 20);
  struct Case {
    const char* name;
    bool value, expected;
  };
  const Case cases[] = {
      {"orthogonal", o.orthogonal, false},   {"showVelocity", o.showVelocity, false},
      {"geocentric", o.geocentric, true},    {"topocentric", o.topocentric, false},
      {"planetocentric", o.planetocentric, false}, {"ecliptic", o.ecliptic, false},
      {"horizontal", o.horizontal, false},   {"riseSetRefraction", o.riseSetRefraction, true},
      {"riseSetLimb", o.riseSetLimb, true},  {"precession", o.precession, true},
      {"nutation", o.nutation, true},        {"aberration", o.aberration, true},
      {"lightTime", o.lightTime, true},      {"decimalUnits", o.decimalUnits, false},
      {"distanceInGm", o.distanceInGm, false}, {"hidePlanets", o.hidePlanets, false},
      {"fileOutput", o.fileOutput, false},   {"backStep", o.backStep, false}};
  // The name is streamed into the failure text because a bare true/false mismatch would not say
  // which option is wrong.
  for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
  EXPECT_EQ(o.refEquinoxYear, 0);
  // With capacity 20, slots 0 to 20 make 21 entries and the pseudo-body makes 22.
  ASSERT_EQ(o.bodyShown.size(), 22u);  // slots 0..capacity and the pseudo-body
  for (travo::Flag s : o.bodyShown) EXPECT_EQ(s, kOn);
}

TEST(EphemerisOptions, MenuPassKeepsTopocentricVelocityAndBackStep) {
  EphemerisOptions o;
  travo::reduce::ResetEphemerisOptions(o, 5);
  o.topocentric = o.showVelocity = o.backStep = true;
  o.horizontal = o.ecliptic = o.orthogonal = o.decimalUnits = true;
  o.geocentric = o.precession = o.nutation = o.aberration = o.lightTime = false;
  o.refEquinoxYear = 1950;
  o.refEquinoxJD = -18262.5;
  // Hiding one body here lets the Shown(2) check below prove that a menu pass also restores the
  // list of shown bodies, not just the single switches.
  o.bodyShown[2] = kOff;
  o.hidePlanets = true;
  travo::reduce::ResetEphemerisOptionsForMenu(o);
  EXPECT_TRUE(o.topocentric);
  EXPECT_TRUE(o.showVelocity);
  EXPECT_TRUE(o.backStep);
  EXPECT_FALSE(o.horizontal);
  EXPECT_FALSE(o.ecliptic);
  EXPECT_FALSE(o.orthogonal);
  EXPECT_FALSE(o.decimalUnits);
  EXPECT_TRUE(o.geocentric);
  EXPECT_TRUE(o.precession && o.nutation && o.aberration && o.lightTime);
  EXPECT_EQ(o.refEquinoxYear, 0);
  EXPECT_EQ(o.refEquinoxJD, 0);
  EXPECT_TRUE(o.Shown(2));
  EXPECT_FALSE(o.hidePlanets);
}

TEST(EphemerisOptions, BodiesBeyondTheListAreShown) {
  EphemerisOptions o;
  EXPECT_TRUE(o.Shown(7));  // no list yet
  // By the capacity + 2 rule, capacity 3 gives five slots, 0 to 4. Index 50 is therefore past the
  // end and must still read as shown, while the switched-off slot 1 reads as hidden.
  travo::reduce::ResetEphemerisOptions(o, 3);
  o.bodyShown[1] = kOff;
  EXPECT_FALSE(o.Shown(1));
  EXPECT_TRUE(o.Shown(50));
}

}  // namespace
