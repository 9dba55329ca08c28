#include "session/dialogs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/errors.h"
#include "core/text.h"
#include "core/time_origins.h"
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
  if (!std::isfinite(v) || v >= 2147483648.0L || v <= -2147483649.0L)
    throw RunError(kErrOverflow, "The number is too large for a date", line);
  return static_cast<int>(v);
}

int RoundToInt(long double v, int line) {
  if (!std::isfinite(v)) throw RunError(kErrOverflow, "The number is too large for a date", line);
  return ToInt(roundl(v), line);
}

// Shows a trapped error of a dialog under it, waits for a key and clears it again.
void ShowDialogError(Console& console, const RunError& e, const std::string& procedure, int row,
                     int column) {
  const int fg = console.Foreground(), bg = console.Background();
  console.SetColor(12);
  ReportTrappedError(console, row, column, e.number(), procedure, e.line(), PlainReason(e));
  console.WaitKey();
  console.SetColor(fg, bg);
  for (int r = row; r <= row + 1 && r <= console.Height(); ++r)
    console.PrintAt(r, column, std::string(static_cast<size_t>(console.Width() - column), ' '));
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
// optional exponent ("2024.0315", "-500", "15.5", "1e3"; E or D, as
// TextValue reads them). Anything else ("abc", "nan", "inf", "2024x") is no date.
bool IsDateNumber(std::string_view text) { return IsDecimalNumber(text, "eEdD"); }

// The entry as the reason quotes it: cut so that the reason fits the dialog's row.
std::string Quoted(std::string_view text) {
  std::string t = TrimBlanks(text);
  if (t.size() > 12) t = t.substr(0, 11) + "~";
  return "'" + t + "'";
}

[[noreturn]] void NotADate(std::string_view whole, int line) {
  throw RunError(kErrTypeMismatch,
                 "Not a date: " + Quoted(whole) + ". Use " + std::string(kDateFormsHint), line);
}

void RequireDateNumber(std::string_view text, std::string_view whole) {
  if (!IsDateNumber(text)) NotADate(whole, __LINE__);
}

bool IsJulianYear(int year) { return year < 1582; }

// Days in a month of the calendar JulianFromCalendar uses (Julian before
// 1582, Gregorian after; years astronomical, so year 0 and -4 are leap years).
int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month != 2) return kDays[month - 1];
  const bool leap = IsJulianYear(year) ? (year % 4 == 0)
                                       : (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0));
  return leap ? 29 : 28;
}

// Reads digits at t[i..]: at least minDigits, at most maxDigits (0: any).
bool Digits(const std::string& t, size_t& i, size_t minDigits, size_t maxDigits, long long& value) {
  const size_t start = i;
  value = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9' && (maxDigits == 0 || i - start < maxDigits)) {
    if (value > 100000000000LL) return false;
    value = value * 10 + (t[i] - '0');
    ++i;
  }
  return i - start >= minDigits;
}

