// The session driver: start-up, the session top (site, main menu, the
// choice acted on) and shutdown.
#pragma once
#include <string>
#include <vector>

#include "session/command_line.h"
#include "session/run_setup.h"
#include "session/session.h"

namespace travo::session {

// Where the program's data directories are, from what the machine shows.
struct ProgramDirInputs {
  std::string tail;              // upper-cased command tail
  std::string currentDir;        // absolute path of the current directory
  bool programFileHere = false;  // a file "travo" exists in the current directory
  const char* envDir = nullptr;  // the value of TRAVO11DIR (null when unset)
  std::string executablePath;    // absolute path of the running program ("" unknown)
};
// "../" when the tail or the upper-cased current directory ends in
// "USERDATA"; else FindProgramDir: "" when the program file is here, else
// TRAVO11DIR + "/", else the executable's directory + "/" (else ""); when
// that directory has no BIN/ but <its parent>/share/travo/ has, that one.
std::string ProgramDirFor(const ProgramDirInputs& inputs);
std::string FindProgramDir(const ProgramDirInputs& inputs);
// programDir and the four data directories under it.
void SetDirectories(SessionState& state, const std::string& programDir);

// Start-up steps 2..8: time zone, random seed, directories, array sizes,
// console, banner, title screen, fixed tables, constants and defaults.
// RunError on a missing or short start-up file.
void StartUp(Session& session, const CommandLine& commandLine);

// The parts of start-up that need no screen (for tools and benchmarks too):
// every per-body array for bodyCapacity, and the fixed tables, PRECDAT.BIN,
// COLORS.DAT, the constants and the dynamical defaults (directories set first).
void AllocateSessionArrays(Session& session);
void LoadStartUpTables(Session& session);

// Random colours for the bodies from 32 to the last slot: each component
// round(25 + 230 r), r uniform in [0, 1).
void RandomBodyColours(Session& session);

// The session top, repeated until the user quits from the main menu.
void RunSessionTop(Session& session);

// Colour 7 on 0, clear, cursor visible, clear again. Nothing is written.
void Shutdown(platform::Console& console);

// The whole program: exit status 0 after a quit or a finished key script,
// 1 after a run-time error ended it, 2 for a bad command line or key script.
int RunMain(const std::vector<std::string>& args);

}  // namespace travo::session
