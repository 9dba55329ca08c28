// The small input dialogs that set the session's time frame: the date to
// start from or jump to, the output step, the scale factor of the output step
// and the reference year of the equinox. Each dialog is a screen procedure
// over a pure parser, so the parsing can be tested on its own.
#pragma once
#include <string>
#include <string_view>

#include "core/real.h"
#include "core/time_origins.h"
#include "platform/console.h"
#include "platform/system.h"
#include "timescale/delta_t.h"

namespace travo::session {

// ---------------------------------------------------------------- date

struct DateEntry {
  int year = 0;
  int month = 1;
  double day = 1;               // day of month, the time of day as its fraction
  double julianDay = 0;         // the full Julian Day typed after "J"
  bool julianDayEntered = false;
  bool startAtRecord = false;  // the entry ended in "/L"
  bool now = false;            // the entry was empty: the current date and time
  bool cancelled = false;      // Esc left the dialog (AskDateOptions::escCancels)
};

// The entry "now" stands for: the local date as "YYYY.MMDD" and the UT time
// of day as a day fraction, floor(seconds since local midnight) / 86400 -
// zoneHours / 24 (negative just after local midnight east of Greenwich).
std::string NowEntryText(const platform::LocalTime& local);
double NowTimeOffset(const platform::LocalTime& local, double zoneHours);

// The date forms the dialog takes, as its refusals name them.
inline constexpr const char* kDateFormsHint = "2024.0315, 2024,3,15, 2024-03-15 or J2460385.0";

// Parses a date entry (trimmed first): "YYYY.MMDD[ffff]", "YYYY,MM[,DD.dd]",
// ISO 8601 "[-]YYYY-MM-DD[Thh:mm[:ss[.sss]]][Z]" ("/" for "-" and a blank
// for "T" allowed; years astronomical, -0584 is 585 BC), "J#######.#####",
// each optionally followed by "/L"; an empty entry is now (nowText, nowOffset
// from the two functions above). Text that is no date, "J" without a number
// and an impossible ISO date (month 13, February 30, 25:00) are RunError 13;
// a value too large for a year, or a Julian Day beyond +-1e11, is an
// overflow (RunError 6). The error's text is the plain reason to show.
DateEntry ParseDateEntry(std::string_view entry, const std::string& nowText, double nowOffset);

// JD2000 of an entry: JulianFromCalendar(year, month, day), or julianDay - 2451545.
DaysJ2000 EntryJD2000(const DateEntry& entry);

// The TT epoch of a "now" entry: the system clock keeps UT, so Delta-T (the
// session's mode, the automatic one when it is off) is added to EntryJD2000.
// Any other entry: EntryJD2000 unchanged (a typed date is UT only when
// Delta-T is on, which the caller applies).
double EntryEpochTT(const DateEntry& entry, const timescale::DeltaTSettings& deltaT);

struct AskDateOptions {
  int consoleWidth = 81;
  bool skipPrompt = false;        // not shown; the answer is "now"
  bool searchConfigured = false;  // the prompt reads "Input Final Date"
  double timeZoneHours = 0;
  bool escCancels = false;        // Esc leaves the dialog with DateEntry::cancelled
  std::string notice;             // up to two lines ("\n") said under the prompt (CP437)
};
// The date dialog (rows 9..12). An entry that overflows, or text that is no
// date, is reported as this dialog's run-time error with its plain reason on
// the row below, and the date is asked again.
DateEntry AskDate(platform::Console& console, const AskDateOptions& options);

// The longest output step, days (ten thousand years).
constexpr double kMaxOutputStepDays = 3652500;

// ---------------------------------------------------------------- output step

// "dd.hhmmss" read digit-pair by digit-pair -> days. Empty gives 0, a negative
// entry a negative step. A non-finite value is an overflow (RunError 6).
double ParseTabStep(std::string_view entry);
// Rows 13..14; a click gives 1 day at once.
double AskTabStep(platform::Console& console, int consoleWidth);

// ---------------------------------------------------------------- scale factor

// 0 (and empty) -> 1; below 0.001 -> 0.001 (held in single precision); above 9999 -> 9999.
double ParseScaleFactor(std::string_view entry);
// Rows 17..22 from the panel column; `textEphemeris` clears one more column.
double AskScaleFactor(platform::Console& console, int panelColumn, bool textEphemeris = false);

// ---------------------------------------------------------------- reference year

struct ReferenceYear {
  int year = 0;
  DaysJ2000Tt jd2000 = 0;  // the reference epoch (JD2000, not a JD)
};
// v -> year floor(v), day 365.25 (v - trunc v) + 1 of January. Overflow: RunError 6.
ReferenceYear ParseReferenceYear(std::string_view entry);
// Rows 14..19 from column W-20.
ReferenceYear AskReferenceYear(platform::Console& console);

}  // namespace travo::session
