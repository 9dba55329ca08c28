/*
 * Runs the console dialogs that pick asteroids, a comet or a star magnitude and pass the choice on
 * through files in the work directory. The two body selections write an element file, which
 * ConvertForReload turns into DAT.TMP, raising the reload flag if bodies came out. The star prompt
 * loads straight into the caller's catalogue, with an optional region filter and selection list.
 * Each dialog catches RunError itself, prints it on the console and returns a result that reads as
 * nothing chosen or not loaded, so callers must test that result.
 */
#include "session/catalog_dialogs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "catalog/designations.h"
#include "core/errors.h"
#include "core/safe_write.h"
#include "core/text.h"
#include "files/saved_state.h"
#include "platform/cp437.h"
#include "platform/system.h"
#include "session/file_selection.h"

namespace travo::session {

using namespace catalog;

// ---------------------------------------------------------------- asteroids

namespace {

// A filter file the user edits: made on first use from the template (or the
// text when the template cannot be read) as a new file, never through a
// symbolic link planted at its name. Throws RunError naming the file and the
// cause when it cannot be made.
void CreateOnFirstUse(const std::string& path, const std::string& templatePath,
                      const std::string& text) {
  // Messages carry only the part after the last slash; without a slash, find_last_of gives npos,
  // which wraps to 0 and keeps the whole path.
  const std::string name = path.substr(path.find_last_of('/') + 1);
  struct stat st{};
  // lstat looks at the link itself, so even a link whose target does not exist is found here and
  // refused. With stat it would pass for a missing file.
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) TRAVO_FAIL(kErrPermissionDenied, name + ": " + DescribeWriteError(ELOOP));
    return;  // the user's own filter
  }
  // The given text stays in force when the template is absent, unreadable or empty, so the user
  // never starts with an empty filter because of a bad template.
  std::string content = text;
  if (!templatePath.empty()) {
    std::ifstream in(templatePath, std::ios::binary);
    std::ostringstream shipped;
    if (in && (shipped << in.rdbuf()) && !shipped.str().empty()) content = shipped.str();
  }
  int error = 0;
  if (!CreateNewFile(path, content, &error))
    TRAVO_FAIL(WriteErrorNumber(error), name + ": " + DescribeWriteError(error));
}

}  // namespace

namespace {

// The generator's seed when the dialog is given none: the time of day.
long long ClockSeed() {
  const platform::LocalTime t = platform::LocalTimeNow();
  return TimeOfDaySeed(t.hour, t.minute, t.second);
}

// State of one asteroid dialog, kept from entry to entry: the bodies chosen so far, the filter
// last read and the last clone switch. The console, library and options are held by reference and
// must outlive it.
struct DialogRun {
  platform::Console& console;
  const AsteroidLibrary& lib;
  const AsteroidDialogOptions& options;
  AsteroidFilter filter;
  bool filterRead = false;
  std::string cfgDir;
  LibraryRandom random;
  std::vector<SelectedAsteroid> chosen;
  // Set once and not counted down: Add compares it with the size of chosen plus the new bodies.
  int limit;          // bodies that may still be added
  int row, col;
  AsteroidSelection result;

  DialogRun(platform::Console& c, const AsteroidLibrary& l, const AsteroidDialogOptions& o, int lim)
      : console(c), lib(l), options(o), random(o.seed > 0 ? o.seed : ClockSeed()), limit(lim) {
    // A 25-line screen puts the prompt on row 19; row + 1 then takes the search notice and the
    // count, row + 2 the messages.
    row = o.row > 0 ? o.row : std::max(1, c.Height() - 6);
    // Inside the 81-column frame of the menu: its 79 inner columns from column 2.
    col = std::max(1, (c.Width() - 81) / 2 + 2);
  }

  // UTF-8: an entry the user typed is shown as itself.
  void Message(const std::string& text) {
    // The whole line is blanked first so that a shorter text leaves no remains of a longer one; an
    // empty text therefore just clears it.
    console.PrintAt(row + 2, col, std::string(79, ' '));
    console.Locate(row + 2, col);
    console.PrintUtf8(text);
  }

