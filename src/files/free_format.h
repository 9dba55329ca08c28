// Free-format reading of the program's text tables: numbers separated by
// commas, blanks or line ends, and name lines that take the rest of a line.
// Lines may end in "\n" or "\r\n".
#pragma once
#include <cstddef>
#include <string>

#include "core/real.h"

namespace travo::files {

class FreeFormatReader {
 public:
  explicit FreeFormatReader(std::string text) : text_(std::move(text)) {}

  // Reads a whole file; throws RunError 53 (file not found) when it cannot be opened.
  static FreeFormatReader FromFile(const std::string& path);

  // Next number. Leading blanks and line ends are skipped; the number ends at a
  // comma, a blank or a line end, and one trailing separator (comma or line end,
  // after any blanks) is consumed, so a name line read next is the following line.
  // A field that is not a number reads as 0. Throws RunError 62 (input past end)
  // when no field is left.
  double ReadNumber() { return static_cast<double>(ReadReal()); }
  // The same in extended precision (masses and scales).
  Real ReadReal();

  // The rest of the current line, without its line end (which is consumed).
  // Throws RunError 62 at the end of the text.
  std::string ReadLine();

  bool AtEnd() const;

 private:
  std::string text_;
  size_t pos_ = 0;
};

}  // namespace travo::files
