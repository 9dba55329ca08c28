// Text of the saved-state and element files: a strict free-format reader
// (numbers separated by blanks, commas or line ends; a name is the rest of
// its line) and the fixed masks the files are written with.
//
// The reader differs from FreeFormatReader in one way that matters for
// state files: a field that is not a number is an error (RunError 13)
// rather than a 0, so a hand-edited or damaged file stops at the bad number
// instead of loading a body at a wrong place.
#pragma once
#include <cstddef>
#include <string>

#include "core/real.h"

namespace travo::files {

class StateTextReader {
 public:
  explicit StateTextReader(std::string text) : text_(std::move(text)) {}
  // Whole file; RunError 53 when it cannot be opened.
  static StateTextReader FromFile(const std::string& path);

  // Next number; blanks and line ends before it are skipped, one separator
  // after it (blanks, then a comma or a line end) is consumed. "D" exponents
  // read as "E"; an empty field between two commas is 0. RunError 62 when no
  // field is left, RunError 13 when the field is not a number.
  Real ReadNumber();
  // The rest of the current line (blanks in front removed). Empty when the
  // last number ended its line: a name is never taken from the next line.
  std::string ReadName();
  // The next whole line as it stands (RunError 62 at the end).
  std::string ReadLine();
  // Only blanks and line ends are left.
  bool AtEnd() const;
  // The bad field of the last RunError 13.
  const std::string& LastField() const { return lastField_; }

 private:
  std::string text_;
  size_t pos_ = 0;
  bool lineEnded_ = false;  // the last number consumed a line end
  std::string lastField_;
};

// "##.####...^^^^": sign or blank, one digit, the point, `decimals` digits,
// "E", the exponent's sign and at least two digits (-1.5 -> "-1.50E+00").
std::string FormatExponent(Real value, int decimals);
// "###.########" style: right-aligned in intDigits + 1 + decimals characters,
// a leading 0 below 1, the sign taking a digit position. A value too wide
// for the field is written whole (the field grows), never marked or cut.
std::string FormatFixed(Real value, int intDigits, int decimals);
// Right-aligned integer in `width` characters ("#####").
std::string FormatInteger(long long value, int width);

// BASIC's VAL: the number at the start of text (blanks skipped), 0 when none.
double LeadingValue(const std::string& text);

}  // namespace travo::files