  // Puts one library body, or its clones, on the chosen list. A body that fails the filter is
  // dropped without a message; one that does not fit is refused with one.
  void Add(int number, const AsteroidEntry& e) {
    if (e.filter && !PassesFilter(filter, number, lib.Record(number))) return;
    // The room is checked before the clones are made: a clone count typed far
    // beyond the body capacity must not be generated first.
    UncertaintyRecord u;
    const bool known = lib.Uncertainty(number, u);
    // An entry is refused whole, not cut to fit. With limit 10 and 8 chosen, 5 clones would make
    // 13 and nothing is added; without an uncertainty record the same entry counts as 1, makes 9
    // and fits. The sum is done in long long so that a huge clone count cannot overflow it.
    const long long wanted = e.clones > 0 && known ? e.clones : 1;
    if (static_cast<long long>(chosen.size()) + wanted > limit) {
      Message("No room for more bodies");
      return;
    }
    // Clones asked for without uncertainties: only the nominal orbit is
    // added; say so, and where the uncertainties come from (astorb.dat).
    if (e.clones > 0 && !known)
      Message(lib.coveredCount == 0
                  ? "No clones: the library has no uncertainties (travo-mkdata --astorb astorb.dat)"
                  : "No clones: asteroid " + std::to_string(number) + " has no uncertainty record");
    auto list = MakeClones(lib, number, e.clones, CloneFactor(e.cloneMode), random);
    chosen.insert(chosen.end(), list.begin(), list.end());
  }

  // Returns the record number for a name, or 0. The text must already be in upper case, because
  // only the stored name is converted before the comparison.
  int FindName(const std::string& text) {
    console.PrintAt(row + 1, col, " Searching ... ");
    console.Refresh();
    // A provisional designation in either form ("2022 OU15", "K22O15U")
    // names an unnumbered body (its packed record name) or a numbered one
    // whose name is still that designation.
    const std::string packed = PackDesignation(text);
    // The first record that merely contains the text is remembered while the scan goes on for an
    // exact match. If record 3 is XABC and record 9 is ABC, the text ABC returns 9; without record
    // 9 it returns 3.
    int partial = 0;
    for (int n = 1; n <= lib.recordCount; ++n) {
      if (!lib.Present(n)) continue;
      const std::string stored = Trim(lib.Record(n).name);
      const bool provisional = IsPackedDesignation(stored);
      if (!packed.empty() && (provisional ? stored == packed : PackDesignation(stored) == packed))
        return n;
      const std::string name = Upper(provisional ? DesignationLabel(stored) : stored);
      if (name == text) return n;
      if (partial == 0 && name.find(text) != std::string::npos) partial = n;
    }
    // An exact match returns without this blanking; the count that SelectAsteroids prints on the
    // same row after the entry is longer than the notice and covers it.
    console.PrintAt(row + 1, col, std::string(15, ' '));
    return partial;
  }

  // Carries out one parsed entry; depth is 0 for a typed entry and 1 for a line of a list file. A
  // list line with the filter switch opens the editor only if no filter has been read yet in this
  // dialog, otherwise it uses the one in memory.
  void Apply(const AsteroidEntry& e, int depth) {
    // Every "/F" entry opens the filter in the editor first (a list's lines share it).
    if (e.filter && (depth == 0 || !filterRead)) LoadFilter();
    // Noted before anything is added, so the result holds the last clone switch met, even if its
    // body was then not found or refused.
    if (e.clones > 0) {
      result.clones = e.clones;
      result.cloneMode = e.cloneMode;
    }
    switch (e.kind) {
      case AsteroidEntry::Kind::End: return;
      case AsteroidEntry::Kind::Number:
        // Records marked provisional count as missing here and in ranges; they can be chosen only
        // by name or designation.
        if (!lib.Present(e.first) || lib.Provisional(e.first))
          Message("Asteroid " + e.text + " not in Library");
        else Add(e.first, e);
        return;
      case AsteroidEntry::Kind::Range: {
        // The end is cut to the last record, so a range typed far too long costs no extra passes.
        const int last = std::min(e.last, lib.recordCount);
        int found = 0;
        for (int n = e.first; n <= last; ++n)
          if (lib.Present(n) && !lib.Provisional(n)) Add(n, e), ++found;
        // found counts the records present, not the bodies accepted. A range whose bodies all fail
        // the filter thus shows no message.
        if (found == 0) Message("Asteroid " + e.text + " not in Library");
        return;
      }
      case AsteroidEntry::Kind::Name: {
        const int n = FindName(e.text);
        if (n == 0) Message("Asteroid " + e.text + " not in Library");
        else Add(n, e);
        return;
      }
      case AsteroidEntry::Kind::ListFile: {
        // A list names further entries; lists inside lists are not followed.
        std::ifstream in(platform::JoinPath(options.workDir, e.text));
        if (!in) {
          std::string lower = e.text;  // file names as typed may be lower case
          for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          // The same stream can be reused, since a successful open clears the failure left by the
          // first attempt.
          in.open(platform::JoinPath(options.workDir, lower));
        }
        // The throw ends this entry only: SelectAsteroids shows it and asks again, keeping the
        // bodies already chosen.
        if (!in) TRAVO_FAIL(kErrFileNotFound, e.text);
        std::string line;
        while (std::getline(in, line)) {
          AsteroidEntry inner = ParseAsteroidEntry(line);
          // An End line is passed over rather than ending the dialog, so the lines after it still
          // count.
          if (inner.kind == AsteroidEntry::Kind::End || inner.kind == AsteroidEntry::Kind::ListFile ||
              depth > 0)
            continue;
          // A line's own clone switch wins over the list's. In a list asked for with 5 clones, a
          // line with 3 keeps 3 and a line with none gets 5.
          if (inner.clones == 0) inner.clones = e.clones, inner.cloneMode = e.cloneMode;
          inner.filter = inner.filter || e.filter;
          Apply(inner, depth + 1);
        }
        return;
      }
    }
  }