// An ISO 8601 calendar date, [-]YYYY-MM-DD, optionally followed by "T" or a
// blank and hh:mm[:ss[.sss]] and a final "Z" (the time is the scale the
// session reads dates in: TT, or UT with Delta-T on). "/" may stand for "-".
// Years are astronomical, as ISO 8601's expanded years are: -0584 is 585 BC.
// False when the text is not of this form at all (it holds no "-" or "/"
// after the year's digits); a malformed or impossible date is refused.
bool ParseIsoDate(const std::string& t, DateEntry& entry) {
  size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
  const bool negative = !t.empty() && t[0] == '-';
  long long year = 0;
  if (!Digits(t, i, 1, 0, year) || i >= t.size() || (t[i] != '-' && t[i] != '/')) return false;
  const char separator = t[i++];
  long long month = 0, day = 1;
  if (!Digits(t, i, 1, 2, month)) NotADate(t, __LINE__);
  if (i < t.size() && t[i] == separator) {
    ++i;
    if (!Digits(t, i, 1, 2, day)) NotADate(t, __LINE__);
  }
  if (year > 1000000000LL) throw RunError(kErrOverflow, "Year " + Quoted(t) + " is too large", __LINE__);
  entry.year = static_cast<int>(negative ? -year : year);
  if (month < 1 || month > 12)
    throw RunError(kErrTypeMismatch,
                   "No month " + std::to_string(month) + " in " + Quoted(t) + ": months are 1 to 12",
                   __LINE__);
  const int days = DaysInMonth(entry.year, static_cast<int>(month));
  if (day < 1 || day > days)
    throw RunError(kErrTypeMismatch,
                   "No day " + std::to_string(day) + " in " + Quoted(t) + ": that month has " +
                       std::to_string(days) + " days",
                   __LINE__);
  long long hour = 0, minute = 0;
  double second = 0;
  if (i < t.size() && (t[i] == 'T' || t[i] == 't' || t[i] == ' ')) {
    ++i;
    while (i < t.size() && t[i] == ' ') ++i;
    if (!Digits(t, i, 1, 2, hour)) NotADate(t, __LINE__);
    if (i < t.size() && t[i] == ':') {
      ++i;
      if (!Digits(t, i, 2, 2, minute)) NotADate(t, __LINE__);
      if (i < t.size() && t[i] == ':') {
        ++i;
        const size_t start = i;
        long long whole = 0;
        if (!Digits(t, i, 2, 2, whole)) NotADate(t, __LINE__);
        if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
          ++i;
          long long fraction = 0;
          if (!Digits(t, i, 1, 9, fraction)) NotADate(t, __LINE__);
          while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;  // finer than 1 ns: dropped
        }
        std::string secondText = t.substr(start, i - start);
        for (char& c : secondText)
          if (c == ',') c = '.';
        second = static_cast<double>(TextValue(secondText));
      }
    }
  }
  if (i < t.size() && (t[i] == 'Z' || t[i] == 'z')) ++i;
  if (i != t.size()) NotADate(t, __LINE__);
  const bool midnightAfter = hour == 24 && minute == 0 && second == 0;
  if ((hour > 23 && !midnightAfter) || minute > 59 || second >= 60)
    throw RunError(kErrTypeMismatch,
                   "No time " + Quoted(t.substr(t.find_first_of("Tt ", 1) + 1)) +
                       ": hours 0-23, minutes and seconds 0-59",
                   __LINE__);
  entry.month = static_cast<int>(month);
  entry.day = static_cast<double>(day) + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  return true;
}

}  // namespace

