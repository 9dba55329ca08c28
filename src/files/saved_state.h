// Saved-state files: the minor-body state files (.SLX), the full N-body
// state files (.SLF, with the binary companion FINSTAT.BIN of the autosave),
// the element files (.SLE, .ELE, AST.TMP, COMET.TMP) and their conversion to
// the temporary state file DAT.TMP (files/element_file.h), the FINAL files
// written after every jump, the autosave and the data-file name rules.
//
// State file (text, free format):
//   epoch JD (TT); + 90000000 when the file carries its own major bodies and
//     its minor-body orbits are geocentric; negative in element files
//   full files only: the integration step, days
//   per body: mass (10^24 kg; negative ends the list, |mass| rounded = the
//     number of major bodies among those read), radius (Gm; negative sets the
//     radius flag), magnitude parameter, solar-term coefficient (0 = compute
//     from the orbit), name = rest of the line ("/" -> "_"; the first 9
//     characters; a value above 5 after them is a colour code rrggbb in
//     percent pairs, least significant pair red);
//     X Y Z (Gm) VX VY VZ (km/s): heliocentric equatorial J2000 (geocentric
//     for the minor bodies of a file with its own major bodies; the Moon is
//     geocentric in full files);
//     minor-body files only: A1 A2 A3 s (non-gravitational coefficients; s is
//     the body number when >= 1, else their scale, multiplied by AU).
// FINSTAT.BIN: per body of FINSTAT.SLF, X Y Z VX VY VZ as little-endian
//   80-bit extended values (10 bytes each), Gm and km/s, replacing the text;
//   then a 16-byte trailer: "TRVSTAMP" and the save's stamp (uint64 LE),
//   which FINSTAT.SLF repeats after its end marker (-count stamp).
//
// Every file is written through a temporary file created exclusively in the
// same directory and renamed over the old one (core/safe_write.h), so an
// interrupted or failed write leaves the old file as it was. A state with a
// non-finite value is never written (error 6; the old files stay).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/body_set.h"
#include "core/real.h"
#include "core/session_state.h"
#include "core/time_origins.h"
#include "files/element_file.h"
#include "files/kepler.h"

namespace travo::frame {
struct EpochFrame;
}

