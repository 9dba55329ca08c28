/*
 * Asks for the date, output step, scale factor and reference year, and converts the typed text to
 * numbers. Each dialog draws its prompt, reads a line and passes it to a parser that touches no
 * console. In the date, step and year dialogs a RunError from the parser is shown by
 * ShowDialogError and the question is asked again; the scale factor is clamped instead and asked
 * once. StartFromDate runs the date dialog first, turns its entry into an epoch with EntryEpochTT,
 * then asks for the step.
 */
#include "session/dialogs.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/errors.h"
#include "session/screens.h"
#include "session/text_value.h"
#include "timescale/calendar.h"

namespace travo::session {

namespace {

using platform::Console;

// Largest Julian Day the calendar conversion can turn into a 32-bit year.
constexpr long double kMaxJulianDay = 1e11L;

// An integer field read from a number; beyond 32 bits it is an overflow.
int ToInt(long double v, int line) {
  // The limits lie one beyond the int range because the cast drops the fraction: 2147483647.9
  // still fits, and so does -2147483648.9.
  if (!std::isfinite(v) || v >= 2147483648.0L || v <= -2147483649.0L)
    throw RunError(kErrOverflow, "number too large", line);
  return static_cast<int>(v);
}

int RoundToInt(long double v, int line) {
  if (!std::isfinite(v)) throw RunError(kErrOverflow, "number too large", line);
  // Halves round away from zero, and the range is tested after rounding: 2147483647.5 becomes
  // 2147483648 and overflows.
  return ToInt(roundl(v), line);
}

// Shows a trapped error of a dialog under it, waits for a key and clears it again.
void ShowDialogError(Console& console, const RunError& e, const std::string& procedure, int row,
                     int column) {
  // The colours current at the call are restored before the blanks are printed, so callers set the
  // dialog's background first. The column must not exceed the console width, or the blank count
  // would go negative and turn into a huge size_t. The blanks stop one short of the last column.
  const int fg = console.Foreground(), bg = console.Background();
  console.SetColor(12);
  ReportTrappedError(console, row, column, e.number(), procedure, e.line());
  console.WaitKey();
  console.SetColor(fg, bg);
  console.PrintAt(row, column, std::string(static_cast<size_t>(console.Width() - column), ' '));
}

}  // namespace

// ---------------------------------------------------------------- date

std::string NowEntryText(const platform::LocalTime& local) {
  char text[32];
  // Zero padding keeps month and day as digit pairs for ParseDateEntry: 5 March 2024 gives
  // "2024.0305".
  std::snprintf(text, sizeof text, "%d.%02d%02d", local.year, local.month, local.day);
  return text;
}

// At 01:00 with zoneHours 2 this is 1/24 - 2/24 = -0.0417 days, which is 23:00 UT on the day
// before.
double NowTimeOffset(const platform::LocalTime& local, double zoneHours) {
  const double seconds = std::floor(local.hour * 3600.0 + local.minute * 60.0 + local.second);
  return seconds / 86400.0 - zoneHours / 24.0;
}

namespace {

// A date's numbers: an optional sign, digits with at most one point, and an
// optional exponent ("2024.0315", "-500", "15.5", "1e3"). Anything else
// ("abc", "nan", "inf", "2024x") is no date.
bool IsDateNumber(std::string_view text) {
  const std::string t = TrimBlanks(text);
  size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
  bool digits = false, point = false;
  // A second point ends the loop and then fails the final length test, so "1.2.3" is refused.
  for (; i < t.size() && ((t[i] >= '0' && t[i] <= '9') || (t[i] == '.' && !point)); ++i) {
    if (t[i] == '.') point = true;
    else digits = true;
  }
  if (!digits) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E' || t[i] == 'd' || t[i] == 'D')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const size_t start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    // An exponent letter needs at least one digit after it: "1e" and "1e+" are refused.
    if (i == start) return false;
  }
  return i == t.size();
}

void RequireDateNumber(std::string_view text) {
  if (!IsDateNumber(text))
    TRAVO_FAIL(kErrTypeMismatch, "not a date: " + std::string(text));
}

}  // namespace

