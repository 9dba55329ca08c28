// Time origins and scales: one name for each.
//
// An epoch is a count of days held in a double (a Real in the integration
// state). What it counts from, and in which scale, is said by the alias of its
// declaration and by its name:
//
//   DaysJ2000Tt   days of TT from J2000.0 (JD 2451545.0 TT): the session's
//                 epoch, the integration, the frame, the force model. Texts and
//                 comments call this count "JD2000".
//   DaysJ2000Ut   the same count in UT (sidereal time, a date typed as UT).
//   DaysJ2000     the same count in TT or UT as the session's Delta-T mode
//                 makes it (a field that is TT with Delta-T on, UT without).
//   RecordDays    days from JD 2451545.5, 2000 January 1.0: the record epochs
//                 of the planetary data sets and the load epochs of saved files.
//   CalendarDays  JD2000 + 0.5, days from 2000 January 1.0 counted so that a
//                 whole number is a midnight: what the calendar conversion and
//                 the event reports take.
//   JulianDay     a true Julian Day (about 2.45e6 today).
//
// Names: `jd`, `julianDay` and a `JD` suffix only for a JulianDay; an epoch
// from J2000 is `t`, `epoch` or `...Epoch`; a RecordDays value is `load...` or
// `record...`; an event's `time` is CalendarDays (the detectors' events) and
// an event held from J2000 has an `epoch` (an eclipse's path, a group's least
// spread); millennia and centuries from J2000 say so (`tm`, `tc`). Where
// the scale matters and the alias does not say it, the comment does (TT, UT).
#pragma once

namespace travo {

using DaysJ2000Tt = double;
using DaysJ2000Ut = double;
using DaysJ2000 = double;
using RecordDays = double;
using CalendarDays = double;
using JulianDay = double;

// JD of J2000.0, the origin of DaysJ2000*.
constexpr double kJulianDayJ2000 = 2451545.0;
// JD of 2000 January 1.0, the origin of RecordDays.
constexpr double kJulianDayRecordOrigin = 2451545.5;
// CalendarDays - DaysJ2000: half a day, J2000.0 being noon.
constexpr double kCalendarShift = 0.5;

}  // namespace travo