namespace travo::files {

inline constexpr const char* kReadFileErrorText = "Error in ReadFile";
inline constexpr const char* kWriteFileErrorText = "Error is in WriteFile";
inline constexpr const char* kFinstatMismatchText =
    "FINSTAT.BIN is of another save: FINSTAT.SLF's values are used";
constexpr double kOwnMajorBodiesMarker = 90000000;
constexpr int kOwnMajorBodiesCapacity = 500;     // body slots of a geocentric file
constexpr double kColourPercentScale = 2.575758; // 255 / 99

// A file name the session may open or write in the current directory: not
// empty, no "/" or "\" and no "..". Anything else is refused.
bool IsPlainFileName(const std::string& name);

// Colour code of a name's tail -> RGB (red + 256 green + 65536 blue), and back.
int ColourFromCode(double code);
long long CodeFromColour(int rgb);

// ---------------------------------------------------------------- reading

struct ReadFileResult {
  bool ok = true;            // false: a fault stopped the reading (what was read is kept)
  int errorNumber = 0;
  int errorLine = 0;
  std::string message;       // "Error in ReadFile 62" (for the caller to show)
  std::string reason;        // beside it, what was wrong in plain words (PlainReason)
  std::string badField;      // what was wrong: the field that was not a number (error 13),
                             // the value out of range (error 6)
  std::string warning;       // shown as the message is; the reading went on
  int leftOut = 0;           // complete entries past the body capacity, not read
  bool binaryMismatch = false;  // FINSTAT.BIN was of another save and was not used
  int firstIndex = 0;        // bodies read occupy firstIndex .. firstIndex + count - 1
  int count = 0;             // complete entries read
  RecordDays loadEpoch = 0;  // JD - 2451545.5
  double step = 0;           // full files: the integration step, days
  bool ownMajorBodies = false;   // the epoch carried the 90000000 marker
  bool endMarker = false;
  int markerCount = 0;       // |negative mass| rounded, at most count
  bool nonGravPresent = false;   // some body got nonGravFlag (the force model's switch)
  bool coloursInNames = false;   // some name carried a colour code
  bool heliocentricOutput = false;  // full file without EARTH or EMB: centre on the Sun
};

// Reads a state file into the body set (ReadFile). A full N-body file when
// s.fullStateFile and not s.reloadFromTemp; otherwise a minor-body file whose
// entries go after s.majorCount (after b.bodyCount when s.reloadFromTemp).
// Positions in Gm, velocities in km/s (not yet per step, as the data-set
// loader delivers them). Updates b.bodyCount to the last index read, the
// indices (majorCount, earthIndex, moonIndex in both s and b), s.planetsOnly,
// s.ownMajorBodies and s.satelliteMode (marker), s.bodyCapacity (500 with the
// marker, never above the allocation), and on a full file without an Earth
// s.earthIndex = s.centreIndex = 0. bodyColours (grown when short) receives
// the colours of names with colour codes. A file named FINSTAT.SLF takes its
// states from FINSTAT.BIN beside it.
//
// Faults do not escape: a missing file, a bad or missing number stop the
// reading; the entry being read is dropped, the complete ones are kept and
// the index rules still run. Nothing is printed: the caller shows `warning`
// and then, when !ok, `message`, each on a line of its own.
// A number that no body set holds is refused the same way (error 6): a mass
// above 10^10 (10^24 kg), a radius above 10^6 Gm, a coordinate beyond
// 10^10 Gm, a speed above that of light, an epoch beyond the 90000000
// marker's range, a step above 10^6 days; non-finite values never read.
// FINSTAT.BIN is used only when its stamp is FINSTAT.SLF's (or, for a pair
// of an older writer without stamps, when its values agree with the text's);
// otherwise the text values are kept and `warning` says so.
ReadFileResult ReadFile(SessionState& s, BodySet& b, const std::string& path,
                        std::vector<int>& bodyColours);

// ---------------------------------------------------------------- writing

// Output copies of the state (the session's doubles): bodies 0..N relative to
// the Sun (the Moon and geocentric minor bodies relative to the Earth),
// equatorial J2000, Gm and km/s.
struct StateCopies {
  std::vector<double> x, y, z, vx, vy, vz;
  void Resize(size_t n) {
    for (auto* v : {&x, &y, &z, &vx, &vy, &vz}) v->assign(n, 0.0);
  }
};

// The output copies a jump writes the FINAL files from, built from the body
// set as the run leaves it (integration frame, stepVelocity per step): for
// bodies i >= 1 position minus the Sun's and velocity minus the Sun's over
// (stepSize kmsToGmPerDay direction), in km/s; the Moon and, in a file with
// its own major bodies (or satellite mode), the minor bodies stay relative to
// the Earth. Body 0 is zero. With a frame the copies are rotated back from it
// to J2000 (positions and velocities); without one they are taken as J2000.
void BuildOutputCopies(const SessionState& s, const BodySet& b, const frame::EpochFrame* frame,
                       StateCopies& copies);

struct WriteFileResult {
  bool ok = true;
  int errorNumber = 0;
  std::string message;                // "Error is in WriteFile 70"
  std::string reason;                 // beside it, what was wrong in plain words
  std::vector<std::string> written;   // names of the files replaced
};

// What the writers need besides the state.
struct WriteContext {
  const SessionState* state = nullptr;
  const BodySet* bodies = nullptr;
  const std::vector<int>* bodyColours = nullptr;  // nullptr: no colour codes
  bool coloursInNames = false;   // write the colour code after each name
  std::string directory;         // "" = the current directory
};

// The FINAL files after a jump (WriteFile): FINAL.SLX, FINAL.SLE and FINEL.DAT
// when minor bodies exist (n > majorCount), then FINAL.SLF and FINAL.ELE with
// bodies 0..n. epoch: JD2000 (TT); step: the integration step, days.
WriteFileResult WriteFinalFiles(const WriteContext& w, int n, DaysJ2000Tt epoch, double step,
                                const StateCopies& copies);

// The text of a minor-body state file (.SLX) with bodies majorCount+1..n, as
// FINAL.SLX is written (the data builder writes DEMO.SLX with it).
std::string MinorStateFileText(const WriteContext& w, int n, DaysJ2000Tt epoch,
                               const StateCopies& copies);

// The autosave of long runs: FINSTAT.SLF and FINSTAT.BIN from the body set
// as the run holds it at a frame checkpoint (rotated to J2000, stepVelocity
// in Gm per step), Sun-relative, in full 80-bit precision; every 24th save is
// also copied to FINALnnn.SLF.
struct Autosave {
  double intervalSeconds = 300;
  double lastSaveSeconds = 0;   // wall-clock seconds of the last save (or the start)
  int counter = 0;              // saves since start-up
};
// Writes FINSTAT.SLF / FINSTAT.BIN now (and FINALnnn.SLF when due).
WriteFileResult WriteAutosave(const WriteContext& w, Autosave& a, DaysJ2000Tt epoch);
// The run's checkpoint hook: saves when more than intervalSeconds passed since
// the last save and no search is active; true when it saved (the run then
// appends its ENERMOM.LOG line).
bool AutosaveIfDue(const WriteContext& w, Autosave& a, double nowSeconds, bool searchActive,
                   double epoch, WriteFileResult* result = nullptr);
// The same as a callable the engine's run can hold without knowing this
// subsystem: hook(epoch, searchActive) -> saved. The clock is read through
// `clock` (wall-clock seconds); w and a must outlive the hook.
using AutosaveHook = std::function<bool(DaysJ2000Tt epoch, bool searchActive)>;
AutosaveHook MakeAutosaveHook(const WriteContext& w, Autosave& a,
                              std::function<double()> clock);

// The FINAL files of a save are replaced together, and FINAL.SET, renamed
// last, names each with its size and hash. For a file of that set (FINAL.SLF,
// .SLX, .SLE, .ELE, FINEL.DAT): "" when it is of the save FINAL.SET records
// (or there is no FINAL.SET), else a one-line notice that it is of another
// save (a kill between two renames, or a file left from an older save).
inline constexpr const char* kFinalSetName = "FINAL.SET";
std::string FinalSetWarning(const std::string& path);

// Replaces path with content through a temporary and a rename. RunError
// (61 for a full disk, 70 permission, else 57) when the temporary cannot be
// written or renamed (it is removed; the old file stays).
void WriteFileAtomically(const std::string& path, const std::string& content);

// ---------------------------------------------------------------- selection

// The checks the data-file selection applies to an answer: the name to open,
// or "". When refusal is given it receives a one-line reason for a "" ("No
// file name given", "File names are 6 to 12 characters, without a path: NAME",
// "File not found: NAME", "File cannot be read: NAME"), else "".
std::string AcceptDataFileName(const std::string& answer, bool fullFiles,
                               const std::string& directory, std::string* refusal = nullptr);

}  // namespace travo::files