  // Creates the filter file if needed, lets the user edit it, then reads it, in that order, so
  // that the edits take effect at once.
  void LoadFilter() {
    const std::string path = platform::JoinPath(options.workDir, "FILTER.AST");
    // First use: start from the shipped template (no bounds), else write it.
    CreateOnFirstUse(path, cfgDir.empty() ? "" : platform::JoinPath(cfgDir, "FILTER.AST"),
                     AsteroidFilterText(DefaultAsteroidFilter()));
    if (options.runEditor) options.runEditor(path);
    else platform::RunEditor(path, &console);
    filter = ReadAsteroidFilter(path);
    // Set only after a successful read. If the read throws, the old filter stays and the next list
    // line that wants one opens the editor again, provided none was read earlier.
    filterRead = true;
  }
};

}  // namespace

AsteroidSelection SelectAsteroids(platform::Console& console, const SessionState& state,
                                  int bodyCount, const AsteroidDialogOptions& options) {
  // Holds the line of the latest marked stage, as a fallback for errors that carry no line of
  // their own.
  int line = __LINE__;
  AsteroidSelection none;
  try {
    const AsteroidLibrary lib = LoadAsteroidLibrary(LibraryDir(state.binDir, kAsteroidLibraryFile));
    // With capacity 8016, 20 bodies and 10 major ones, 8016 - 20 - 3 leaves 7993. A negative
    // result becomes 0: the dialog still runs, but every body is refused.
    const int limit = std::max(0, state.bodyCapacity - std::max(bodyCount, state.majorCount) - 3);
    DialogRun run(console, lib, options, limit);
    run.cfgDir = state.cfgDir;
    console.SetColor(14, 1);
    for (;;) {
      console.PrintAt(run.row, run.col, std::string(79, ' '));
      console.PrintAt(run.row, run.col, kAsteroidPrompt);
      console.ShowCursor(true);
      line = __LINE__;
      // Prompt and answer share the 79 inner columns, so a longer prompt shortens the entry.
      const int room = 79 - static_cast<int>(std::strlen(kAsteroidPrompt));
      const std::string answer =
          options.readLine ? options.readLine(console, room) : console.ReadLine(room);
      console.ShowCursor(false);
      const AsteroidEntry entry = ParseAsteroidEntry(answer);
      if (entry.kind == AsteroidEntry::Kind::End) break;
      run.Message("");
      line = __LINE__;
      // A bad list file or filter spoils this entry only.
      TrapFaults([&] { run.Apply(entry, 0); }, [&](const RunError& e) {
        run.Message(FormatErrorWithReason(e, "SelectAsteroids", e.line()));
      });
      char count[64];
      std::snprintf(count, sizeof count, " %zu Bodies selected ", run.chosen.size());
      console.PrintAt(run.row + 1, run.col, count);
    }
    // No file is touched when nothing was chosen, so an AST.TMP from an earlier run may remain;
    // written == 0 tells the caller not to use it.
    if (run.chosen.empty()) return none;
    line = __LINE__;
    WriteTextAtomically(platform::JoinPath(options.workDir, "AST.TMP"), AstTmpText(lib, run.chosen));
    WriteTextAtomically(platform::JoinPath(options.workDir, "FOUNDAST.LST"), FoundListText(run.chosen));
    // Filled in only after both files are written. If either write throws, the catch below returns
    // the empty result.
    run.result.written = static_cast<int>(run.chosen.size());
    return run.result;
  } catch (const RunError& e) {
    console.PrintAt(console.Height(), 1,
                    platform::Utf8ToCp437(FormatErrorWithReason(e, "SelectAsteroids", e.line() ? e.line() : line)));
    return none;
  }
}