DateEntry ParseDateEntry(std::string_view entryText, const std::string& nowText, double nowOffset) {
  DateEntry entry;
  std::string t = TrimBlanks(entryText);
  // The suffix is removed before the other forms are told apart, so it works with each of them;
  // "/L" alone leaves an empty text and means now.
  if (t.size() >= 2 && UpperCase(t.substr(t.size() - 2)) == "/L") {
    t.erase(t.size() - 2);
    entry.startAtRecord = kOn;
  }

  if (!t.empty() && (t[0] == 'J' || t[0] == 'j')) {
    const long double jd = TextValue(std::string_view(t).substr(1));
    if (!std::isfinite(jd) || fabsl(jd) > kMaxJulianDay)
      TRAVO_FAIL(kErrOverflow, "Julian Day out of range");
    entry.julianDay = static_cast<double>(jd);
    entry.julianDayEntered = kOn;
    // The calendar fields are filled in as well, but EntryJD2000 goes by julianDay, so the typed
    // value does not pass through the calendar and back.
    timescale::CalendarFromJulianDay(entry.julianDay, entry.year, entry.month, entry.day);
    return entry;
  }

  double c = 0;  // UT time of day of "now", days
  if (t.empty()) {
    // The current date takes the YYYY.MMDD path below, the only one that adds c to the day.
    t = nowText;
    c = nowOffset;
    entry.now = kOn;
  }

  const size_t comma = t.find(',');
  if (comma != std::string::npos) {
    {
      // All fields are checked before one is converted. The third field runs to the end of the
      // text, so a further comma makes it no number: "2024,3,15,2" is refused, as is "2024,".
      const std::string rest = t.substr(comma + 1);
      const size_t second = rest.find(',');
      RequireDateNumber(std::string_view(t).substr(0, comma));
      RequireDateNumber(std::string_view(rest).substr(0, second));
      if (second != std::string::npos) RequireDateNumber(std::string_view(rest).substr(second + 1));
    }
    entry.year = RoundToInt(TextValue(std::string_view(t).substr(0, comma)), __LINE__);
    const std::string rest = t.substr(comma + 1);
    const size_t second = rest.find(',');
    // With no second comma, second is npos and substr takes all of rest: "2024,3" is 1 March.
    entry.month = RoundToInt(TextValue(std::string_view(rest).substr(0, second)), __LINE__);
    if (entry.month == 0) entry.month = 1;
    entry.day = second == std::string::npos
                    ? 1.0
                    : ToDouble(TextValue(std::string_view(rest).substr(second + 1)), __LINE__);
    return entry;
  }

  // YYYY.MMDD[ffff]: month and day are the digit pairs after the point. The
  // pairs are taken from the fraction rounded to 9 decimals after the month
  // pair (an integer count of 1e-11), so that 2011.123118 reads as December
  // 31.18 without binary round-off moving a digit.
  RequireDateNumber(t);
  const long double v = TextValue(t);
  entry.year = ToInt(truncl(v), __LINE__);
  // The absolute value keeps month and day positive for negative years. For -500.0315 the year is
  // -500 and n is 3150000000: month 3, remainder 150000000, day 15.
  const long long n = static_cast<long long>(roundl(fabsl(v - entry.year) * 1e11L));
  entry.month = static_cast<int>(n / 1000000000LL);
  entry.day = static_cast<double>(n % 1000000000LL) / 1e7 + c;
  if (entry.month <= 0) entry.month = 1;
  // A bare year such as "2024" has month and day 0 and becomes 1 January. The offset of now may
  // take the first of a month below 1, say to 0.958; that is above 0 and stays.
  if (entry.day <= 0) entry.day = 1;
  return entry;
}

DaysJ2000 EntryJD2000(const DateEntry& entry) {
  if (entry.julianDayEntered) return entry.julianDay - 2451545.0;
  return timescale::JulianFromCalendar(entry.year, entry.month, entry.day);
}

double EntryEpochTT(const DateEntry& entry, const timescale::DeltaTSettings& deltaT) {
  const double ut = EntryJD2000(entry);
  if (!entry.now) return ut;
  // A copy, so the session's own Delta-T setting remains as it was.
  timescale::DeltaTSettings mode = deltaT;
  if (mode.mode == 0) mode.mode = 1;
  // Delta-T taken at the UT instant: 70 s away from TT it changes by nanoseconds.
  return ut + timescale::DeltaT(ut, mode);
}

