// Multi-record ephemeris files. See file_output.h.
#include "reduce/file_output.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

#include "core/errors.h"
#include "core/format_mask.h"
#include "core/safe_write.h"
#include "core/text.h"
#include "core/time_origins.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "timescale/calendar.h"

namespace travo::reduce {

namespace {

// Files kept open for the whole run; any beyond are reopened for each record
// so a run over a thousand bodies stays inside the descriptor limit.
constexpr size_t kKeptOpen = 200;

// Text already at or past the width is left as it is, never cut, so an overlong field pushes the
// next column to the right.
void PadTo(std::string& text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
}

// Lines are plain ASCII but for a name's CP437 letters: only those lines are converted.
void ToUtf8InPlace(std::string& text) {
  // The first byte above 0x7F converts the whole string at once. The return right after it is
  // needed, because the assignment replaces the string this loop is walking over.
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) {
      text = platform::Cp437ToUtf8(text);
      return;
    }
}

std::string Utf8(std::string cp437) {
  ToUtf8InPlace(cp437);
  return cp437;
}

// The steady clock cannot be set back or forward, so a change of the system time neither delays
// nor hastens a flush.
double MonotonicNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// ------------------------------------------------------------- selection

bool SelectedForOutput(int body, int selection, int majorCount) {
  // Body 0 counts as major here. With majorCount 9, selection 1 takes bodies 0 to 9 and selection
  // -1 takes body 10 upwards.
  if (selection < 0) return body > majorCount;
  if (selection > 0) return body <= majorCount;
  return true;
}

// The result has one entry for each index from 0 to last, so callers index it by body number.
// Names are made for unselected bodies too, which keeps a body's file name the same whatever
// selection is chosen.
std::vector<std::string> OutputFileNames(const BodySet& b, int last) {
  std::vector<std::string> names;
  std::set<std::string> used;
  for (int i = 0; i <= last; ++i) {
    std::string n = i < static_cast<int>(b.name.size()) ? b.name[i] : std::string();
    // The cut to 8 characters comes before the trimming, so leading blanks use up places: two
    // blanks followed by ABCDEFGH give ABCDEF.
    n = n.substr(0, 8);
    const size_t first = n.find_first_not_of(' ');
    n = first == std::string::npos ? std::string() : n.substr(first);
    while (!n.empty() && n.back() == ' ') n.pop_back();
    n = Upper(n);
    // Blanks inside the name, dots and path separators all become underscores here, so "Ceres 1"
    // ends up as CERES_1.
    for (char& c : n) {
      const bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                      c == '+';
      if (!ok) c = '_';
    }
    if (n.empty()) n = "BODY" + std::to_string(i);
    // If body 14 finds ASTEROID taken, it tries ASTEROID_14, then ASTEROID_14_1, ASTEROID_14_2 and
    // so on until a name is free.
    std::string candidate = n;
    // Two bodies whose names agree in their first 8 characters: the later
    // one gets its index appended, so no file collects two bodies' records.
    for (int k = 0; used.count(candidate) != 0; ++k)
      candidate = n + "_" + std::to_string(i) + (k > 0 ? "_" + std::to_string(k) : "");
    // The final name is recorded, not the plain one, so a later body really called by it is moved
    // aside too: if body 14 became A_14, a body 20 named A_14 gets A_14_20.
    used.insert(candidate);
    names.push_back(candidate + ".OUT");
  }
  return names;
}

// ----------------------------------------------------------- time column

std::string TimeColumn(int kind, double J, bool angular, double zone) {
  // Days from J2000, which the cases below divide into Julian years, centuries or millennia: 730.5
  // days give 2 Jy or 0.02 JCy. Each angular mask has one decimal more than its counterpart, so
  // the two kinds of file have time columns of different width.
  const double d = J - kJulianDayJ2000;
  switch (kind) {
    case 1:
      return FormatMask(angular ? "########.######  " : "########.#####  ", J);
    case 2:
      return FormatMask(angular ? "#######.#######  " : "#######.######  ", d / 365.25);
    case 3:
      return FormatMask(angular ? "#####.#########  " : "#####.########  ", d / 36525);
    case 4:
      return FormatMask(angular ? "####.##########  " : "####.#########  ", d / 365250);
    // Kind 0 and any value outside 1 to 4 give the calendar date.
    default: {
      // The zone offset enters here and nowhere else in this function; the numeric columns stay
      // unshifted.
      const timescale::CalendarParts cp = timescale::CalendarFromEpoch(d + kCalendarShift, zone);
      return angular ? cp.dateText + "  " + cp.timeText + "  "
                     : cp.dateText + " " + cp.timeText + " ";
    }
  }
}

std::string ElementsTimeHeader(int kind) {
  // The order must match the kinds of TimeColumn. A kind out of range falls back to the date
  // header, just as TimeColumn falls back to the date.
  static const char* const kHeaders[] = {"      Date       ", "        JD  ", "        Jy  ",
                                         "       JCy  ", "       JMy  "};
  return kHeaders[kind >= 0 && kind <= 4 ? kind : 0];
}

std::vector<std::string> ElementsFileHeader(const std::string& name9, int kind, int pair) {
  std::string columns;
  // Pair 3 lists position and velocity instead of elements. Pairs 1 and 2 change just the last two
  // headings, and any other value gives a and M0.
  if (pair == 3) {
    columns =
        "               X                   Y                   Z                   Vx         "
        "        Vy                  Vz";
  } else {
    columns = "              e          i           w         Node          ";
    columns += pair == 1 ? "q            JD-Tp" : (pair == 2 ? "  T0          M0" : "  a           M0");
  }
  return {"       Osculating Elements of " + name9, "", ElementsTimeHeader(kind) + columns};
}

// ----------------------------------------------------------------- files

bool OutputFiles::Create(const std::string& dir, const std::string& name, int body,
                         const std::vector<std::string>& header, std::string& error) {
  // The entry is built as a local and joins files_ only after its header is written, so a failed
  // creation leaves the list of open files unchanged.
  File f;
  f.path = dir + name;
  f.body = body;
  f.out = FileReplacement(f.path);
  std::string text;
  for (const std::string& line : header) text += Utf8(line) + "\n";
  if (!f.out.ok() || !f.out.Write(text)) {
    // The first error number is kept; later failures, often mere consequences, do not overwrite
    // it.
    if (error_ == 0) error_ = f.out.error();
    error = name + ": " + DescribeWriteError(f.out.error());
    return false;  // f's temporary goes with it
  }
  // The size before the push is the index this file will get, so this is the same test as k >=
  // kKeptOpen in Write: indexes 0 to 199 stay open, 200 and above are suspended between writes.
  if (files_.size() >= kKeptOpen && !f.out.Suspend()) {
    if (error_ == 0) error_ = f.out.error();
    error = name + ": " + DescribeWriteError(f.out.error());
    return false;
  }
  // The flush interval is counted from the creation of the run's first file; otherwise the time of
  // an earlier run, or zero, would trigger a flush in the first round.
  if (files_.empty()) lastFlush_ = MonotonicNow();
  files_.push_back(std::move(f));
  return true;
}

bool OutputFiles::Write(size_t k) {
  File& f = files_[k];
  // With nothing pending the file is not touched, which spares a suspended file a needless
  // reopening.
  if (f.pending.empty()) return true;
  bool ok = f.out.Write(f.pending);
  if (ok && k >= kKeptOpen) ok = f.out.Suspend();
  // The lines are dropped whether or not the write worked, so a failed batch is not sent a second
  // time by the next flush.
  f.pending.clear();
  if (!ok && error_ == 0) error_ = f.out.error();
  return ok;
}

bool OutputFiles::Append(size_t k, const std::string& lines) {
  if (k >= files_.size()) return false;
  File& f = files_[k];
  f.pending += lines;
  // An interval of zero or less bypasses the buffering: the lines go out in this call. With a
  // positive interval they wait in pending, and the return value tells whether an earlier flush
  // has failed.
  if (flushInterval_ <= 0) return Write(k) && !failed_;
  // Check the clock once per round of files, at the last one.
  if (k + 1 == files_.size() && MonotonicNow() - lastFlush_ >= flushInterval_) return FlushAll();
  return !failed_;
}

bool OutputFiles::FlushAll() {
  // Write stands before the old flag on purpose: the other way round, one failure would
  // short-circuit the test and leave the remaining files unwritten. The flag stays set until
  // Commit or Abandon clears it.
  for (size_t k = 0; k < files_.size(); ++k) failed_ = !Write(k) || failed_;
  lastFlush_ = MonotonicNow();
  return !failed_;
}

bool OutputFiles::Commit() {
  // The pending lines must be out before the first rename, since a file that is already in place
  // can take no more of them. With no files open this whole method does nothing but reset the
  // state, so it may be called before the first run.
  bool ok = FlushAll();
  if (ok) {
    // One failed rename does not end the loop; the remaining files are still put in place and the
    // result becomes false.
    for (File& f : files_) {
      if (!f.out.Commit()) {
        if (error_ == 0) error_ = f.out.error();
        ok = false;
      }
    }
  }
  // After a failed write nothing is renamed; the temporaries go with files_.
  files_.clear();
  failed_ = false;
  // After a failure the error number is kept, so the caller can still ask Error() although the
  // files are gone from the list.
  if (ok) error_ = 0;
  return ok;
}

bool OutputFiles::CloseAll() { return Commit(); }

// The destructor calls this too. After a Commit the list is empty, so nothing that was already put
// in place is touched.
void OutputFiles::Abandon() {
  for (File& f : files_) f.out.Abandon();
  files_.clear();
  failed_ = false;
  error_ = 0;
}

// The log is recognised by its negative body index, not by its name.
int OutputFiles::LogIndex() const {
  for (size_t k = 0; k < files_.size(); ++k)
    if (files_[k].body < 0) return static_cast<int>(k);
  return -1;
}

// --------------------------------------------------------------- records

namespace {

enum class Layout { Rectangular, Equatorial, Ecliptic, Horizontal };

// The options can be set together, so the order of the tests decides: orthogonal wins over
// horizontal, and horizontal over ecliptic.
Layout LayoutOf(const EphemerisOptions& o) {
  if (o.orthogonal) return Layout::Rectangular;
  if (o.horizontal) return Layout::Horizontal;
  return o.ecliptic ? Layout::Ecliptic : Layout::Equatorial;
}

// A row mask with three (or five) more decimals. The row masks are a few
// literals, so the extended ones are made once and kept at fixed addresses,
// where the mask formatter finds them again without parsing.
std::string_view ExtendedMask(const char* mask, bool moreDecimals) {
  struct Entry {
    const char* base = nullptr;
    std::string three, five;
  };
  // One table per thread needs no lock, and its strings keep their addresses as long as the thread
  // lives, so the returned views stay valid. The entries keep the caller's pointer, not a copy, so
  // the masks must live as long as the table, as literals do.
  thread_local Entry entries[8];
  for (Entry& e : entries) {
    // Slots fill from the front, so the first empty one proves that the mask is not yet known.
    if (e.base == nullptr) {
      e.base = mask;
      e.three = std::string(mask) + "###";
      e.five = std::string(mask) + "#####";
    } else if (e.base != mask && std::strcmp(e.base, mask) != 0) {
      continue;
    }
    return moreDecimals ? e.five : e.three;
  }
  // More distinct masks than slots (never with the tables' masks): built each time.
  thread_local std::string spare;
  // This string is overwritten by the next call that gets here, so a view of it must be used up
  // before another mask is asked for.
  spare = std::string(mask) + (moreDecimals ? "#####" : "###");
  return spare;
}

// Writes X, Y, Z and R, then the four velocity values. The position mask is used up before the
// velocity mask is fetched, as the shared spare string of ExtendedMask requires.
void AppendRectangularRecord(std::string& out, const BodyRow& r, bool moreDecimals) {
  const std::string_view pm = ExtendedMask(r.positionMask, moreDecimals);
  for (int k = 0; k < 4; ++k) out += FormatMask(pm, r.positionValues[k]);
  const std::string_view vm = ExtendedMask(r.velocityMask, moreDecimals);
  for (int k = 0; k < 4; ++k) out += FormatMask(vm, r.velocityValues[k]);
}

// Phase, magnitude, elongation and the rise, transit and set times, built in one place so that the
// body files and the log show the same columns.
std::string HorizontalTail(const BodyRow& r) {
  return FormatMask("##.##  ", r.phase.fraction) + FormatMask("###.#  ", r.phase.magnitude) +
         FormatMask("####  ", r.phase.elongation) + r.times.rise + "  " + r.times.transit + "  " +
         r.times.set;
}

// The row holds radians; an altitude of pi/4 is written as 45.000.
std::string HorizontalAngles(const BodyRow& r) {
  return FormatMask("###.###  ", r.azimuth * 180 / M_PI) +
         FormatMask("###.###  ", r.altitude * 180 / M_PI);
}

std::string CreateError(const char* routine, int line, const std::string& detail,
                        int error) {
  return FormatError(WriteErrorNumber(error), routine, line) + " (" + detail + ")";
}

std::string RecordError(const char* routine, int line, const OutputFiles& files) {
  return CreateError(routine, line,
                     "a record could not be written: " + DescribeWriteError(files.Error()),
                     files.Error());
}

}  // namespace

std::string WriteEphemerisRecords(const TableContext& c, const FileRecordContext& rc,
                                  FileOutputSettings& s, OutputFiles& files) {
  // The first record of a run creates the files, then each call computes one row per listed body
  // and uses it for both the body's file and the log. Failed appends do not stop the round; they
  // are reported together at the end.
  const EphemerisOptions& o = c.options;
  const BodySet& b = c.bodies;
  const SessionState& st = c.state;
  const Layout layout = LayoutOf(o);
  const bool decimal = o.decimalUnits;
  std::vector<int> listed;
  for (int i : ListedBodies(c))
    if (i <= kLastFileBody) listed.push_back(i);

  if (s.firstRecord) {
    // Files left from an earlier run are finished first, since the new run may use the same names
    // and the list must start empty for the indexes below to hold.
    files.CloseAll();
    // The header is drawn on a page that is then thrown away; just the returned texts are needed.
    Page scratch;
    const HeaderTexts h = DrawFrameHeader(c, scratch);
    const std::vector<std::string> names =
        OutputFileNames(b, listed.empty() ? 0 : listed.back());
    const std::string timeLine =
        layout == Layout::Rectangular ? std::string("Time is ") + (rc.deltaTOn ? "UT" : "TT")
        : layout == Layout::Horizontal
            ? "Time is LT                Azim     Alt.    Phas   Magn  Elon  Rise   Trans   Set"
            : std::string("Time is ") + (rc.deltaTOn ? "UT" : " TT");
    // Files are created in the order of the listed bodies, and the record loop below relies on
    // that. The names are indexed by body number, so the list must end with its highest body.
    for (int i : listed) {
      if (!SelectedForOutput(i, s.outputSelection, b.majorCount) || !o.Shown(i)) continue;
      const bool geo = HeldGeocentric(i, b, st.satelliteMode != kOff);
      const std::string centre = layout == Layout::Rectangular && geo ? "Geocentric " : h.centre;
      std::vector<std::string> header = {
          centre + h.layout + h.frame + "Coordinates " + " of " + TableName(b, i),
          h.equinox + h.corrections, timeLine};
      if (layout == Layout::Rectangular)
        header.push_back(
            "       T                   X                 Y                 Z                 R"
            "                 Vx                Vy                Vz               Vr");
      std::string error;
      if (!files.Create(rc.dir, names[static_cast<size_t>(i)], i, header, error))
        return CreateError("DrawEphemerisPage", __LINE__, error, files.Error());
    }
    // The log comes last, so it has the highest index. Append checks the clock at the last file,
    // and the log is indeed the last one written in each round.
    if (s.outputSelection == 0 && s.logEnabled) {
      std::string error;
      if (!files.Create(rc.dir, "OUTPUT.LOG", -1,
                        {h.centre + h.layout + h.frame + "Coordinates " + std::string(10, ' '),
                         h.equinox + h.corrections},
                        error))
        return CreateError("DrawEphemerisPage", __LINE__, error, files.Error());
    }
    // Reached only when every file was created; after an early return the flag is still set.
    s.firstRecord = false;
  }

  // The epoch counts days from J2000. Subtracting Delta-T turns the time into UT; with Delta-T off
  // the difference is zero and the time stays TT.
  const double J = kJulianDayJ2000 + st.epoch - rc.deltaTDays;
  const double zone = ZoneOffsetDays(st, o);
  const std::string time = TimeColumn(s.timeColumnKind, J, layout != Layout::Rectangular, zone);
  const bool horizontal = layout == Layout::Horizontal;
  // The Sun's altitude is the same for all rows of a record, so it is computed once and handed to
  // each row.
  const double sunAlt = horizontal ? SunAltitude(c) : 0;
  const int log = files.LogIndex();
  std::string logText;
  if (log >= 0) {
    const timescale::CalendarParts cp =
        timescale::CalendarFromEpoch(J - kJulianDayJ2000 + kCalendarShift, zone);
    const char* label = horizontal ? "LT:" : (rc.deltaTOn ? "UT:" : "TT:");
    logText = "\nDate:" + Utf8(cp.dateText) + "   " + label + "   " + cp.timeText + "\n\n";
  }
  std::string line;   // one record, reused for every body
  std::string entry;  // one body's log line, reused likewise
  line.reserve(256);
  // This index moves on only when its body comes up in the list. The listed bodies must therefore
  // stay the same during a run: if one with a file dropped out, the index would stop there and the
  // later files would get no lines.
  size_t next = 0;  // files are in the order of the listed bodies
  bool lastWasMajor = false, any = false;
  bool ok = true;
  for (int i : listed) {
    const bool hasFile = next < files.Count() && files.Body(next) == i;
    // Without a file and without a log the costly row is not computed at all.
    if (!hasFile && log < 0) continue;
    const BodyRow r = ComputeBodyRow(c, i, horizontal, sunAlt);
    if (hasFile) {
      line.assign(time);
      switch (layout) {
        case Layout::Rectangular:
          line += ' ';
          // In satellite mode the bodies after the Moon get five more decimals, the others three.
          AppendRectangularRecord(line, r, st.satelliteMode != kOff && i > b.moonIndex);
          break;
        case Layout::Horizontal:
          line += HorizontalAngles(r);
          line += HorizontalTail(r);
          break;
        default:
          line += r.firstText;
          if (!decimal) line += "    ";
          line += r.secondText;
          line += "   ";
          line += r.distanceText;
          break;
      }
      ToUtf8InPlace(line);
      line += '\n';
      // Append is called before ok is looked at, so an earlier failure does not keep the other
      // bodies' lines from being handed over.
      ok = files.Append(next, line) && ok;
      ++next;
    }
    if (log >= 0 && o.Shown(i)) {
      // A blank line parts the major from the minor bodies. If no minor body follows, the blank
      // line is added after the loop instead.
      if (any && lastWasMajor && i > b.majorCount) logText += "\n";
      entry.assign(FormatMask("#### ", i));
      entry += TableName(b, i);
      entry += ' ';
      if (layout == Layout::Rectangular) {
        for (int k = 0; k < 4; ++k) entry += FormatMask(r.positionMask, r.positionValues[k]);
        if (r.geocentricRow || decimal) entry += " (Gm)";
      } else if (horizontal) {
        entry += HorizontalAngles(r);
        // Fills up to 50 characters, so the tail starts in column 51 as the distance does in the
        // other angular layouts.
        PadTo(entry, 50);
        entry += HorizontalTail(r);
      } else {
        // The declination from column 32, the distance from column 51.
        entry += r.firstText;
        if (!decimal) PadTo(entry, 31);
        entry += r.secondText;
        PadTo(entry, 50);
        entry += r.distanceText;
        if (r.distanceInGm) entry += " (Gm)";
      }
      // Conversion has to follow the padding: PadTo counts bytes, and a letter that is one byte in
      // CP437 takes two or more in UTF-8, which would shift the columns. Each entry is converted
      // by itself, because converting the whole log text would convert the earlier entries twice.
      ToUtf8InPlace(entry);
      logText += entry;
      logText += '\n';
      lastWasMajor = i <= b.majorCount;
      any = true;
    }
  }
  if (log >= 0) {
    if (any && lastWasMajor) logText += "\n";
    ok = files.Append(static_cast<size_t>(log), logText) && ok;
  }
  return ok ? "" : RecordError("DrawEphemerisPage", __LINE__, files);
}

std::string WriteElementRecords(const ElementsScene& scene, const ElementsSettings& elements,
                                const BodySet& b, const EphemerisOptions& o,
                                const FileRecordContext& rc, FileOutputSettings& s,
                                OutputFiles& files) {
  // Works like WriteEphemerisRecords, but starts at body 1, keeps no log and walks over the files
  // instead of the bodies, so no row is computed for a body without a file.
  const int last = std::min(scene.bodyCount, kLastFileBody);
  if (s.firstRecord) {
    files.CloseAll();
    const std::vector<std::string> names = OutputFileNames(b, std::max(last, 0));
    for (int i = 1; i <= last; ++i) {
      if (!SelectedForOutput(i, s.outputSelection, b.majorCount) || !o.Shown(i)) continue;
      std::string error;
      if (!files.Create(rc.dir, names[static_cast<size_t>(i)], i,
                        ElementsFileHeader(TableName(b, i), s.timeColumnKind, elements.elementPair),
                        error))
        return CreateError("DrawElementsScreen", __LINE__, error, files.Error());
    }
    s.firstRecord = false;
  }
  const double J = kJulianDayJ2000 + scene.epoch - rc.deltaTDays;
  const std::string time = TimeColumn(s.timeColumnKind, J, false);
  bool ok = true;
  std::string line;  // one record, reused for every body
  line.reserve(256);
  for (size_t k = 0; k < files.Count(); ++k) {
    const int i = files.Body(k);
    // Passes over a file whose body number the present scene does not hold.
    if (i < 1 || i > scene.bodyCount) continue;
    const ElementRow r = ComputeElementRow(scene, elements, i);
    line.assign(time);
    line += ' ';
    AppendElementColumns(line, r, scene, elements, ElementStyle::Record);
    line += '\n';
    ok = files.Append(k, line) && ok;
  }
  return ok ? "" : RecordError("DrawElementsScreen", __LINE__, files);
}

// ---------------------------------------------------------------- set-up

bool FileOutputSetup(platform::Console& console, const BodySet& b, bool elementsActive,
                     int firstBody, double outputStep, FileOutputSettings& s) {
  // Left margin that centres a layout of 81 columns: a console 121 wide gives 20.
  const int m = (console.Width() - 81) / 2;
  console.SetColor(kYellow, kBlue);
  console.PrintAt(3, m + 22, "Screen Output will be suspended and");
  console.PrintAt(4, m + 18, "Records will be written to the following files: ");
  // Element runs create no log, so it is announced for the ephemeris layouts alone.
  if (!elementsActive) console.PrintAt(6, 34, "OUTPUT  .LOG");
  const int last = std::min(b.bodyCount, kLastFileBody);
  const std::vector<std::string> names = OutputFileNames(b, std::max(last, 0));
  // An index outside the list gives an empty text, so with very few bodies the lines for the
  // neighbours of the first and last body stay blank.
  auto nameOf = [&](int i) {
    return i >= 0 && i <= last ? names[static_cast<size_t>(i)] : std::string();
  };
  console.PrintAt(8, m + 34, nameOf(firstBody));
  console.PrintAt(9, m + 34, nameOf(firstBody + 1));
  console.PrintAt(10, m + 34, "............");
  console.PrintAt(11, m + 34, "............");
  console.PrintAt(13, m + 34, nameOf(last - 1));
  console.PrintAt(14, m + 34, nameOf(last));
  console.PrintAt(19, m + 31, "S  Writes only minor bodies");
  console.PrintAt(20, m + 31, "M  Writes only major bodies");
  console.PrintAt(17, m + 31, "O.K.?  (Y, N, M or S) ");

  std::string key;
  for (;;) {
    const platform::InputEvent e = console.WaitEvent();
    if (e.kind == platform::InputEvent::Kind::Key) {
      key = Upper(e.key);
      break;
    }
    if (e.kind == platform::InputEvent::Kind::Click && e.row == 17) {
      const int col = e.col - m;
      // These are the places of the letters in the prompt, which starts at column m + 31: Y is its
      // ninth character, hence 39. A new wording of the prompt needs new numbers here. A click
      // elsewhere is ignored, while any key ends the wait.
      key = col == 39 ? "Y" : col == 42 ? "N" : col == 45 ? "M" : col == 50 ? "S" : "";
      if (!key.empty()) break;
    }
  }
  console.SetColor(kYellow, kBlue);
  console.Clear();
  if (key == "Y")
    s.outputSelection = 0;
  else if (key == "S")
    s.outputSelection = -1;
  else if (key == "M")
    s.outputSelection = 1;
  else
    return false;
  s.firstRecord = true;

  console.PrintAt(9, m + 22, "Enter number of records [default = 100] ");
  console.ShowCursor(true);
  const std::string typed = console.ReadLine(10);
  console.ShowCursor(false);
  char* end = nullptr;
  const double value = std::strtod(typed.c_str(), &end);
  // Halves go to the even neighbour in the default rounding mode: 2.5 becomes 2, and 0.5 becomes 0
  // and is refused. Text after the number is ignored, so "12abc" counts as 12.
  const double rounded = std::nearbyint(value);
  const bool blank = typed.find_first_not_of(" \t") == std::string::npos;
  // Written as a negated comparison so that NaN, which strtod accepts as input, is refused too.
  // The range test comes before the cast, so the value always fits an int.
  const bool refused = end == typed.c_str() || !(rounded >= 1) || rounded > 9999999;
  s.recordCount = refused ? 100 : static_cast<int>(rounded);
  // The default taken for an entry that is no count is said (an empty line
  // asks for it, and needs no word).
  if (refused && !blank) {
    // The search cannot fail here, because a blank entry was excluded by the test above.
    std::string shown = typed.substr(typed.find_first_not_of(" \t"));
    if (shown.size() > 10) shown = shown.substr(0, 9) + "~";
    console.PrintAt(18, m + 22,
                    "100 records: '" + platform::Utf8ToCp437(shown) + "' is no count from 1 to 9999999",
                    kLightRed, kBlue);
  }
  // 4096 records still get a log, 4097 do not.
  s.logEnabled = s.recordCount < kLogRecordLimit;
  s.runSpan = outputStep * s.recordCount;

  console.PrintAt(10, m + 22, "Do you want Time to be recorded as:");
  static const char* const kItems[] = {"Date   (D) ", " JD    (J) ", " Jy    (Y) ", " JCy   (C) ",
                                       " JMy   (M) "};
  // Item k stands in row 12 + k and means time column kind k. The items, the letters below and the
  // cases of TimeColumn must keep the same order, since the click uses the row and the key uses
  // the position: J gives 1, and so does a click on row 13.
  for (int k = 0; k < 5; ++k) console.PrintAt(12 + k, m + 25, kItems[k]);
  static const std::string kLetters = "DJYCM";
  for (;;) {
    const platform::InputEvent e = console.WaitEvent();
    if (e.kind == platform::InputEvent::Kind::Key) {
      const std::string k = Upper(e.key);
      const size_t at = k.size() == 1 ? kLetters.find(k[0]) : std::string::npos;
      if (at != std::string::npos) {
        s.timeColumnKind = static_cast<int>(at);
        break;
      }
    } else if (e.kind == platform::InputEvent::Kind::Click && e.row >= 12 && e.row <= 16 &&
               e.col >= m + 25 && e.col <= m + 35) {
      s.timeColumnKind = e.row - 12;
      break;
    }
  }
  for (int row = 19; row <= 25; ++row) console.PrintAt(row, 1, std::string(console.Width(), ' '), kYellow, kBlue);
  console.PrintAt(21, m + 25, "Writing Output to Disk Files ... ", kYellow, kBlue);
  // The empty bar: 54 black cells at the same row and column where UpdateProgress later fills in
  // its blocks.
  console.PrintAt(23, m + 14, std::string(54, ' '), kLightRed, kBlack);
  console.Refresh();
  return true;
}

// -------------------------------------------------------------- progress

bool UpdateProgress(platform::Console& console, ProgressDisplay& p, double f, double now,
                    bool adaptive) {
  const int off = (console.Width() - 81) / 2;
  f = std::clamp(f, 0.0, 1.0);
  // The bar has 54 cells, so a fraction of 0.5 gives 27 cells and 50 percent.
  const int bar = static_cast<int>(std::lround(54 * f));
  const int percent = static_cast<int>(std::lround(100 * f));
  // Draws when the bar grows or more than a second has passed, so frequent calls cost little. The
  // start value of lastDraw lets the first call through.
  if (bar > p.bar || now - p.lastDraw > 1) {
    p.lastDraw = now;
    if (bar > p.bar) {
      console.PrintAt(23, off + 14, std::string(static_cast<size_t>(bar), static_cast<char>(178)),
                      kLightRed, kBlack);
      p.bar = bar;
    }
    if (percent > p.percent) {
      p.percent = percent;
      if (adaptive && console.Height() >= 28)
        console.PrintAt(28, off + 28, "Adaptive Stepsize On", kYellow, kBlue);
      console.PrintAt(23, off + 69, FormatMask("###", percent) + "%", kYellow, kBlue);
      // The counter climbs from -10 by one per percent update. The third update reaches -7 and
      // still resets the reference below; the fourth reaches -6 and shows the first estimate, so
      // the uneven start of a run is left out of it.
      p.counter = p.counter < 0 ? p.counter + 1 : percent;
      const double e = now - p.refTime;
      if (e < 40000 && p.counter > -7 && f > p.refFraction) {
        // Assumes the rest runs at the pace since the reference: from 0.03 to 0.04 in 6 seconds
        // leaves 0.96 * 6 / 0.01 = 576 seconds, or 9.6 minutes. The test above keeps the divisor
        // positive.
        double minutes = ((1 - f) * e / (f - p.refFraction)) / 60;
        const double hours = std::floor(minutes / 60);
        minutes -= 60 * hours;
        console.PrintAt(25, off + 27,
                        "Time left:" + FormatMask("######", hours) + " h" +
                            (hours == 0 ? FormatMask(" ##.#", minutes) : FormatMask(" ##", minutes)) +
                            " m",
                        kYellow, kBlue);
        // After an hour the reference moves up to the present, so the estimate follows the recent
        // pace and not the average of the whole run.
        if (e > 3600) p.refTime = now, p.refFraction = f;
      } else {
        p.refTime = now, p.refFraction = f;
      }
    }
  }
  // This reads without waiting, and any key but Esc is taken and dropped. After an Esc, WaitKey
  // holds the run until the question is answered.
  const std::string key = console.InKey();
  if (key != "\x1b") return false;
  console.PrintAt(25, off + 10,
                  " Press Esc again if you want to stop, any other key to continue ", kYellow,
                  kBlue);
  const std::string again = console.WaitKey();
  if (again == "\x1b") return true;
  // The blanks cover the whole question and also the time estimate in the same row, which returns
  // with a later percent update.
  console.PrintAt(25, off + 10, std::string(66, ' '), kYellow, kBlue);
  return false;
}

}  // namespace travo::reduce