DateEntry ParseDateEntry(std::string_view entryText, const std::string& nowText, double nowOffset) {
  DateEntry entry;
  std::string t = TrimBlanks(entryText);
  if (t.size() >= 2 && UpperCase(t.substr(t.size() - 2)) == "/L") {
    t.erase(t.size() - 2);
    entry.startAtRecord = true;
  }

  if (!t.empty() && (t[0] == 'J' || t[0] == 'j')) {
    // "J" alone, or with text that is no number, is no Julian Day (not JD 0).
    if (!IsDateNumber(std::string_view(t).substr(1)))
      throw RunError(kErrTypeMismatch,
                     "Not a Julian Day: " + Quoted(t) + ". Type J and the day, as J2460385.0",
                     __LINE__);
    const long double jd = TextValue(std::string_view(t).substr(1));
    if (!std::isfinite(jd) || fabsl(jd) > kMaxJulianDay)
      throw RunError(kErrOverflow, "Julian Day " + Quoted(t) + " is beyond +-1e11", __LINE__);
    entry.julianDay = static_cast<double>(jd);
    entry.julianDayEntered = true;
    timescale::CalendarFromJulianDay(entry.julianDay, entry.year, entry.month, entry.day);
    return entry;
  }

  double c = 0;  // UT time of day of "now", days
  if (t.empty()) {
    t = nowText;
    c = nowOffset;
    entry.now = true;
  }

  if (!entry.now && ParseIsoDate(t, entry)) return entry;

  const size_t comma = t.find(',');
  if (comma != std::string::npos) {
    {
      const std::string rest = t.substr(comma + 1);
      const size_t second = rest.find(',');
      RequireDateNumber(std::string_view(t).substr(0, comma), t);
      RequireDateNumber(std::string_view(rest).substr(0, second), t);
      if (second != std::string::npos) RequireDateNumber(std::string_view(rest).substr(second + 1), t);
    }
    entry.year = RoundToInt(TextValue(std::string_view(t).substr(0, comma)), __LINE__);
    const std::string rest = t.substr(comma + 1);
    const size_t second = rest.find(',');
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
  RequireDateNumber(t, t);
  const long double v = TextValue(t);
  entry.year = ToInt(truncl(v), __LINE__);
  const long long n = static_cast<long long>(roundl(fabsl(v - entry.year) * 1e11L));
  entry.month = static_cast<int>(n / 1000000000LL);
  entry.day = static_cast<double>(n % 1000000000LL) / 1e7 + c;
  if (entry.month <= 0) entry.month = 1;
  if (entry.day <= 0) entry.day = 1;
  return entry;
}

DaysJ2000 EntryJD2000(const DateEntry& entry) {
  if (entry.julianDayEntered) return entry.julianDay - kJulianDayJ2000;
  return timescale::JulianFromCalendar(entry.year, entry.month, entry.day);
}

double EntryEpochTT(const DateEntry& entry, const timescale::DeltaTSettings& deltaT) {
  const double ut = EntryJD2000(entry);
  if (!entry.now) return ut;
  timescale::DeltaTSettings mode = deltaT;
  if (mode.mode == timescale::DeltaTMode::kOff) mode.mode = timescale::DeltaTMode::kAuto;
  // Delta-T taken at the UT instant: 70 s away from TT it changes by nanoseconds.
  return ut + timescale::DeltaT(ut, mode);
}

DateEntry AskDate(Console& console, const AskDateOptions& options) {
  const int off = LeftOffset(options.consoleWidth);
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
      console.PrintAt(12, c0 + 3, "or ISO 8601 (YYYY-MM-DDThh:mm:ss) ", 12);
      console.PrintAt(11, c0 - 3, "(press ENTER to get to current date & time) ", 14);
      // The notice's lines from row 14 (the jump screen's rows 16..20 come after).
      for (size_t at = 0, row = 14; at < options.notice.size() && row <= 15; ++row) {
        const size_t end = std::min(options.notice.find('\n', at), options.notice.size());
        const size_t room = static_cast<size_t>(std::max(console.Width() - c0 + 2, 0));
        console.PrintAt(static_cast<int>(row), c0 - 3, options.notice.substr(at, std::min(end - at, room)), 11);
        at = end + 1;
      }
      const int field = console.CursorCol();
      console.SetColor(15, 0);
      console.PrintAt(11, field, std::string(12, ' '));
      console.Locate(11, c0 + 41);
      bool clicked = false, escaped = false;
      line = console.ReadLine(24, &clicked, options.escCancels ? &escaped : nullptr);
      if (escaped) {
        console.ShowCursor(false);
        console.MouseOn(false);
        console.SetColor(14, 1);
        DateEntry cancelled;
        cancelled.cancelled = true;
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
          const platform::LocalTime local = platform::LocalTimeNow();
          entry = ParseDateEntry(line, NowEntryText(local), NowTimeOffset(local, options.timeZoneHours));
        },
        [&](const RunError& e) {
          console.SetColor(14, 1);
          ShowDialogError(console, e, "AskDate", 23, off + 3);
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
  const bool number = i < t.size() && (std::isdigit(static_cast<unsigned char>(t[i])) ||
                                       (t[i] == '.' && i + 1 < t.size() &&
                                        std::isdigit(static_cast<unsigned char>(t[i + 1]))));
  if (!t.empty() && !number)
    TRAVO_FAIL(kErrTypeMismatch, "Not a step: '" + t.substr(0, 12) + "'. Use dd.hhmmss, as 1 or 0.0130");
  const long double v = TextValue(entry);
  if (!std::isfinite(v)) TRAVO_FAIL(kErrOverflow, "The step is beyond 10 000 years (3652500 days)");
  // Ten thousand years between two tables is the longest step taken: longer
  // ones run for hours, and 1e300 would leave nothing finite of the state.
  if (fabsl(v) > kMaxOutputStepDays) TRAVO_FAIL(kErrOverflow, "The step is beyond 10 000 years (3652500 days)");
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
  if (!std::isfinite(v)) TRAVO_FAIL(kErrOverflow, "Year too large");
  ReferenceYear result;
  result.year = ToInt(floorl(v), __LINE__);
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