// Loops until an entry parses or Esc cancels. Enter on an empty field, a click and skipPrompt all
// leave line empty, which the parser reads as now.
DateEntry AskDate(Console& console, const AskDateOptions& options) {
  const int off = LeftOffset(options.consoleWidth);
  // The search prompt starts three columns further left, half the length of the added "Final ".
  const int c0 = off + (options.searchConfigured ? 17 : 20);
  console.MouseOn(true);
  for (;;) {
    std::string line;
    if (!options.skipPrompt) {
      console.Locate(1, 1);
      console.Print("");
      console.ShowCursor(true);
      console.SetColor(14);
      console.PrintAt(9, c0, std::string("Input ") + (options.searchConfigured ? "Final " : "") +
                                 "Date (YYYY,MM,DD or YYYY.MMDD) ");
      console.PrintAt(10, c0 + 3, "or Julian Day (", 12);
      console.PrintAt(10, console.CursorCol(), "J", 14);
      console.PrintAt(10, console.CursorCol(), "#######.#####) ", 12);
      console.PrintAt(11, c0 - 3, "(press ENTER to get to current date & time) ", 14);
      const int field = console.CursorCol();
      console.SetColor(15, 0);
      console.PrintAt(11, field, std::string(12, ' '));
      console.Locate(11, c0 + 41);
      bool clicked = false, escaped = false;
      // Without escCancels no flag is passed, so escaped stays false and callers need not test
      // cancelled.
      line = console.ReadLine(24, &clicked, options.escCancels ? &escaped : nullptr);
      if (escaped) {
        console.ShowCursor(false);
        console.MouseOn(false);
        console.SetColor(14, 1);
        DateEntry cancelled;
        cancelled.cancelled = kOn;
        return cancelled;
      }
      if (clicked) {
        line.clear();
        console.DiscardInput();
      }
    }
    DateEntry entry;
    const bool parsed = TrapFaults(
        [&] {
          // Read after the line has been entered, so now is the moment of the answer, not of the
          // prompt's appearance.
          const platform::LocalTime local = platform::LocalTimeNow();
          entry = ParseDateEntry(line, NowEntryText(local), NowTimeOffset(local, options.timeZoneHours));
        },
        [&](const RunError& e) {
          console.SetColor(14, 1);
          ShowDialogError(console, e, "AskDate", 23, off + 3);
          // Clears the rejected text to the right of the prompt; the next round repaints just 12
          // cells of the field.
          console.PrintAt(11, c0 + 41, std::string(static_cast<size_t>(console.Width() - c0 - 41), ' '));
        });
    if (parsed) {
      console.MouseOn(false);
      console.SetColor(14, 1);
      return entry;
    }
  }
}

// ---------------------------------------------------------------- output step

double ParseTabStep(std::string_view entry) {
  // Text after the number is ignored ("10 days"), text without one is refused.
  const std::string t = TrimBlanks(entry);
  const size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
  // A digit must come first, or directly after a leading point: "-.5" passes, "." and "- 5" do
  // not. The cast is needed because isdigit is undefined for negative char values.
  const bool number = i < t.size() && (std::isdigit(static_cast<unsigned char>(t[i])) ||
                                       (t[i] == '.' && i + 1 < t.size() &&
                                        std::isdigit(static_cast<unsigned char>(t[i + 1]))));
  if (!t.empty() && !number) TRAVO_FAIL(kErrTypeMismatch, "not a step: " + t);
  const long double v = ToDouble(TextValue(entry), __LINE__);
  // Ten thousand years between two tables is the longest step taken: longer
  // ones run for hours, and 1e300 would leave nothing finite of the state.
  if (fabsl(v) > kMaxOutputStepDays) TRAVO_FAIL(kErrOverflow, "output step beyond 10 000 years");
  // Example: 1.123045 gives d = 1 and n = 123045000, so 12 hours, 30 minutes and 45 seconds, or
  // 1.52135 days. Division and remainder truncate toward zero, so in a negative entry each part is
  // negative or zero: -0.06 is -6 hours. Pairs are not limited to clock values; 0.30 is 30 hours,
  // or 1.25 days.
  const long double d = truncl(v);
  // The fraction as a count of 1e-9: hours are its first digit pair, minutes
  // the second, seconds the rest (with up to three decimals).
  const long long n = static_cast<long long>(roundl((v - d) * 1e9L));
  const long long hours = n / 10000000LL;
  const long long rest = n % 10000000LL;
  const long long minutes = rest / 100000LL;
  const double seconds = static_cast<double>(rest % 100000LL) / 1000.0;
  return static_cast<double>(d) + hours / 24.0 + minutes / 1440.0 + seconds / 86400.0;
}

