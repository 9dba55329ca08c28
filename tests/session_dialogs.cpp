// The date, output-step, scale-factor and reference-year dialogs: the pure
// parsers as tables of cases, and the dialogs themselves on a headless
// console driven by a key script.
#include <gtest/gtest.h>

#include <cmath>

#include "scripted_console.h"
#include "core/errors.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/key_script.h"
#include "session/dialogs.h"
#include "timescale/calendar.h"

namespace travo::session {
using scripted::ScriptedConsole;

namespace {

using platform::Console;

// Gives the number of the RunError that f throws, or 0 if f returns normally. Other exception
// types are not caught here and reach the test framework.
int ErrorNumberOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RunError& e) {
    return e.number();
  }
  return 0;
}

// ---------------------------------------------------------------- date

TEST(ParseDateEntryTest, Forms) {
  const struct {
    const char* entry;
    int year, month;
    double day;
    bool julian, atRecord;
  } cases[] = {
      {"2000.0101", 2000, 1, 1.0, false, false},
      {"2011.123118", 2011, 12, 31.18, false, false},
      {"-500.0315", -500, 3, 15.0, false, false},
      {"2000,1", 2000, 1, 1.0, false, false},
      {"2000,0,0", 2000, 1, 0.0, false, false},  // day 0 is passed on; the calendar takes it as 1
      {"1999,12,31.75", 1999, 12, 31.75, false, false},
      {"1999.6,2.5,3", 2000, 3, 3.0, false, false},  // year and month are rounded
      {"J2451545", 2000, 1, 1.5, true, false},
      {"j2451545", 2000, 1, 1.5, true, false},
      {"J0", -4712, 1, 1.5, true, false},  // JD 0, typed
      // ISO 8601 dates and times (the time a fraction of the day), "/" for "-".
      {"2024-03-15", 2024, 3, 15.0, false, false},
      {"2024-03-15T12:30", 2024, 3, 15.0 + 12.5 / 24, false, false},
      {"2024-03-15 12:30:05", 2024, 3, 15.0 + (12 * 3600 + 30 * 60 + 5) / 86400.0, false, false},
      {"2024-03-15t06:00:00.5Z", 2024, 3, 15.25 + 0.5 / 86400, false, false},
      {"2024-03-15T06", 2024, 3, 15.25, false, false},
      {"2024/03/15", 2024, 3, 15.0, false, false},
      {"2024/3/5", 2024, 3, 5.0, false, false},
      {"2024-03", 2024, 3, 1.0, false, false},
      {"-0584-05-28", -584, 5, 28.0, false, false},  // 585 BC, astronomical year -584
      {"+2000-01-01T12:00", 2000, 1, 1.5, false, false},
      {"2024-02-29", 2024, 2, 29.0, false, false},
      {"1500-02-29", 1500, 2, 29.0, false, false},  // a Julian-calendar leap year
      {"0-02-29", 0, 2, 29.0, false, false},
      {"2024-03-15T24:00", 2024, 3, 16.0, false, false},
      {"2024-03-15/L", 2024, 3, 15.0, false, true},
      // The existing forms keep their meaning: the digits after MMDD are a day fraction.
      {"2024.03151230", 2024, 3, 15.123, false, false},
      {"2010.0704/L", 2010, 7, 4.0, false, true},
      {"2010.0704/l", 2010, 7, 4.0, false, true},
      {"J2451545.25/L", 2000, 1, 1.75, true, true},
      {"  1987.0410  ", 1987, 4, 10.0, false, false},
      {"2000", 2000, 1, 1.0, false, false},      // month 0 and day 0 become 1
      {"2000.13", 2000, 13, 1.0, false, false},  // no range check on the month here
  };
  for (const auto& c : cases) {
    const DateEntry e = ParseDateEntry(c.entry, "1900.0101", 0);
    EXPECT_EQ(e.year, c.year) << c.entry;
    EXPECT_EQ(e.month, c.month) << c.entry;
    EXPECT_NEAR(e.day, c.day, 1e-9) << c.entry;
    EXPECT_EQ(e.julianDayEntered, c.julian) << c.entry;
    EXPECT_EQ(e.startAtRecord, c.atRecord) << c.entry;
    EXPECT_FALSE(e.now) << c.entry;
  }
}

