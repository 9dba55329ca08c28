// Run-time faults. A fault is a RunError carrying the classic run-time error
// number; a procedure that traps its own errors runs its body under
// TrapFaults and shows TrapText ("Error n is in PROC"), FaultText ("ERROR n
// is in PROC") or FormatError ("ERROR n is in PROC at line L").
#pragma once
#include <stdexcept>
#include <string>

namespace travo {

// Classic run-time error numbers.
enum ErrorNumber : int {
  kErrIllegalFunctionCall = 5,
  kErrOverflow = 6,
  kErrOutOfMemory = 7,
  kErrSubscriptOutOfRange = 9,
  kErrDivisionByZero = 11,
  kErrTypeMismatch = 13,
  kErrBadFileName = 52,
  kErrFileNotFound = 53,
  kErrInputPastEnd = 62,
  kErrPermissionDenied = 70,
};

class RunError : public std::runtime_error {
 public:
  RunError(int number, const std::string& detail, int line = 0)
      : std::runtime_error(detail), number_(number), line_(line) {}
  int number() const { return number_; }
  // Source line where the fault was raised (0 when unknown).
  int line() const { return line_; }

 private:
  int number_;
  int line_;
};

// Throws a RunError recording the caller's line: TRAVO_FAIL(kErrFileNotFound, "PL421F.BIN").
#define TRAVO_FAIL(number, detail) throw ::travo::RunError((number), (detail), __LINE__)

// "ERROR 6 is in GraphicToggles": a trapped fault where no line is shown.
inline std::string FaultText(int number, const std::string& procedure) {
  return "ERROR " + std::to_string(number) + " is in " + procedure;
}

// "ERROR 53 is in LoadDataSet at line 120"
inline std::string FormatError(int number, const std::string& procedure, int line) {
  return FaultText(number, procedure) + " at line " + std::to_string(line);
}

// "Error 6 is in Integrate": what a procedure that traps its own faults shows.
inline std::string TrapText(int number, const std::string& procedure) {
  return "Error " + std::to_string(number) + " is in " + procedure;
}

// Runs body(); a RunError it raises goes to onFault(const RunError&) and
// goes no further. True when body ran to its end.
template <class Body, class OnFault>
bool TrapFaults(Body&& body, OnFault&& onFault) {
  try {
    body();
    return true;
  } catch (const RunError& e) {
    onFault(e);
    return false;
  }
}

}  // namespace travo