// An empty line returns 0, which StartFromDate turns into the 1 day that the prompt promises.
double AskTabStep(Console& console, int consoleWidth) {
  const int off = LeftOffset(consoleWidth);
  for (;;) {
    console.ShowCursor(true);
    console.MouseOn(true);
    console.SetColor(14, 1);
    console.PrintAt(13, off + 24, "Input Tab. Step (dd.hhmmss) ");
    console.PrintAt(14, off + 24, "(press ENTER for 1 d step)  ");
    console.SetColor(15, 0);
    console.Print(std::string(7, ' '));
    console.Locate(14, off + 53);
    bool clicked = false;
    const std::string line = console.ReadLine(16, &clicked);
    double step = 1;
    // After a click the parser is skipped and step keeps its preset 1.
    const bool parsed = TrapFaults([&] { if (!clicked) step = ParseTabStep(line); },
                                   [&](const RunError& e) {
                                     console.SetColor(14, 1);
                                     console.PrintAt(14, off + 24, std::string(35, ' '));
                                     ShowDialogError(console, e, "AskTabStep", 23, off + 3);
                                   });
    if (!parsed) continue;
    console.SetColor(14, 1);
    // The 35 blanks cover the 28 characters of the prompt and the seven cells of the field.
    console.PrintAt(14, off + 24, std::string(35, ' '));
    console.MouseOn(false);
    console.ShowCursor(false);
    return step;
  }
}

// ---------------------------------------------------------------- scale factor

double ParseScaleFactor(std::string_view entry) {
  const long double v = TextValue(entry);
  // The lower limit is a single-precision constant: 0.0010000000474974513.
  constexpr float kLowest = 0.001f;
  // Zero is tested before the lower limit, which would otherwise turn it into 0.001. Negative
  // entries do end at that limit.
  if (v == 0) return 1;
  if (v < kLowest) return static_cast<double>(kLowest);
  if (v > 9999) return 9999;
  return static_cast<double>(v);
}

// Needs no retry loop, as ParseScaleFactor forces the value into range. A click counts as an empty
// line and gives 1. The colour stays 14 on 0 on return.
double AskScaleFactor(Console& console, int p, bool textEphemeris) {
  console.SetColor(14, 0);
  console.ShowCursor(true);
  const std::string blanks(textEphemeris ? 22 : 21, ' ');
  for (int r = 17; r <= 22; ++r) console.PrintAt(r, p, blanks);
  console.PrintAt(18, p + 1, "Enter Scale Factor");
  console.PrintAt(19, p + 1, "(Range = .001-9999)");
  console.PrintAt(20, p + 3, "Default = 1");
  console.Locate(21, p + 9);
  console.MouseOn(true);
  bool clicked = false;
  std::string line = console.ReadLine(10, &clicked);
  if (clicked) line.clear();
  const double scale = ParseScaleFactor(line);
  console.ShowCursor(false);
  console.MouseOn(false);
  return scale;
}

// ---------------------------------------------------------------- reference year

ReferenceYear ParseReferenceYear(std::string_view entry) {
  const long double v = TextValue(entry);
  if (!std::isfinite(v)) TRAVO_FAIL(kErrOverflow, "year too large");
  ReferenceYear result;
  result.year = ToInt(floorl(v), __LINE__);
  // The year's fraction becomes a day number counted on from 1 January: 2000.5 gives 365.25 * 0.5
  // + 1 = 183.625.
  const double day = static_cast<double>(365.25L * (v - truncl(v)) + 1);
  result.jd2000 = timescale::JulianFromCalendar(result.year, 1, day);
  return result;
}

ReferenceYear AskReferenceYear(Console& console) {
  const int w = console.Width();
  for (;;) {
    console.SetColor(14, 0);
    console.ShowCursor(true);
    // Repainted in each round, which also wipes a rejected entry before the next try.
    for (int r = 14; r <= 19; ++r) console.PrintAt(r, w - 20, std::string(20, ' '));
    console.PrintAt(15, w - 19, "Enter Ref. Year ");
    console.Locate(17, w - 17);
    const std::string line = console.ReadLine(12);
    ReferenceYear result;
    if (TrapFaults([&] { result = ParseReferenceYear(line); },
                   [&](const RunError& e) { ShowDialogError(console, e, "AskReferenceYear", 18, w - 19); })) {
      console.ShowCursor(false);
      return result;
    }
  }
}

}  // namespace travo::session