// Text that is no date is refused (the dialog reports it and asks again)
// instead of being read as year 0.
TEST(ParseDateEntryTest, TextThatIsNoDateIsRefused) {
  for (const char* text : {"abc", "nan", "inf", "-nan", "2024x", "2024,abc", "2024,3,x", "1e",
                           ".", "+", "2024..03", "0x1p99", "J", "Jnan", "Jabc", "J/L", "J+",
                           "2024-13-01", "2024-00-10", "2024-02-30", "2023-02-29", "1900-02-29",
                           "2024-04-31", "2024-03-15T25:00", "2024-03-15T12:60",
                           "2024-03-15T12:30:60", "2024-03-15T24:01", "2024-03-15T", "2024-03-15T1:5",
                           "2024-03-15x", "2024-03/15", "2024-", "2024-03-15T12:30+01:00",
                           "2024-03-15 12:30 UT"}) {
    try {
      ParseDateEntry(text, "1900.0101", 0);
      ADD_FAILURE() << text << " was taken as a date";
    } catch (const travo::RunError& e) {
      EXPECT_EQ(e.number(), travo::kErrTypeMismatch) << text;
    }
  }
  EXPECT_EQ(ParseDateEntry("1e3", "1900.0101", 0).year, 1000);
  // Each refusal says what was wrong and what to type.
  const struct {
    const char* text;
    const char* reason;
  } reasons[] = {
      {"abc", "Not a date: 'abc'. Use 2024.0315, 2024,3,15, 2024-03-15 or J2460385.0"},
      {"Jnan", "Not a Julian Day: 'Jnan'. Type J and the day, as J2460385.0"},
      {"2024-13-01", "No month 13 in '2024-13-01': months are 1 to 12"},
      {"2023-02-29", "No day 29 in '2023-02-29': that month has 28 days"},
      {"2024-03-15T25:00", "No time '25:00': hours 0-23, minutes and seconds 0-59"},
      {"a very long entry text", "Not a date: 'a very long~'. Use 2024.0315, 2024,3,15, 2024-03-15 or J2460385.0"},
  };
  for (const auto& r : reasons) {
    try {
      ParseDateEntry(r.text, "1900.0101", 0);
      ADD_FAILURE() << r.text;
    } catch (const travo::RunError& e) {
      EXPECT_EQ(travo::PlainReason(e), r.reason);
    }
  }
  EXPECT_EQ(ParseDateEntry(" -2024.0315 ", "1900.0101", 0).year, -2024);
}

// Output steps that are no number, or so long that a run would not end (or
// leave nothing finite of the state), are refused.
TEST(ParseTabStepTest, RefusesStepsThatAreNoNumberOrTooLong) {
  struct Case {
    const char* text;
    int error;
  } cases[] = {{"1e300", travo::kErrOverflow}, {"99999999", travo::kErrOverflow},
               {"-3652501", travo::kErrOverflow}, {"abc", travo::kErrTypeMismatch},
               {"nan", travo::kErrTypeMismatch}, {"x1.5", travo::kErrTypeMismatch}};
  for (const Case& c : cases) {
    try {
      ParseTabStep(c.text);
      ADD_FAILURE() << c.text << " was taken as a step";
    } catch (const travo::RunError& e) {
      EXPECT_EQ(e.number(), c.error) << c.text;
    }
  }
  // The limit is inclusive and applies to the size of the step in either direction: 3652500 days,
  // which is 10000 years of 365.25 days, passes, while -3652501 above is refused.
  EXPECT_DOUBLE_EQ(ParseTabStep("3652500"), 3652500);
  // The sign covers the whole entry: one day and 12 hours, both negative.
  EXPECT_DOUBLE_EQ(ParseTabStep("-1.12"), -1.5);
  EXPECT_DOUBLE_EQ(ParseTabStep(""), 0);
}

