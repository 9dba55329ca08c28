// Element files (.SLE, .ELE, AST.TMP, COMET.TMP) turned into the temporary
// state file DAT.TMP that ReadFile (files/saved_state.h) then reads.
#pragma once
#include <string>

#include "core/real.h"
#include "core/session_state.h"
#include "files/kepler.h"

namespace travo::frame {
struct PrecessionTable;
}

namespace travo::files {

struct ConvertResult {
  bool ok = true;
  int errorNumber = 0;
  std::string message;           // "ERROR n is in ConvertElementFile at line L"
  std::string outputPath;        // the state file written (DAT.TMP)
  bool perihelionBelowQuarter = false;  // some q < 0.25 AU (heliocentric files)
  bool perihelionBelowEighth = false;   // some q < 0.125 AU
  bool ownMajorBodies = false;
  int count = 0;                 // bodies converted
  bool tooManyIterations = false;
  // Bodies whose solver nearly ran out of rounds: the caller shows
  // kTooManyIterationsText once for each (with a beep), then `message` when !ok.
  int tooManyIterationsCount = 0;
};

// Turns an element file (epoch negative) into a state file (ConvertElementFile).
// fullFile: a full N-body element file (.ELE). sessionSunMass is used for the
// central constant when s.fullStateFile (a minor-body file added to a full
// state). The output keeps the 90000000 marker, so ReadFile treats it as the
// element file's own epoch says. Elements referred to an equinox of date need
// the precession table beyond 11 millennia (nullptr: the polynomials).
ConvertResult ConvertElementFile(const SessionState& s, bool fullFile, const std::string& path,
                                 const std::string& outputPath = "DAT.TMP",
                                 Real sessionSunMass = kSolarMass,
                                 const frame::PrecessionTable* precession = nullptr);

}  // namespace travo::files
