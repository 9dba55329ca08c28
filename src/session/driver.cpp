#include "session/driver.h"

#include <fpu_control.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "catalog/sites.h"
#include "core/errors.h"
#include "core/folder_lock.h"
#include "core/math_helpers.h"
#include "core/time_origins.h"
#include "frame/precession_table.h"
#include "platform/cp437.h"
#include "platform/key_script.h"
#include "platform/system.h"
#include "reduce/site_dialog.h"
#include "session/catalog_dialogs.h"
#include "session/dialogs.h"
#include "session/folder_claim.h"
#include "session/main_menu.h"
#include "session/screens.h"
#include "session/session_loop.h"
#include "session/text_value.h"
#include "timescale/delta_t.h"

namespace travo::session {

namespace {

using platform::Console;

constexpr const char* kProgramFile = "travo";
constexpr const char* kProgramDirVariable = "TRAVO11DIR";

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string WithSlash(const std::string& dir) {
  if (dir.empty() || dir.back() == '/') return dir;
  return dir + "/";
}

// The x87 unit keeps 64-bit mantissas for the whole session (the Linux
// default, set here so that nothing loaded before can have changed it).
void SetExtendedPrecision() {
#if defined(__x86_64__) || defined(__i386__)
  fpu_control_t cw;
  _FPU_GETCW(cw);
  cw = static_cast<fpu_control_t>((cw & ~_FPU_EXTENDED) | _FPU_EXTENDED);
  _FPU_SETCW(cw);
#endif
}


}  // namespace

namespace {

// Menu items 1..5: scan the data set unless it is the one scanned before, ask
// the date (within the data set's years) and the output step.
void StartFromDate(Session& session, int kind) {
  Console& console = *session.console;
  SessionState& state = session.state;
  UseDataSetKind(session, kind);

  DateEntry entry;
  for (;;) {
    const int width = console.Width();
    console.SetColor(14, 1);
    console.Clear();
    DrawScreenFrame(console, 14, 1, 26, width);
    DrawTitleBanner(console, session.tables.bannerLines, 11, 2, 14, width);
    AskDateOptions options;
    options.consoleWidth = width;
    options.timeZoneHours = state.timeZoneHours;
    entry = AskDate(console, options);
    // A Julian Day is checked by the year it falls in, as a calendar date is.
    if (entry.year >= session.firstYear && entry.year <= session.lastYear) break;
    console.Beep();
    console.SetColor(14, 1);
    console.Clear();
    console.Print("  Allowed Range is  " + std::to_string(session.firstYear) + " to " +
                  std::to_string(session.lastYear));
    console.PrintAt(2, 1, "  Press a key to continue  ");
    console.WaitKey();
  }
  session.startAtRecord = entry.startAtRecord;
  session.loadEpoch = EntryEpochTT(entry, session.run.deltaT) - kCalendarShift;

  // The output step: 0 becomes 1 day; a negative step turns the back-step toggle on.
  double step = AskTabStep(console, console.Width());
  if (step == 0) step = 1;
  session.backStep = step < 0;
  state.tabStep = std::fabs(step);
  state.recordCount = 9999999;
  state.outputStep = state.stepScale * state.tabStep / session.tables.unitsPerDay[static_cast<size_t>(state.timeUnit)];

  StartFromLoadedDataSet(session, kind);
}

// MAIN's handler: the error line, a diagnostic line, a key, the end. Returns
// the two lines for stderr, written once the terminal is given back.
std::string ReportMainError(Console& console, int number, int line, const std::string& detail) {
  console.ShowCursor(true);
  console.SetColor(14, 1);
  const int row = console.Height() >= 3 ? console.Height() - 2 : 1;
  const std::string message = FormatError(number, "MAIN", line);
  console.PrintAt(row, 2, message);
  console.PrintAt(row + 1, 2, detail.substr(0, static_cast<size_t>(std::max(console.Width() - 3, 0))));
  try {
    console.WaitKey();
  } catch (const platform::ScriptExhausted&) {
  } catch (const platform::DumpFailed&) {
    // the dump that failed is the reason for this message or comes after it
  }
  return "travo: " + message + "\ntravo: " + detail + "\n";
}

}  // namespace

std::string FindProgramDir(const ProgramDirInputs& in) {
  if (in.programFileHere) return "";
  if (in.envDir && *in.envDir) return WithSlash(in.envDir);
  // Neither here nor named: the data installed beside the executable, or,
  // for an installed program (/usr/bin/travo), under the prefix's share/travo.
  if (!in.executablePath.empty()) {
    const std::filesystem::path exeDir = std::filesystem::path(in.executablePath).parent_path();
    const std::filesystem::path shared = exeDir.parent_path() / "share" / "travo";
    std::error_code ec;
    if (!std::filesystem::is_directory(exeDir / "BIN", ec) &&
        std::filesystem::is_directory(shared / "BIN", ec))
      return WithSlash(shared.string());
    return WithSlash(exeDir.string());
  }
  return "";
}

std::string ProgramDirFor(const ProgramDirInputs& in) {
  if (EndsWith(in.tail, "USERDATA") || EndsWith(UpperCase(in.currentDir), "USERDATA"))
    return "../";
  return FindProgramDir(in);
}

void SetDirectories(SessionState& state, const std::string& programDir) {
  state.programDir = programDir;
  state.binDir = programDir + "BIN/";
  state.ascDir = programDir + "ASC/";
  state.imgDir = programDir + "IMG/";
  state.cfgDir = programDir + "CFG/";
}

void StartUp(Session& session, const CommandLine& commandLine) {
  Console& console = *session.console;
  SessionState& state = session.state;
  session.selectedSearchBody = -1;

  // The local time offset from the system's zone rules for today (summer time
  // included exactly when it applies).
  state.timeZoneHours = platform::UtcOffsetHoursNow();

  const double now = console.system().WallClockSeconds();
  session.random.seed(static_cast<uint32_t>(std::fmod(now, 86400.0) * 1000.0));

  state.stepHalvings = StepHalvingsFromTail(commandLine.tail);
  state.bodyCapacity = BodyCapacityFromTail(commandLine.tail);
  state.threadCount = commandLine.threads;

  ProgramDirInputs dirs;
  dirs.tail = commandLine.tail;
  std::error_code ec;
  dirs.currentDir = std::filesystem::current_path(ec).string();
  dirs.programFileHere = platform::FileSize(kProgramFile) >= 0;
  dirs.envDir = std::getenv(kProgramDirVariable);
  dirs.executablePath = platform::ExecutablePath();
  SetDirectories(state, ProgramDirFor(dirs));

  catalog::SizeStarCatalogue(state.binDir, session.stars);
  AllocateSessionArrays(session);

  console.SetColor(14, 1);
  console.Clear();
  console.Resize(81, 26);
  console.ShowCursor(false);
  session.tables.bannerLines = ReadBannerLines(state.ascDir + "TITLE.110");
  ShowTitleScreen(session);
  // The star catalogue with its limiting-magnitude prompt (on the title
  // screen's last rows); a missing catalogue is reported and the session goes on.
  // A magnitude replaced by the default or a limit is said on the menu that follows.
  StarPromptOptions stars;
  stars.note = &session.menuNotice;
  LoadStarCatalogue(console, state, session.stars, stars);

  session.geoPlaces = catalog::ReadGeoSites(state.cfgDir + "GEOSITES.DAT");
  LoadStartUpTables(session);
}

void AllocateSessionArrays(Session& session) {
  SessionState& state = session.state;
  try {
    session.bodies.Allocate(state.bodyCapacity);
    session.bodyColours.assign(static_cast<size_t>(state.bodyCapacity) + 2, 0);
  } catch (const std::bad_alloc&) {
    TRAVO_FAIL(kErrOutOfMemory, "no memory for " + std::to_string(state.bodyCapacity) + " bodies");
  } catch (const std::length_error&) {
    TRAVO_FAIL(kErrOutOfMemory, "no memory for " + std::to_string(state.bodyCapacity) + " bodies");
  }
}

void LoadStartUpTables(Session& session) {
  SessionState& state = session.state;
  BuildFixedTables(session.tables);
  session.tables.precession = frame::LoadPrecessionTable(state.binDir + "PRECDAT.BIN");
  // Observed and reconstructed Delta-T for the automatic mode; a data directory
  // made before the table existed keeps the built-in polynomials alone.
  const std::string deltaTTable = state.ascDir + "DELTAT.DAT";
  if (std::filesystem::exists(deltaTTable)) timescale::LoadDeltaTTable(deltaTTable);
  ReadBodyColours(state.ascDir + "COLORS.DAT", session.bodyColours);

  const Real obliquity = state.obliquityJ2000 * kPi / 648000;
  state.sinObliquityJ2000 = sinl(obliquity);
  state.cosObliquityJ2000 = cosl(obliquity);
  session.dynamics = DynamicalOptions{};  // solar mass loss on, trapping off, the rest default

  SetExtendedPrecision();
}

void RandomBodyColours(Session& session) {
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  auto component = [&] { return static_cast<int>(std::lround(25 + 230 * uniform(session.random))); };
  for (size_t i = kFileBodyColours; i < session.bodyColours.size(); ++i) {
    const int red = component(), green = component(), blue = component();
    session.bodyColours[i] = red + 256 * green + 65536 * blue;
  }
}

void RunSessionTop(Session& session) {
  Console& console = *session.console;
  SessionState& state = session.state;
  for (;;) {
    // A site file that cannot be read keeps the previous site; its error
    // line stays in view on the menu.
    if (!reduce::ReadSessionSite(console, state, 24)) {
      session.menuNotice = WithReason(platform::Cp437ToUtf8(TrimBlanks(console.RowText(24))),
                                      platform::Cp437ToUtf8(TrimBlanks(console.RowText(25))));
      EchoToStderr(console, session.menuNotice);
    }
    console.Resize(console.Width(), 26);
    RandomBodyColours(session);
    // A file with geocentric orbits limited the slots and switched satellite
    // mode on for its session only.
    state.bodyCapacity = session.bodies.bodyCapacity;
    state.ownMajorBodies = kOff;
    state.satelliteMode = kOff;
    state.fullStateFile = kOff;

    const int choice = ShowMainMenu(session);
    session.loadedFileName.clear();
    state.reloadFromTemp = kOff;
    state.cometTemp = false;
    state.orderIndex = ConvertOrderChoice(state.orderChoice);

    if (choice == kMenuQuit) return;
    if (choice == 0) {
      console.SetColor(14, 1);
      console.Clear();
      StarPromptOptions stars;
      stars.note = &session.menuNotice;
      LoadStarCatalogue(console, state, session.stars, stars);
    } else if (choice == 6 || choice == 7) {
      std::string notice;
      StartFromFile(session, choice == 7, notice);
      session.menuNotice = notice;
    } else if (choice == 8 || choice == 9) {
      std::string notice;
      StartFromLibrary(session, choice == 9, notice);
      session.menuNotice = notice;
    } else {
      StartFromDate(session, choice);
    }
  }
}

void Shutdown(Console& console) {
  console.SetColor(7, 0);
  console.Clear();
  console.ShowCursor(true);
  console.Clear();
}

int RunMain(const std::vector<std::string>& args) {
  // Beyond the file-size limit a write fails with EFBIG, which the writers
  // report ("size limit") and survive, instead of the signal ending the
  // program in the middle of its work.
  std::signal(SIGXFSZ, SIG_IGN);
  const CommandLine commandLine = ParseCommandLine(args);
  if (!commandLine.error.empty()) {
    std::fprintf(stderr, "travo: %s\nTry 'travo --help'.\n", commandLine.error.c_str());
    return 2;
  }
  if (commandLine.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (commandLine.version) {
    std::fputs(VersionText().c_str(), stdout);
    return 0;
  }
  // A first argument naming an existing directory: change to it before anything else.
  if (!commandLine.words.empty()) {
    std::error_code ec;
    const std::string& dir = commandLine.words.front();
    if (std::filesystem::is_directory(dir, ec) && ::chdir(dir.c_str()) != 0) {
      std::fprintf(stderr, "travo: cannot change to %s\n", dir.c_str());
      return 1;
    }
  }

  timescale::SetDeltaTAutoModel(commandLine.deltaTPolynomials
                                     ? timescale::DeltaTAutoModel::kPolynomials
                                     : timescale::DeltaTAutoModel::kReconstruction);

  std::unique_ptr<Console> console;
  try {
    console = platform::MakeConsole(commandLine.console);
  } catch (const platform::KeyScriptError& e) {
    std::fprintf(stderr, "travo: key script: %s (line %d, column %d)\n", e.what(), e.line(),
                 e.column());
    return 2;
  } catch (const RunError& e) {
    std::fprintf(stderr, "travo: %s\n", e.what());
    return 1;
  }

  // The working folder is this session's while it runs; another session's
  // folder is written in only when the user says so.
  FolderLock folderLock;
  std::string claimEnd;
  try {
    if (ClaimWorkFolder(*console, folderLock) == FolderClaim::kQuit)
      claimEnd = "travo: the folder is left to the other session; nothing was written\n";
  } catch (const platform::ScriptExhausted&) {
    claimEnd = "travo: key script ended before the shared folder was decided; nothing was written\n";
  } catch (const platform::DumpFailed& e) {
    claimEnd = "travo: " + e.message + "; nothing was written\n";
  }
  if (!claimEnd.empty()) {
    console.reset();
    std::fputs(claimEnd.c_str(), stderr);
    return 1;
  }

  int status = 0;
  std::string message;  // for stderr, once the terminal is restored
  {
    Session session;
    session.console = console.get();
    try {
      StartUp(session, commandLine);
      RunSessionTop(session);
      Shutdown(*console);
    } catch (const platform::ScriptExhausted&) {
      message = "travo: key script ended\n";
    } catch (const platform::DumpFailed& e) {
      // Every file the session writes is replaced whole or not at all, so
      // stopping here leaves them as they were.
      message = "travo: " + e.message + "; the session stopped, its files are as they were\n";
      status = 1;
    } catch (const RunError& e) {
      message = ReportMainError(*console, e.number(), e.line(), PlainReason(e));
      status = 1;
    } catch (const std::bad_alloc&) {
      message = ReportMainError(*console, kErrOutOfMemory, 0, ErrorMeaning(kErrOutOfMemory));
      status = 1;
    }
  }
  console.reset();
  std::fputs(message.c_str(), stderr);
  return status;
}

}  // namespace travo::session