TEST(ParseDateEntryTest, EmptyEntryIsNow) {
  const DateEntry e = ParseDateEntry("", "2026.1222", 0.25);
  EXPECT_TRUE(e.now);
  EXPECT_EQ(e.year, 2026);
  EXPECT_EQ(e.month, 12);
  EXPECT_NEAR(e.day, 22.25, 1e-12);
  // Just after local midnight east of Greenwich the UT day is the day before.
  const DateEntry early = ParseDateEntry("/L", "2026.0301", -0.0625);
  EXPECT_TRUE(early.startAtRecord);
  EXPECT_NEAR(early.day, 0.9375, 1e-12);
  EXPECT_DOUBLE_EQ(EntryJD2000(early), timescale::JulianFromCalendar(2026, 2, 28.9375));
}

TEST(ParseDateEntryTest, NowTextAndOffset) {
  // Half past midnight in a zone two hours ahead of UT. The offset is about 0.0209 - 0.0833 =
  // -0.0624 day, negative because the UT date is still the day before.
  const platform::LocalTime local{2026, 3, 5, 0, 30, 10.7};
  EXPECT_EQ(NowEntryText(local), "2026.0305");
  // floor(1810.7) s after midnight, zone UTC+2.
  EXPECT_DOUBLE_EQ(NowTimeOffset(local, 2.0), 1810.0 / 86400.0 - 2.0 / 24.0);
  // A year before 0 keeps its minus sign, and the month and day digits follow as usual.
  EXPECT_EQ(NowEntryText({-44, 12, 31, 0, 0, 0}), "-44.1231");
}

TEST(ParseDateEntryTest, OverflowIsAnErrorNotACrash) {
  for (const char* entry : {"1e300", "3e9,1", "2000,1e12", "2000,1,1e999", "J1e300", "J-2e11", "1e99999",
                            "99999999999-01-01"})
    EXPECT_EQ(ErrorNumberOf([&] { ParseDateEntry(entry, "2000.0101", 0); }), kErrOverflow) << entry;
}

TEST(ParseDateEntryTest, EpochOfAnEntry) {
  // Known Julian Days: 1957 October 4.81 is JD 2436116.31; 333 January 27.5 is 1842713.0.
  EXPECT_NEAR(EntryJD2000(ParseDateEntry("1957,10,4.81", "", 0)) + 2451545.0, 2436116.31, 1e-6);
  EXPECT_NEAR(EntryJD2000(ParseDateEntry("333,1,27.5", "", 0)) + 2451545.0, 1842713.0, 1e-6);
  EXPECT_DOUBLE_EQ(EntryJD2000(ParseDateEntry("J2451545", "", 0)), 0.0);
  EXPECT_DOUBLE_EQ(EntryJD2000(ParseDateEntry("2000.0101", "", 0)), -0.5);
  // The same instants in ISO 8601.
  EXPECT_NEAR(EntryJD2000(ParseDateEntry("1957-10-04T19:26:24", "", 0)) + 2451545.0, 2436116.31, 1e-6);
  EXPECT_NEAR(EntryJD2000(ParseDateEntry("0333-01-27T12:00", "", 0)) + 2451545.0, 1842713.0, 1e-6);
  // 585 BC May 28 (Julian calendar): JD 1507899.5 by Meeus's rule,
  // INT(365.25 (Y + 4716)) + INT(30.6001 (M + 1)) + D - 1524.5.
  EXPECT_NEAR(EntryJD2000(ParseDateEntry("-0584-05-28", "", 0)) + 2451545.0, 1507899.5, 1e-6);
}

TEST(AskDateTest, PromptTextsAndResult) {
  auto console = ScriptedConsole("2000,1{Enter}");
  const DateEntry e = AskDate(*console, {});
  EXPECT_EQ(e.year, 2000);
  // Offsets into the row text count from 0 and screen columns from 1, so offset 19 is column 20.
  // In the same way the typed text at offset 60 is the cell at column 61 checked below.
  EXPECT_EQ(console->RowText(9).substr(19, 37), "Input Date (YYYY,MM,DD or YYYY.MMDD) ");
  EXPECT_EQ(console->RowText(11).substr(60, 6), "2000,1");
  EXPECT_EQ(console->At(11, 61).fg, 15);
  EXPECT_EQ(console->At(11, 61).bg, 0);
  EXPECT_FALSE(console->MouseEnabled());
  // The colours left set after the dialog differ from the white on black of the typed text.
  EXPECT_EQ(console->Foreground(), 14);
  EXPECT_EQ(console->Background(), 1);
}