LibraryKeyResult ConvertForReload(platform::Console& console, SessionState& state,
                                  const std::string& elementFile, const std::string& workDir,
                                  Real sunMass) {
  LibraryKeyResult r;
  const std::string out = platform::JoinPath(workDir, "DAT.TMP");
  const files::ConvertResult c =
      ConvertElementFileShown(state, false, elementFile, out, sunMass, nullptr, &console);
  if (!c.ok) {
    r.message = c.message;
    console.PrintAt(console.Height(), 1, c.message);
    return r;
  }
  // A conversion can succeed with no bodies; reloadFile is then set although added is false, so
  // callers must go by added.
  r.added = c.count > 0;
  r.count = c.count;
  r.reloadFile = out;
  r.perihelionBelowQuarter = c.perihelionBelowQuarter;
  r.perihelionBelowEighth = c.perihelionBelowEighth;
  // Raised here but not lowered when nothing was converted, which leaves an earlier request as it
  // was.
  if (r.added) state.reloadFromTemp = kOn;
  return r;
}

LibraryKeyResult AddAsteroidsKey(platform::Console& console, SessionState& state, int bodyCount,
                                 Real sunMass, const AsteroidDialogOptions& options) {
  const AsteroidSelection sel = SelectAsteroids(console, state, bodyCount, options);
  // Stops before the conversion, which would otherwise pick up whatever AST.TMP is lying in the
  // directory.
  if (sel.written == 0) return LibraryKeyResult{};
  LibraryKeyResult r = ConvertForReload(console, state, platform::JoinPath(options.workDir, "AST.TMP"),
                                        options.workDir, sunMass);
  r.clones = sel.clones;
  r.cloneMode = sel.cloneMode;
  // Both keys write the same DAT.TMP, so the comet flag must go once asteroids have replaced its
  // contents.
  if (r.added) state.cometTemp = false;
  return r;
}

// ---------------------------------------------------------------- comets

CometSelection SelectComet(platform::Console& console, SessionState& state,
                           const CometDialogOptions& options) {
  int line = __LINE__;
  CometSelection result;
  try {
    line = __LINE__;
    const CometLibrary lib = LoadCometLibrary(LibraryDir(state.binDir, kCometLibraryFile));
    // options.col counts within the centred 81-column frame: column 13 stays 13 on an 80-column
    // screen and becomes 33 on one of 121.
    const int col = std::max(1, (console.Width() - 81) / 2 + options.col);
    for (;;) {
      console.PrintAt(options.row, col, std::string(60, ' '));
      console.PrintAt(options.row, col, kCometPrompt);
      console.ShowCursor(true);
      line = __LINE__;
      const std::string entry =
          Trim(options.readLine ? options.readLine(console, 40) : console.ReadLine(40));
      console.ShowCursor(false);
      if (entry.empty() || entry == "0") return result;
      const int k = FindComet(lib, entry);
      // Clears the message of the previous try before the new result is known.
      console.PrintAt(options.row + 2, col, std::string(60, ' '));
      if (k == 0) {
        console.PrintAt(options.row + 2, col, "Comet ");
        console.PrintUtf8(entry);  // as typed
        console.Print(" not in Library");
        continue;
      }
      const CometRecord r = lib.Record(k);
      line = __LINE__;
      WriteTextAtomically(platform::JoinPath(options.workDir, "COMET.TMP"), CometTmpText(r));
      result.written = true;
      result.record = k;
      result.shortName = CometShortName(r);
      // Set only after COMET.TMP is written, so a failed write leaves the session state unchanged.
      state.cometTemp = true;
      return result;
    }
  } catch (const RunError& e) {
    console.PrintAt(console.Height(), 1,
                    platform::Utf8ToCp437(FormatErrorWithReason(e, "SelectComet", e.line() ? e.line() : line)));
    return CometSelection{};
  }
}

LibraryKeyResult AddCometKey(platform::Console& console, SessionState& state, Real sunMass,
                             const CometDialogOptions& options) {
  const CometSelection sel = SelectComet(console, state, options);
  // True after a cancel and after a trapped fault alike; in both cases the screen is cleared.
  if (!sel.written) {
    console.Clear();
    return LibraryKeyResult{};
  }
  LibraryKeyResult r = ConvertForReload(console, state, platform::JoinPath(options.workDir, "COMET.TMP"),
                                        options.workDir, sunMass);
  r.cometShortName = sel.shortName;
  // SelectComet has already set the flag, before the conversion, so it is taken back when no body
  // came out.
  if (!r.added) state.cometTemp = false;
  return r;
}

