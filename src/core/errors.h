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

// What an error number means, in words a user reads beside the error line.
inline std::string ErrorMeaning(int number) {
  switch (number) {
    case kErrIllegalFunctionCall: return "Not possible here";
    case kErrOverflow: return "A number is too large";
    case kErrOutOfMemory: return "Not enough memory";
    case kErrSubscriptOutOfRange: return "A number is out of range";
    case kErrDivisionByZero: return "Division by zero";
    case kErrTypeMismatch: return "Not the kind of value expected";
    case kErrBadFileName: return "Not a usable file name";
    case kErrFileNotFound: return "File not found";
    case kErrInputPastEnd: return "The file ends before its data do";
    case kErrPermissionDenied: return "Cannot write (no permission, or the disk is full)";
    default: return "Run-time error " + std::to_string(number);
  }
}

// The plain reason shown beside "ERROR n is in PROC at line L": a detail
// written as a sentence (it starts with a capital) is the reason itself;
// otherwise the number's meaning comes first and the detail (a file name,
// the value) after it: "File not found: BIN/PL421F.BIN".
inline std::string PlainReason(int number, const std::string& detail) {
  std::string d = detail;
  for (const char* prefix : {"file not found: ", "input past end: ", "input past end"})
    if (d.rfind(prefix, 0) == 0) d.erase(0, std::string(prefix).size());
  if (!d.empty() && d[0] >= 'A' && d[0] <= 'Z' && d.find(' ') != std::string::npos) return d;
  return d.empty() ? ErrorMeaning(number) : ErrorMeaning(number) + ": " + d;
}
inline std::string PlainReason(const RunError& e) { return PlainReason(e.number(), e.what()); }

// "ERROR 53 is in SelectComet at line 98  File not found: COMETS.BIN": the
// error line and, beside it on the same row, its plain reason.
inline std::string FormatErrorWithReason(const RunError& e, const std::string& procedure, int line) {
  return FormatError(e.number(), procedure, line) + "  " + PlainReason(e);
}

// An error line and its reason as one notice: the reason on a line of its
// own ("\n"), for screens that show the two rows; OneLine joins them for a
// screen that has one row for it.
inline std::string WithReason(const std::string& message, const std::string& reason) {
  return reason.empty() ? message : message + "\n" + reason;
}
inline std::string OneLine(std::string text) {
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
    text.replace(at, 1, "  ");
  return text;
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