TEST(AskDateTest, SearchPromptIsFinalAndShiftedOnAWideConsole) {
  auto console = ScriptedConsole("J2451545{Enter}", 99);
  AskDateOptions options;
  options.consoleWidth = 99;
  options.searchConfigured = true;
  const DateEntry e = AskDate(*console, options);
  EXPECT_TRUE(e.julianDayEntered);
  // off = 9, c0 = off + 17 = 26.
  EXPECT_EQ(console->RowText(9).substr(25, 43), "Input Final Date (YYYY,MM,DD or YYYY.MMDD) ");
  EXPECT_EQ(console->RowText(10).substr(28, 16), "or Julian Day (J");
  EXPECT_EQ(console->RowText(11).substr(22, 44), "(press ENTER to get to current date & time) ");
}

TEST(AskDateTest, ClickOrSkippedPromptMeansNow) {
  auto console = ScriptedConsole("{Click 1,1}");
  EXPECT_TRUE(AskDate(*console, {}).now);
  EXPECT_TRUE(console->ScriptFinished());

  auto silent = ScriptedConsole("");
  AskDateOptions options;
  options.skipPrompt = true;
  EXPECT_TRUE(AskDate(*silent, options).now);  // nothing asked, nothing waited for
  EXPECT_EQ(silent->RowText(9), std::string(81, ' '));
}

TEST(AskDateTest, OverflowIsReportedAndTheDateAskedAgain) {
  auto console = ScriptedConsole("1e300{Enter}{Enter}2000.0101{Enter}");
  const DateEntry e = AskDate(*console, {});
  EXPECT_EQ(e.year, 2000);
  EXPECT_TRUE(console->ScriptFinished());
  EXPECT_EQ(console->RowText(23), std::string(81, ' '));  // the message is gone again
  EXPECT_EQ(console->RowText(24), std::string(81, ' '));  // and its reason
}

// ---------------------------------------------------------------- output step

TEST(ParseTabStepTest, DigitPairs) {
  // The digits after the point go in pairs for hours, minutes and seconds: 0.0130 is 1 hour 30
  // minutes, or 1.5/24 day. Digits past the sixth are decimals of the second, so 0.00000150 is 1.5
  // seconds. Text may follow the number but not precede it, as x1.5 is refused above.
  const struct {
    const char* entry;
    double days;
  } cases[] = {
      {"1", 1},
      {"-1", -1},
      {"0.0001", 1.0 / 1440},
      {"0.000001", 1.0 / 86400},
      {"0.0130", 1.5 / 24},
      {"1.000030", 1 + 30.0 / 86400},
      {"2.12", 2.5},
      {"0.235959", 23.0 / 24 + 59.0 / 1440 + 59.0 / 86400},
      {"0.00000150", 1.5 / 86400},  // seconds carry their decimals
      {"-0.0130", -1.5 / 24},
      {"", 0},
      {"10 days", 10},  // text after the number is ignored
  };
  for (const auto& c : cases) EXPECT_NEAR(ParseTabStep(c.entry), c.days, 1e-12) << c.entry;
  // Beyond the double range even where the extended type would still hold it.
  for (const char* entry : {"1e99999", "1e999", "-2e308"})
    EXPECT_EQ(ErrorNumberOf([&] { ParseTabStep(entry); }), kErrOverflow) << entry;
}

TEST(AskTabStepTest, PromptAndClick) {
  auto console = ScriptedConsole("0.0130{Enter}");
  EXPECT_NEAR(AskTabStep(*console, 81), 1.5 / 24, 1e-12);
  EXPECT_EQ(console->RowText(13).substr(23, 28), "Input Tab. Step (dd.hhmmss) ");
  EXPECT_EQ(console->RowText(14).substr(23, 35), std::string(35, ' '));  // cleared afterwards
  EXPECT_FALSE(console->CursorVisible());
  EXPECT_FALSE(console->MouseEnabled());

  // A click chooses a step of one day, while an empty text given to the parser alone yields 0.
  auto clicked = ScriptedConsole("{Click 14,60}");
  EXPECT_EQ(AskTabStep(*clicked, 81), 1.0);
}