// ---------------------------------------------------------------- stars

bool LoadStarCatalogue(platform::Console& console, const SessionState& state,
                       StarCatalogue& catalogue, const StarPromptOptions& options) {
  int line = __LINE__;
  try {
    line = __LINE__;
    const int limit = ReadCatalogueLimit(state.binDir);
    catalogue.catalogueLimit = limit;
    const int column = options.column > 0 ? options.column : (console.Width() - 81) / 2 + 2;
    char limitText[32];
    // The limit is shown as a magnitude with one decimal: 300 gives 75 and so 7.5, while 250 gives
    // 62.5, rounded to 63, and so 6.3.
    std::snprintf(limitText, sizeof limitText, "%.1f", std::round(limit / 4.0) / 10.0);
    console.PrintAt(options.row, column,
                    std::string("Enter Max Magnitude of Stars (0.1-") + limitText +
                        ") [default = 7.0] ");
    // A key typed ahead (during the title) takes the default. Keys of a script
    // are the answers themselves, not type-ahead.
    std::string answer;
    line = __LINE__;
    // Scripted must be tested first, because InKey takes a key from the input and would swallow
    // the start of a scripted answer. A key typed ahead is used up here and the answer stays
    // empty.
    if (console.Scripted() || console.InKey().empty()) answer = console.ReadLine(24);
    const StarRequest request = ParseMagnitudeEntry(answer, limit);
    // Written even when empty, so the caller's string does not keep a note from an earlier call.
    if (options.note) *options.note = request.note;
    if (!request.note.empty())
      console.PrintAt(options.row, column, platform::Utf8ToCp437(request.note) + std::string(20, ' '));

    const std::string workDir = options.workDir;
    RegionFilter region;
    bool useRegion = false;
    if (request.regionFilter) {
      line = __LINE__;
      const std::string filterPath = platform::JoinPath(workDir, "FILTER.STR");
      // First use: start from the shipped template (the whole sky).
      CreateOnFirstUse(filterPath, platform::JoinPath(state.cfgDir, "FILTER.STR"),
                       "RA (h)    centre, half-width:    12.0   12.0\n"
                       "Dec (deg) centre, half-width:     0.0   90.0\n");
      console.Resize(80, 25);
      if (options.runEditor)
        options.runEditor(filterPath);
      else
        platform::RunEditor(filterPath, &console);
      // An unreadable filter applies no region; the fault is shown.
      useRegion = TrapFaults([&] { region = ReadRegionFilter(filterPath); }, [&](const RunError& e) {
        console.PrintAt(2, 1, platform::Utf8ToCp437(FormatErrorWithReason(e, "ReadRegionFilter", e.line())));
      });
    }
    std::vector<int32_t> selected;
    // Kept apart from the list itself so that an existing but empty list is passed on as an empty
    // selection, not as none.
    bool useSelection = false;
    if (request.selection) {
      // The user's list in the work directory (CFG/ holds only an empty example).
      const std::string selPath = platform::JoinPath(workDir, "SelStar.dat");
      if (platform::FileExists(selPath)) {  // without the file the switch is ignored
        selected = ReadSelection(selPath);
        useSelection = true;
      }
    }
    // input points at the local region and selected, so both must live until LoadStars returns.
    StarLoadInput input;
    input.binDir = state.binDir;
    input.request = request;
    input.region = useRegion ? &region : nullptr;
    input.selected = useSelection ? &selected : nullptr;
    line = __LINE__;
    LoadStars(input, catalogue);
    // A fault here also returns false, although LoadStars has already run; the catalogue's
    // contents mean nothing to the caller without a true result.
    ReadConstellationLabels(state.cfgDir, catalogue);
    return true;
  } catch (const RunError& e) {
    console.PrintAt(options.row, 1,
                    platform::Utf8ToCp437(FormatErrorWithReason(e, "LoadStarCatalogue", e.line() ? e.line() : line)));
    return false;
  } catch (const std::bad_alloc&) {
    // Memory running out is not a RunError, so it needs its own handler; it is reported as an
    // overflow at the last marked stage.
    console.PrintAt(options.row, 1, FormatError(kErrOverflow, "LoadStarCatalogue", line));
    return false;
  }
}

}  // namespace travo::session