// ---------------------------------------------------------------- scale factor

TEST(ParseScaleFactorTest, Limits) {
  // No entry here raises an error. Zero, an empty text and text that is no number give the default
  // of 1, and other values are clamped to the limits. A negative factor therefore becomes the
  // lower limit, not the default.
  const struct {
    const char* entry;
    double scale;
  } cases[] = {{"0", 1},         {"", 1},       {"abc", 1},        {"2.5", 2.5},
               {"0.0001", 0.0010000000474974513}, {"-3", 0.0010000000474974513},
               {"20000", 9999},  {"9999", 9999}, {"1e99999", 9999},
               // The limit is the single-precision 0.001, a little above 0.001 itself.
               {"0.001", 0.0010000000474974513}, {"0.0011", 0.0011}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ParseScaleFactor(c.entry), c.scale) << c.entry;
}

TEST(AskScaleFactorTest, PanelTexts) {
  // The x is typed and erased again. Had it stayed in the entry, the text would not be a number
  // and the result would be the default 1.
  auto console = ScriptedConsole("x{Backspace}0.5{Enter}", 99);
  // Sets a background that differs from the cleared panel's, so the checks below can find where
  // clearing stops: columns 70 to 91 are the 22 cleared ones, and 92 still has colour 1.
  console->SetColor(14, 1);
  EXPECT_EQ(AskScaleFactor(*console, 70, true), 0.5);
  EXPECT_EQ(console->RowText(18).substr(70, 18), "Enter Scale Factor");
  EXPECT_EQ(console->RowText(19).substr(70, 19), "(Range = .001-9999)");
  EXPECT_EQ(console->RowText(20).substr(72, 11), "Default = 1");
  EXPECT_EQ(console->RowText(21).substr(78, 3), "0.5");
  EXPECT_EQ(console->At(17, 91).bg, 0);  // 22 columns cleared for the text ephemeris
  EXPECT_EQ(console->At(17, 92).bg, 1);
  EXPECT_EQ(console->At(18, 71).fg, 14);

  auto clicked = ScriptedConsole("{Click 1,1}");
  EXPECT_EQ(AskScaleFactor(*clicked, 60), 1.0);
}

// ---------------------------------------------------------------- reference year

TEST(ParseReferenceYearTest, DecimalYears) {
  // The fraction of the year is turned into days at 365.25 per year and added to January 1.0: for
  // 1950.5 that is 182.625 days, giving January 183.625.
  const struct {
    const char* entry;
    int year;
    double jd2000;
  } cases[] = {
      {"1950", 1950, 2433282.5 - 2451545},            // 1950 January 1.0
      {"1950.5", 1950, 2433282.5 - 2451545 + 182.625},  // January 183.625
      {"2000", 2000, -0.5},
      {"-1.5", -2, timescale::JulianFromCalendar(-2, 1, -181.625)},
      {"", 0, timescale::JulianFromCalendar(0, 1, 1)},
  };
  for (const auto& c : cases) {
    const ReferenceYear r = ParseReferenceYear(c.entry);
    EXPECT_EQ(r.year, c.year) << c.entry;
    EXPECT_NEAR(r.jd2000, c.jd2000, 1e-9) << c.entry;
  }
  // A year too large for an integer is an error here, unlike the scale factor, which is clamped.
  EXPECT_EQ(ErrorNumberOf([] { ParseReferenceYear("1e12"); }), kErrOverflow);
}

TEST(AskReferenceYearTest, PanelTexts) {
  auto console = ScriptedConsole("1950.5{Enter}", 99);
  const ReferenceYear r = AskReferenceYear(*console);
  EXPECT_EQ(r.year, 1950);
  EXPECT_EQ(console->RowText(15).substr(79, 16), "Enter Ref. Year ");
  EXPECT_EQ(console->RowText(17).substr(81, 6), "1950.5");
  EXPECT_EQ(console->At(15, 80).bg, 0);
  // With W = 99 the first cleared column is 79; the prompt text begins one column further in.
  EXPECT_EQ(console->At(14, 79).bg, 0);  // cleared from column W - 20
  EXPECT_FALSE(console->CursorVisible());
}

}  // namespace
}  // namespace travo::session
